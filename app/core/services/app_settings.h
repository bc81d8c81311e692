#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace tavrin {

// The per-user preference store (registry on Windows, INI elsewhere). A fresh object per use:
// each operation reads the store afresh.
std::unique_ptr<QSettings> openAppSettings();

// Writes pending changes to the store; throws AppError when the store could not be written
// (or read back), so a failed save is never reported as done.
void saveAppSettings(QSettings& settings);

// What a developer or a release server sets in the preference store for the update check.
struct UpdateSettings {
    QString manifestUrl;            // the release manifest's address; empty: the build's own
    bool allowLoopbackHttp = false; // plain http to loopback addresses (tests, a local release server)

    static UpdateSettings load();
};

// What saveAppSettings() reports.
struct AppSettingsTexts {
    static const QString kNotWritable;
    static const QString kDamaged;
};

} // namespace tavrin
