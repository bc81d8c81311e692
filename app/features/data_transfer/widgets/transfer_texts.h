#pragma once

#include <QString>

namespace tavrin {

// Texts that more than one part of the data transfer page shows. A text only one card or tab
// shows lives at that class's scope.
struct TransferTexts {
    static inline const QString kPort = QStringLiteral("Port");
    static inline const QString kPin = QStringLiteral("6-Digit PIN");
    static inline const QString kSenderIp = QStringLiteral("Sender IP");
    static inline const QString kPreparing = QStringLiteral("Preparing...");
    static inline const QString kSendViaBluetooth = QStringLiteral("Send via Bluetooth");
    static inline const QString kBluetoothFailedPrefix = QStringLiteral("Bluetooth send failed: ");
    static inline const QString kBluetoothReceiveFailedPrefix =
        QStringLiteral("Could not open Bluetooth Receive wizard: ");
    static inline const QString kBluetoothSendOpened = QStringLiteral("Windows Bluetooth File Transfer wizard opened.");
    static inline const QString kBluetoothReceiveOpened = QStringLiteral("Windows Bluetooth Receive wizard opened.");
    static inline const QString kImporting = QStringLiteral("Importing...");
    static inline const QString kExportCancelled = QStringLiteral("Export cancelled. No file was written.");
    static inline const QString kMergeCancelled = QStringLiteral("Import cancelled. Nothing was changed.");
};

} // namespace tavrin
