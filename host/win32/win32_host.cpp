/*
 * Gives a GUI program a console and matches a window's title bar to the user's app theme. The
 * theme value is read from the registry on each call, while the window manager's function is
 * looked up once and kept.
 */
#include "win32_host.h"

#ifdef _WIN32

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

namespace tavrin::win32 {

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE; dwmapi is looked up at run time so older systems still start.
constexpr DWORD kImmersiveDarkMode = 20;
using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
} // namespace

bool attachConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Without a debugger no new console is opened, so a start from the desktop shows no extra
        // window.
        if (!IsDebuggerPresent() || !AllocConsole())
            return false;
    }
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) == 0) {
        if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
            _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    return true;
}

std::optional<unsigned long> readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type flag makes a value that is not a DWORD fail like a missing one.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme",
                                        RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<bool> applyTitleBarTheme(HWND window)
{
    const std::optional<unsigned long> light = readAppsUseLightTheme();
    if (!light)
        return std::nullopt;
    // Runs on the first call only and keeps a null result too. The library stays loaded because
    // the pointer into it is kept.
    static const auto setAttribute = [] {
        HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
        return dwm ? reinterpret_cast<DwmSetWindowAttributeFn>(
                         reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")))
                   : nullptr;
    }();
    if (!setAttribute)
        return std::nullopt;
    const BOOL dark = *light == 0 ? TRUE : FALSE;
    if (FAILED(setAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark))))
        return std::nullopt;
    return dark == TRUE;
}

bool isThemeChangeMessage(UINT message, LPARAM lParam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // This message is sent for many settings and lParam may be null, so it is tested before the
    // comparison.
    return message == WM_SETTINGCHANGE && lParam
        && std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0;
}

} // namespace tavrin::win32

#endif // _WIN32
