// The tavrin program. It links Qt Widgets alone, so its window is up as soon as Qt is; the app
// module (screens, database, printing, camera, transfer) is loaded after the first frame.
//
// TAVRIN_EXIT_AFTER=window|app quits once the first frame, or the app's first frame, has been
// painted; =gate once the shift gate takes input (its form shown and its button enabled, the
// splash gone): the start-up benchmark times the real program with it.
#include "host_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WIN
#include "win32/win32_host.h"
#endif

namespace {

class QuitOnFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    tavrin::win32::attachConsole();
#endif
    QApplication app(argc, argv);
    // Handed to the app, which reads none of them.
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();

    tavrin::HostWindow window(arguments);
    if (!window.create())
        return 1;
    const QByteArray exitAfter = qgetenv("TAVRIN_EXIT_AFTER");
    if (exitAfter == "window") {
        window.setLoadsApp(false);
        window.centralWidget()->installEventFilter(new QuitOnFirstPaint(&window));
    }
    else if (exitAfter == "app")
        QObject::connect(&window, &tavrin::HostWindow::appShown, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    else if (exitAfter == "gate") {
        // The host knows no screen of the app: it looks for the gate's widgets by name.
        auto* poll = new QTimer(&window);
        poll->setInterval(2);
        QObject::connect(poll, &QTimer::timeout, &app, [&window] {
            const auto* form = window.findChild<QWidget*>(QStringLiteral("gateForm"));
            const auto* open = window.findChild<QWidget*>(QStringLiteral("openShiftButton"));
            const auto* splash = window.findChild<QWidget*>(QStringLiteral("splashScreen"));
            if (form && form->isVisible() && open && open->isEnabled() && !(splash && splash->isVisible()))
                QCoreApplication::quit();
        });
        poll->start();
    }
    window.show();
    return app.exec(); // 0 when the window closes
}
