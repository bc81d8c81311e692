// Start-up of the real program (build/host/tavrin, a fresh process each round) against
// bare_window, a Qt Widgets program linked with Qt Widgets alone that shows one empty widget of
// the same size; both alternate on the offscreen platform.
//   start-up to the first window    tavrin quits once its window's first frame is painted
//   start-up to the app's frame     ... once the app module is loaded and its frame (the
//                                   splash, theme installed) is painted (shown, not judged)
//   start-up to the gate            ... once the shift gate takes input, on a shop of 100,000
//                                   products and a year of sales, against the bare window
//                                   plus the splash's own timers up to its hand-over (stage two,
//                                   then hand-over; the gate takes input from the first frame of
//                                   its cross-fade), which no start can be shorter than
// Run: build/bench/startup_bench
#include "core/database/database_helper.h"
#include "features/splash/screens/splash_screen.h"
#include "support/bench_env.h"
#include "support/paired_timer.h"
#include "support/shop_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <QThread>

#include <cstdio>

using namespace tavrin::bench;

namespace {

void spawn(const QString& program, const QByteArray& exitAfter = {})
{
    QProcess p;
    if (!exitAfter.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVRIN_EXIT_AFTER"), QString::fromLatin1(exitAfter));
        p.setProcessEnvironment(env);
    }
    p.start(program, {});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useTemporaryHome();
    QCoreApplication app(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    const QString bare = here.filePath(QStringLiteral("bare_window"));
    const QString tavrin = QDir::cleanPath(here.filePath(QStringLiteral("../host/tavrin")));
    if (!QFileInfo(tavrin).isExecutable()) {
        std::fprintf(stderr, "build the program first: scripts/build --target tavrin\n");
        return 1;
    }
    pairedRounds("start-up to the first window", 1.5, 11, [&] { spawn(bare); }, [&] { spawn(tavrin, "window"); });
    pairedRounds("start-up to the app's frame", 0, 11, [&] { spawn(bare); }, [&] { spawn(tavrin, "app"); });

    const tavrin::bench::ShopStats& shop = tavrin::bench::busyShopDatabase();
    tavrin::DatabaseHelper::instance().close(); // the program opens the file itself
    std::printf("shop: %lld products, %lld sales\n", static_cast<long long>(shop.products),
                static_cast<long long>(shop.sales));
    const tavrin::SplashTiming splash;
    const int timersMs = splash.stageTwoMs + splash.handOverMs;
    pairedRounds("start-up to the gate taking input", 1.1, 5,
                 [&] {
                     spawn(bare);
                     QThread::msleep(unsigned(timersMs));
                 },
                 [&] { spawn(tavrin, "gate"); });
    printRatioSummary();
    return 0;
}
