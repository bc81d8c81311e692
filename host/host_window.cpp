#include "host_window.h"

#include "core/widgets/screen_host.h"
#include "tavrin_app.h"

#include <QGuiApplication>
#include <QScreen>

#ifdef Q_OS_WIN
#include <QSettings>
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace tavrin {

HostWindow::HostWindow(const TavrinApp& app, std::function<void()> registerPlugins)
    : m_app(app), m_registerPlugins(std::move(registerPlugins))
{
    setObjectName(QStringLiteral("hostWindow"));
    setWindowTitle(kWindowTitle);
}

bool HostWindow::create()
{
    if (!QGuiApplication::primaryScreen())
        return false;
    setGeometry(kOriginX, kOriginY, kWidth, kHeight);
    m_frame = m_app.createFrame(this);
    if (!m_frame)
        return false;
    if (m_registerPlugins)
        m_registerPlugins();
    setCentralWidget(m_frame);
    m_frame->setFocus();
    applyTitleBarTheme();
    return true;
}

#ifdef Q_OS_WIN
namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE; looked up at run time so no import library is needed.
constexpr DWORD kImmersiveDarkMode = 20;
using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
} // namespace

void HostWindow::applyTitleBarTheme()
{
    QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!value.isValid())
        return; // unreadable: keep the default title bar
    static const auto setAttribute = reinterpret_cast<DwmSetWindowAttributeFn>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"dwmapi.dll"), "DwmSetWindowAttribute")));
    if (!setAttribute)
        return;
    const BOOL dark = value.toInt() == 0 ? TRUE : FALSE;
    setAttribute(reinterpret_cast<HWND>(winId()), kImmersiveDarkMode, &dark, sizeof(dark));
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED
        || (msg->message == WM_SETTINGCHANGE && msg->lParam
            && QString::fromWCharArray(reinterpret_cast<const wchar_t*>(msg->lParam))
                   == QLatin1String("ImmersiveColorSet")))
        applyTitleBarTheme();
    return QMainWindow::nativeEvent(eventType, message, result);
}
#else
void HostWindow::applyTitleBarTheme() {}
#endif

} // namespace tavrin
