// Checks the host's Windows-only pieces as a small console program: cross-compiled with
// MinGW-w64 on Linux by scripts/win32-check, and run under Wine when it is available.
#include "win32/win32_host.h"

#include <cstdio>

namespace {

int failures = 0;

void expect(bool ok, const char* what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

} // namespace

int main()
{
    using namespace tavrin::win32;

    expect(isThemeChangeMessage(WM_DWMCOLORIZATIONCOLORCHANGED, 0), "colour change message");
    wchar_t immersive[] = L"ImmersiveColorSet";
    wchar_t other[] = L"Environment";
    expect(isThemeChangeMessage(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(immersive)), "ImmersiveColorSet setting change");
    expect(!isThemeChangeMessage(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(other)), "other setting change ignored");
    expect(!isThemeChangeMessage(WM_SETTINGCHANGE, 0), "setting change without a name ignored");
    expect(!isThemeChangeMessage(WM_SIZE, 0), "unrelated message ignored");

    // Write the value, read it back through the host's reader, then restore the user's own.
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    const std::optional<unsigned long> before = readAppsUseLightTheme();
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr,
                        &handle, nullptr) == ERROR_SUCCESS) {
        for (DWORD value : {0ul, 1ul}) {
            RegSetValueExW(handle, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
            const auto read = readAppsUseLightTheme();
            expect(read && *read == value, value == 0 ? "reads dark (0)" : "reads light (1)");
        }
        if (before) {
            DWORD restore = static_cast<DWORD>(*before);
            RegSetValueExW(handle, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&restore), sizeof(restore));
        } else {
            RegDeleteValueW(handle, L"AppsUseLightTheme");
        }
        RegCloseKey(handle);
    } else {
        expect(false, "registry key writable");
    }
    const auto after = readAppsUseLightTheme();
    expect(after.has_value() == before.has_value(), "user's value restored");

    // A real window gets the attribute where the window manager offers it; where it does not
    // (older Windows, Wine), nothing changes and nothing fails.
    WNDCLASSW wc{};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavrinWin32Check";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"check", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    expect(window != nullptr, "window created");
    if (window) {
        const auto applied = applyTitleBarTheme(window);
        std::printf("info title bar attribute %s\n", applied ? (*applied ? "dark" : "light") : "not available");
        DestroyWindow(window);
    }

    std::printf("%s\n", failures == 0 ? "all checks passed" : "checks FAILED");
    return failures == 0 ? 0 : 1;
}
