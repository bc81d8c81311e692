#pragma once

#include <QSettings>
#include <memory>

namespace tavrin {

// The per-user preference store (registry on Windows, INI elsewhere). A fresh object per use:
// each operation reads the store afresh.
std::unique_ptr<QSettings> openAppSettings();

// Writes pending changes to the store; throws AppError when the store could not be written
// (or read back), so a failed save is never reported as done.
void saveAppSettings(QSettings& settings);

// What saveAppSettings() reports.
struct AppSettingsTexts {
    static const QString kNotWritable;
    static const QString kDamaged;
};

} // namespace tavrin
