#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace tavrin {

// Where the settings screen's "Open Data Transfer", "Check for Updates" and staff buttons lead,
// the backup card it shows and where the installed version comes from. The shell installs these
// (FeatureHooks); while one is empty its button says that the feature is not available yet (the
// backup card and staff button are left out).
struct SettingsHooks {
    // Opens the data transfer page over `screen`; calls `closed` once that page has closed.
    static inline std::function<void(QWidget* screen, std::function<void()> closed)> openDataTransfer;
    // Opens the update dialog (one that does not close on a click outside it).
    static inline std::function<void(QWidget* screen)> openUpdateDialog;
    // The running app's version and build number; empty: the compiled-in version, build "1".
    static inline std::function<std::pair<QString, QString>()> currentAppVersion;
    // The backup card; `restored` runs after a restore brought data in.
    static inline std::function<QWidget*(QWidget* parent, std::function<void()> restored)> backupCard;
    // Opens staff and access over `screen`.
    static inline std::function<void(QWidget* screen)> openStaffAccess;
};

} // namespace tavrin
