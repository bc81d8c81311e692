// The real program: the launcher's window comes first, then the app module it loads. Run as
// a child with a fresh home; it quits itself once the stage asked for has been painted.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray errors;
};

ProgramRun runProgram(const char* exitAfter)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVRIN_EXIT_AFTER"), QString::fromLatin1(exitAfter));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVRIN_PROGRAM), {});
    ProgramRun run;
    run.finished = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit;
    run.exitCode = p.exitCode();
    run.errors = p.readAllStandardError();
    if (!run.finished)
        p.kill();
    return run;
}

TEST(ProgramStart, WindowFirstThenTheAppModuleLoadsAndPaints)
{
    for (const char* stage : {"window", "app"}) {
        const ProgramRun run = runProgram(stage);
        EXPECT_TRUE(run.finished) << stage;
        EXPECT_EQ(run.exitCode, 0) << stage << ": " << run.errors.constData();
        // A module that failed to load or resolve would say so here.
        EXPECT_FALSE(run.errors.contains("could not start")) << stage << ": " << run.errors.constData();
    }
}

} // namespace
