#include "host_window.h"

#include "core/widgets/screen_host.h"
#include "tavrin_app.h"

#include <QGuiApplication>
#include <QScreen>

#ifdef Q_OS_WIN
#include "win32/win32_host.h"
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
void HostWindow::applyTitleBarTheme()
{
    win32::applyTitleBarTheme(reinterpret_cast<HWND>(winId()));
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (win32::isThemeChangeMessage(msg->message, msg->lParam))
        applyTitleBarTheme();
    return QMainWindow::nativeEvent(eventType, message, result);
}
#else
void HostWindow::applyTitleBarTheme() {}
#endif

} // namespace tavrin
