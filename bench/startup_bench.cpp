// Start-up to the first window: a fresh process that installs the theme, builds the application
// frame (its first screen is the splash) in a main window and exits once that frame is painted,
// against bare_window, a Qt Widgets program linked with Qt Widgets alone that shows one empty
// widget of the same size. Both run as separate processes, alternating, on the offscreen
// platform. Run: build/bench/startup_bench
#include "support/bench_env.h"
#include "support/paired_timer.h"

#include "core/widgets/screen_host.h"
#include "tavrin_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace tavrin;
using namespace tavrin::bench;

namespace {

// Quits once the watched widget has been painted for the first time.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

// What the host program does before its first frame: theme, frame, window.
int runApp(int argc, char** argv)
{
    QApplication app(argc, argv);
    TavrinApp tavrinApp;
    TavrinApp::install(app);
    QMainWindow window;
    window.setGeometry(10, 10, 1280, 720);
    ScreenHost* frame = tavrinApp.createFrame(&window);
    window.setCentralWidget(frame);
    FirstPaint watch;
    if (QWidget* first = frame->current())
        first->installEventFilter(&watch);
    else
        frame->installEventFilter(&watch);
    window.show();
    return app.exec();
}

void spawn(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runApp(argc, argv);

    useTemporaryHome();
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bare_window"));
    pairedRounds("start-up to the first window", 1.5, 11, [&] { spawn(bare, {}); },
                 [&] { spawn(self, {QStringLiteral("--child")}); });
    printRatioSummary();
    return 0;
}
