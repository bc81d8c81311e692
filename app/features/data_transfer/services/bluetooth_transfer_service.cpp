#include "bluetooth_transfer_service.h"

#include "core/errors.h"
#include "core/platform/plugins.h"
#include "core/platform/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tavrin {

namespace {

void startWizard(const QStringList& arguments)
{
    if (!plugins().processLauncher().startDetached(BluetoothTransferService::kWizardProgram, arguments))
        throw AppError(BluetoothTransferService::kWizardMissing);
}

} // namespace

QString BluetoothTransferService::sendViaBluetooth(const QByteArray& bytes, const QString& fileName)
{
    // The name comes from our own export, but keep it a plain name. The receiver sees that name,
    // so the copy gets a private folder of its own rather than a private name; the wizard sends
    // it after we return, so it stays until the next start sweeps it.
    const QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        throw AppError(QStringLiteral("Invalid file name."));
    const QString path = QDir(private_files::newFolder(QStringLiteral("bluetooth"))).absoluteFilePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(file.errorString());
    startWizard({QStringLiteral("-send"), QDir::toNativeSeparators(path)});
    return path;
}

void BluetoothTransferService::openWindowsBluetoothReceive()
{
    startWizard({QStringLiteral("-receive")});
}

} // namespace tavrin
