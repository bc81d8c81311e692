#pragma once

#include <QWidget>

namespace tavrin {

class BundleFileImporter;
class BusyTextButton;
class TransferPage;

// "Bluetooth": sends a bundle in the chosen scope through the Windows Bluetooth wizard, opens
// the wizard's receive side, and imports the received file through the page's importer.
class BluetoothTab : public QWidget {
    Q_OBJECT
public:
    static inline const QString kBtSendNote = QStringLiteral(
        "Packages your data into a .tvrn bundle and opens Windows Bluetooth File Transfer to send it to a paired "
        "Android phone or PC.");
    static inline const QString kBtPreparing = QStringLiteral("Preparing Bluetooth Bundle...");
    static inline const QString kBtReceiveTitle = QStringLiteral("Receive via Bluetooth (Merge Mode)");
    static inline const QString kBtReceiveNote = QStringLiteral(
        "1. Click \"Listen for Bluetooth File\" to accept the incoming .tvrn file.\n"
        "2. Once saved, click \"Import Received .tvrn File\" below to merge it.");
    static inline const QString kBtListen = QStringLiteral("1. Listen for Bluetooth File");
    static inline const QString kBtImport = QStringLiteral("2. Import Received .tvrn File");

    BluetoothTab(TransferPage* page, BundleFileImporter* importer, QWidget* parent);

private:
    void sendViaBluetooth();
    void listenForBluetooth();
    void sendFinished();

    TransferPage* m_page;
    bool m_preparing = false;
    BusyTextButton* m_sendButton = nullptr;
};

} // namespace tavrin
