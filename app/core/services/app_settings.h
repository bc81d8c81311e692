#pragma once

#include <QSettings>
#include <memory>

namespace tavrin {

// The per-user preference store (registry on Windows, INI elsewhere). A fresh object per use:
// each operation reads the store afresh.
std::unique_ptr<QSettings> openAppSettings();

} // namespace tavrin
