// Quitting while the database lane works: the test starts this binary again as a child that
// runs the real quit path (TavrinApp's aboutToQuit hook) and then checks the file it left.
#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "features/products/repositories/product_repository.h"
#include "tavrin_app.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

using namespace tavrin;

namespace {

// Rows seeded before the child starts, and also the first index and size of the child's write. A
// committed write therefore leaves 20000 + 20000 = 40000 products, a rolled-back one 20000.
constexpr int kCatalogue = 20000;
// Must be more reads than the lane can start before the quit, because the read test fails if all
// 200 have begun.
constexpr int kReads = 200;
// Empty means a normal run of the binary, where QuitChild skips itself. "read" picks the reads,
// and other text picks the write.
const char* const kModeVariable = "TAVRIN_QUIT_CHILD";

// All rows go in through one transaction. Codes are padded to six digits, so i = 42 gives P000042,
// and calls with separate ranges never repeat a code.
void addProducts(SqliteDatabase& db, int first, int count)
{
    db.transaction([&] {
        ProductRepository repo(db);
        for (int i = first; i < first + count; ++i) {
            Product p;
            p.code = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
            p.name = QStringLiteral("Product %1").arg(i);
            p.sellingPrice = 10 + i % 90;
            p.category = QStringLiteral("Cat %1").arg(i % 12);
            repo.insertProduct(p);
        }
    });
}

struct ChildRun {
    int exitCode = -1;
    bool normalExit = false;
    QString output;
};

// Blocks until the child ends or 120 seconds pass. After a timeout the defaults come back (exit
// code -1, normalExit false, no output), so the callers' ASSERT on normalExit stops the test.
ChildRun runChild(const QString& home, const char* mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIN_TEST_HOME"), home);
    env.insert(QString::fromLatin1(kModeVariable), QString::fromLatin1(mode));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Without the filter the child would run the whole suite, including the QuitTest cases that
    // start children themselves.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QuitChild.Run")});
    ChildRun run;
    if (!child.waitForFinished(120000)) {
        child.kill();
        // kill() does not wait, so this second wait lets the process end before its QProcess is
        // destroyed.
        child.waitForFinished();
        return run;
    }
    run.exitCode = child.exitCode();
    run.normalExit = child.exitStatus() == QProcess::NormalExit;
    run.output = QString::fromUtf8(child.readAll());
    return run;
}

class QuitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Has to be the file the child opens under TAVRIN_TEST_HOME, or inspect() would look at a
        // database the child never touched.
        m_path = m_home.path() + QStringLiteral("/Documents/Tavrin/tavrin.db");
        auto db = DatabaseHelper::openAt(m_path);
        addProducts(*db, 0, kCatalogue);
    }

    // integrity_check's answer and the number of products in the file the child left.
    std::pair<QString, int> inspect()
    {
        auto db = DatabaseHelper::openAt(m_path);
        return {db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                db->scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toInt()};
    }

    QTemporaryDir m_home;
    QString m_path;
};

} // namespace

// The child's side: queue work on the database lane, quit while it runs.
TEST(QuitChild, Run)
{
    const QByteArray mode = qgetenv(kModeVariable);
    if (mode.isEmpty())
        GTEST_SKIP() << "runs only as QuitTest's child";
    // The cast is unchecked: the test binary must have created a QApplication, not a plain
    // QCoreApplication.
    auto& app = static_cast<QApplication&>(*QCoreApplication::instance());
    TavrinApp::install(app);
    QObject receiver;
    // Each job holds its own reference, so the counter outlives jobs still queued. It is atomic
    // because the lane raises it while this thread reads it.
    auto started = std::make_shared<std::atomic<int>>(0);
    if (mode == "read") {
        for (int i = 0; i < kReads; ++i) {
            async::run(Lane::Database, &receiver,
                       [started] {
                           // Counted on entry, so a read dropped from the queue never shows up in
                           // the total.
                           ++*started;
                           return ProductRepository().getProducts().size();
                       },
                       [](qsizetype) {}, async::ignoreErrors(QStringLiteral("read")));
        }
        // Long enough for a first read to start, short enough to leave others queued.
        QTimer::singleShot(300, &app, &QCoreApplication::quit);
    } else {
        async::run(Lane::Database, &receiver,
                   [started] {
                       // The database is fetched before the counter goes up, so the quit falls on
                       // the write and not on the opening.
                       SqliteDatabase& db = DatabaseHelper::instance().database();
                       ++*started;
                       addProducts(db, kCatalogue, kCatalogue);
                   },
                   [] {}, async::ignoreErrors(QStringLiteral("write")));
        // Quitting before the write has begun would test a queued job instead of a running one, so
        // the timer checks every millisecond.
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [started] {
            if (started->load() > 0)
                QCoreApplication::quit();
        });
        poll->start(1);
    }
    app.exec();
    std::printf("started %d\n", started->load());
    std::fflush(stdout);
}

TEST_F(QuitTest, QuitDuringALongReadExitsCleanlyAndDropsQueuedReads)
{
    const ChildRun run = runChild(m_home.path(), "read");
    ASSERT_TRUE(run.normalExit) << qPrintable(run.output);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("started (\\d+)")).match(run.output);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(run.output);
    // At least one read shows the lane was busy at the quit; fewer than 200 shows the rest were
    // dropped.
    EXPECT_GE(m.captured(1).toInt(), 1);
    EXPECT_LT(m.captured(1).toInt(), kReads);
    EXPECT_EQ(inspect(), std::make_pair(QStringLiteral("ok"), kCatalogue));
}

TEST_F(QuitTest, QuitDuringAWriteLetsItCommitWhole)
{
    const ChildRun run = runChild(m_home.path(), "write");
    ASSERT_TRUE(run.normalExit) << qPrintable(run.output);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
    EXPECT_TRUE(run.output.contains(QStringLiteral("started 1"))) << qPrintable(run.output);
    EXPECT_EQ(inspect(), std::make_pair(QStringLiteral("ok"), 2 * kCatalogue));
}
