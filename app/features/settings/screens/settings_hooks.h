#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace tavrin {

// Where the settings screen's "Open Data Transfer" and "Check for Updates" lead, and where the
// installed version comes from. The data-transfer and update features install these at start-up;
// while one is empty its button says that the feature is not available yet.
struct SettingsHooks {
    // Opens the data transfer page over `screen`; calls `closed` once that page has closed.
    static inline std::function<void(QWidget* screen, std::function<void()> closed)> openDataTransfer;
    // Opens the update dialog (one that does not close on a click outside it).
    static inline std::function<void(QWidget* screen)> openUpdateDialog;
    // The running app's version and build number; empty: the compiled-in version, build "1".
    static inline std::function<std::pair<QString, QString>()> currentAppVersion;
};

} // namespace tavrin
