/*
 * Shows a plain background window first and swaps in the real application afterwards. Painting the
 * placeholder queues loadApp, which resolves the module's entry point, lets it build the frame and
 * makes that the central widget; the frame's first paint then leads to appShown. Both steps hang
 * on eventFilter, so create must run before the window is shown.
 */
#include "host_window.h"

#include "app_module.h"

#include "core/theme/palette/kervo_colors.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLibrary>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#ifdef Q_OS_WIN
#include "win32/win32_host.h"
#endif

namespace tavrin {

HostWindow::HostWindow(QStringList arguments) : m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("hostWindow"));
    setWindowTitle(kWindowTitle);
}

bool HostWindow::create()
{
    if (!QGuiApplication::primaryScreen())
        return false;
    setGeometry(kOriginX, kOriginY, kWidth, kHeight);
    // What the splash shows in its first frame, before its fade-in: the screen's background.
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("startPlaceholder"));
    QPalette palette = m_placeholder->palette();
    palette.setColor(QPalette::Window, kervoColor(KervoColors::screenBackground));
    m_placeholder->setPalette(palette);
    m_placeholder->setAutoFillBackground(true);
    m_placeholder->installEventFilter(this);
    setCentralWidget(m_placeholder);
    applyTitleBarTheme();
    return true;
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // More paints can arrive before the timer fires or while the error box is open;
        // m_loadQueued keeps them from loading the module twice.
        if (watched == m_placeholder && m_loadsApp && !m_loadQueued) {
            // Loaded after this frame is on screen, so the window never waits for it.
            m_loadQueued = true;
            QTimer::singleShot(0, this, &HostWindow::loadApp);
        } else if (watched == m_frame) {
            // Removed at the first paint, so appShown is emitted once. The zero timer delays it
            // until this paint event has been handled.
            m_frame->removeEventFilter(this);
            QTimer::singleShot(0, this, &HostWindow::appShown);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void HostWindow::loadApp()
{
    // Never unloaded: its code runs until the program ends.
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(app_module::kFileName)));
    // resolve loads the library on demand and returns null if the file or the symbol is missing;
    // errorString then gives the reason.
    auto start = reinterpret_cast<app_module::StartFunction>(module.resolve(app_module::kStartSymbol));
    QWidget* frame = start ? start(this, &m_arguments) : nullptr;
    if (!frame) {
        const QString reason = start ? QStringLiteral("the application frame could not be built.")
                                     : module.errorString();
        QMessageBox::critical(this, kWindowTitle, kCannotStart.arg(reason));
        QCoreApplication::exit(1);
        return;
    }
    m_frame = frame;
    // Installed before the frame becomes visible, so its first paint is not missed.
    m_frame->installEventFilter(this);
    setCentralWidget(frame); // deletes the placeholder
    frame->setFocus();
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
