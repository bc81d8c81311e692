#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// Hands a bundle to the Windows Bluetooth file-transfer wizard, or opens it to receive one.
// Plain and synchronous: screens call it on the file lane.
class BluetoothTransferService {
public:
    static inline const QString kWizardProgram = QStringLiteral("fsquirt.exe");
    static inline const QString kWizardMissing =
        QStringLiteral("The Windows Bluetooth File Transfer wizard (fsquirt.exe) was not found on this computer.");

    // Writes the bytes to `fileName` in the temporary folder (replacing a file of that name),
    // starts the wizard with "-send" and that path without waiting, and returns the path.
    static QString sendViaBluetooth(const QByteArray& bytes, const QString& fileName);
    // Starts the wizard with "-receive" without waiting.
    static void openWindowsBluetoothReceive();
};

} // namespace tavrin
