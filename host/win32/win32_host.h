#pragma once

// Windows-only pieces of the host, kept free of Qt so they can be compiled and checked on
// their own with a Windows cross compiler. On other systems this header declares nothing.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <optional>

namespace tavrin::win32 {

// A GUI program has no console. Attach to the parent's console when started from one; when
// there is none but a debugger is attached, open a new console. Standard output and error are
// reopened on it (error falls back to a copy of output's descriptor). True when a console is
// in use afterwards.
bool attachConsole();

// The per-user "AppsUseLightTheme" value (Personalize key); nullopt when it cannot be read.
std::optional<unsigned long> readAppsUseLightTheme();

// Dark title bar when the user's apps use the dark theme (value 0), light otherwise; does
// nothing when the value cannot be read or the window manager lacks the attribute. Returns
// the attribute value applied, or nullopt when nothing was changed.
std::optional<bool> applyTitleBarTheme(HWND window);

// The messages after which the title bar theme must be read again.
bool isThemeChangeMessage(UINT message, LPARAM lParam);

} // namespace tavrin::win32

#endif // _WIN32
