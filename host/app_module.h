#pragma once

// The seam between the launcher (the tavrin executable, Qt Widgets only) and the app module
// (tavrin_host: every screen, the database, the platform plug-ins and the libraries they
// need), which the launcher loads once its window is on screen.

#include <QStringList>

class QMainWindow;
class QWidget;

namespace tavrin::app_module {

// File name of the module without prefix or suffix, beside the executable.
inline constexpr const char* kFileName = "tavrin_host";
// Its one entry point: installs the theme, builds the application frame for `window` and
// registers the plug-ins. Returns the frame, or nullptr when it cannot be built.
inline constexpr const char* kStartSymbol = "tavrinStartApp";
using StartFunction = QWidget* (*)(QMainWindow* window, const QStringList* arguments);

} // namespace tavrin::app_module
