#pragma once

#include "core/platform/app_version.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin {

// An installer file found next to the app.
struct BuiltInInstaller {
    QString platform; // "android" or "windows"
    QString label;
    QString fileName;
    QString file; // full path
};

// Finding, hashing and starting this app's own installers.
class AppInstallerService {
public:
    static inline const QString kAndroidLabel = QStringLiteral("Android APK (Built-in)");
    static inline const QString kWindowsLabel = QStringLiteral("Windows Setup (Built-in)");
    static inline const QString kNotFoundText = QStringLiteral("Installer file not found");

    static AppVersion getCurrentAppVersion();

    // "installers" beside the executable, then dist/android and dist/windows under the working
    // folder; the newest Android and the newest Windows installer, Android first.
    static QList<BuiltInInstaller> discoverBuiltInInstallers();
    // The same over the given folders, in search order (missing ones are skipped).
    static QList<BuiltInInstaller> discoverBuiltInInstallers(const QStringList& folders);
    static QStringList defaultSearchFolders();

    // "android" for a name ending in ".apk" (any case), otherwise "windows".
    static QString inferPlatform(const QString& fileName);
    static QString computeSha256(const QString& path);

    // Starts the installer without arguments and without waiting. Throws AppError
    // "Installer file not found: <path>" for a missing file, or when it cannot be started.
    static void launchInstaller(const QString& path);

    // Starts the Bluetooth file-transfer wizard with the installer. When the file's name is not
    // `fileName`, a copy under that name in the temporary folder is sent instead.
    static void sendInstallerViaBluetooth(const QString& path, const QString& fileName);
};

} // namespace tavrin
