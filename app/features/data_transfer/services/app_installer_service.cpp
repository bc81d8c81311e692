/*
 * Finds this app's installers on disk, hashes them, starts them or hands them to the Bluetooth
 * wizard. The search keeps one Android and one Windows candidate while it walks the folders and
 * returns whichever it found. Starting and sending launch a detached process without waiting for
 * it; a missing file or a failed start is thrown as AppError. No state is kept between calls.
 */
#include "app_installer_service.h"

#include "core/errors.h"
#include "core/platform/file_digest.h"
#include "core/platform/plugins.h"
#include "features/data_transfer/services/bluetooth_transfer_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <optional>

namespace tavrin {

AppVersion AppInstallerService::getCurrentAppVersion() { return currentAppVersion(); }

QStringList AppInstallerService::defaultSearchFolders()
{
    const QDir cwd = QDir::current();
    // The first folder does not depend on the working folder; the two dist folders do, so they
    // change with where the app was started.
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("installers")),
            cwd.filePath(QStringLiteral("dist/android")), cwd.filePath(QStringLiteral("dist/windows"))};
}

QList<BuiltInInstaller> AppInstallerService::discoverBuiltInInstallers()
{
    return discoverBuiltInInstallers(defaultSearchFolders());
}

QList<BuiltInInstaller> AppInstallerService::discoverBuiltInInstallers(const QStringList& folders)
{
    std::optional<QFileInfo> android;
    std::optional<QFileInfo> windows;
    auto keepNewest = [](std::optional<QFileInfo>& kept, const QFileInfo& candidate) {
        // Only a strictly newer file replaces the one found first.
        if (!kept || candidate.lastModified() > kept->lastModified())
            kept = candidate;
    };
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        // Sorting by name makes ties predictable: with equal modification times the earlier folder
        // wins, then the earlier name.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (!entry.isFile())
                continue;
            // Comparing in lower case makes "Shop-Setup.EXE" a Windows candidate and "Shop.APK" an
            // Android one, while "tool.exe" is passed over for lacking "setup".
            const QString lower = entry.fileName().toLower();
            if (lower.endsWith(QLatin1String(".apk")))
                keepNewest(android, entry);
            else if (lower.endsWith(QLatin1String(".exe")) && lower.contains(QLatin1String("setup")))
                keepNewest(windows, entry);
        }
    }
    QList<BuiltInInstaller> found;
    if (android)
        found.append({QStringLiteral("android"), kAndroidLabel, android->fileName(), android->absoluteFilePath()});
    if (windows)
        found.append({QStringLiteral("windows"), kWindowsLabel, windows->fileName(), windows->absoluteFilePath()});
    return found;
}

QString AppInstallerService::inferPlatform(const QString& fileName)
{
    return fileName.toLower().endsWith(QLatin1String(".apk")) ? QStringLiteral("android")
                                                             : QStringLiteral("windows");
}

QString AppInstallerService::computeSha256(const QString& path) { return sha256OfFile(path); }

void AppInstallerService::launchInstaller(const QString& path)
{
    // Checked first so that a missing file gets its own message instead of the general start
    // failure.
    if (!QFileInfo(path).isFile())
        throw AppError(kNotFoundText + QStringLiteral(": ") + path);
    if (!plugins().processLauncher().startDetached(path, {}))
        throw AppError(QStringLiteral("The installer could not be started: ") + path);
}

} // namespace tavrin

namespace tavrin {

void AppInstallerService::sendInstallerViaBluetooth(const QString& path, const QString& fileName)
{
    const QFileInfo file(path);
    if (!file.isFile())
        throw AppError(kNotFoundText + QStringLiteral(": ") + path);
    QString sendPath = file.absoluteFilePath();
    // With equal names the original is sent and nothing is written to the temporary folder.
    if (file.fileName() != fileName) {
        // Only a plain name may be created in the temporary folder.
        const QString name = QFileInfo(fileName).fileName();
        // QFileInfo drops the folders, so "a/b/app.apk" became "app.apk", while "a/" leaves an
        // empty name that is refused here.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            throw AppError(QStringLiteral("Invalid file name."));
        sendPath = QDir(QDir::tempPath()).absoluteFilePath(name);
        // QFile::copy never overwrites, so a file left under this name would make the copy fail.
        QFile::remove(sendPath);
        if (!QFile::copy(path, sendPath))
            throw AppError(QStringLiteral("Cannot copy the installer to ") + sendPath);
    }
    // The wizard is not waited for and still needs the file after this returns, so the copy cannot
    // be deleted here.
    if (!plugins().processLauncher().startDetached(BluetoothTransferService::kWizardProgram,
                                                   {QStringLiteral("-send"), QDir::toNativeSeparators(sendPath)}))
        throw AppError(BluetoothTransferService::kWizardMissing);
}

} // namespace tavrin
