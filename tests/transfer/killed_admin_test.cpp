// tavrin-admin killed in the middle of a merge, an export and a share: what it leaves is owner-only
// and gone at the next start.
#include "bundle_fixture.h"
#include "raw_http.h"

#include "core/audit/audit_log.h"
#include "core/platform/private_files.h"
#include "features/data_transfer/models/transfer_connection_info.h"

#include <QProcess>
#include <QRandomGenerator>

#include <csignal>

// Killing a process by signal is how this test works: POSIX only.
#ifndef Q_OS_WIN
namespace tavrin::test {
namespace {

// Each test runs the real tool as a child process and looks for its files in folders that this
// process resolves, so the checks hold only while both resolve the same media and private folders.
class KilledAdminTest : public BundleTest {
protected:
    // A shop whose export and merge take long enough to be caught halfway: 300 pictures of
    // 200 KB that do not compress.
    void bigShop()
    {
        // The fixed seed gives the same 300 × 204800 bytes on each run, about 61 MB, so the time
        // window for the kill does not change with the data.
        QRandomGenerator rng(3);
        source().transaction([&] {
            for (int i = 0; i < 300; ++i) {
                QByteArray bytes(200 * 1024, Qt::Uninitialized);
                // fillRange counts 32-bit words: 204800 / 4 = 51200 of them fill the uninitialized
                // buffer exactly. A size that is not a multiple of 4 would leave its last bytes
                // unset.
                rng.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
                addProduct(source(), QStringLiteral("K%1").arg(i), picture(QStringLiteral("k/%1.png").arg(i), bytes));
            }
        });
    }

    // Starts the tool, waits until `caught` says it is halfway, sends `signal` (a hard kill by
    // default); returns the exit code when it ended by itself.
    int killHalfway(const QStringList& arguments, const std::function<bool(QProcess&)>& caught, int signal = SIGKILL)
    {
        // Stays -1 when the child dies from the signal or when an assertion in killHalfwayInto
        // gives up early, so neither can pass for a real exit code.
        int code = -1;
        killHalfwayInto(arguments, caught, signal, code);
        return code;
    }

    // ASSERT_* returns from the function it stands in and therefore needs one that returns void;
    // this is why the exit code travels through a reference and killHalfway wraps it.
    void killHalfwayInto(const QStringList& arguments, const std::function<bool(QProcess&)>& caught, int signal,
                         int& code)
    {
        // If an assertion below returns early, the destructor of QProcess kills the child and
        // waits for it, so no tool keeps running into the next test.
        QProcess admin;
        admin.start(QStringLiteral(TAVRIN_ADMIN), arguments);
        ASSERT_TRUE(admin.waitForStarted());
        // The wait also ends when the child has stopped, so a tool that fails at once is reported
        // by the next assertion with its error output instead of using up the whole timeout.
        ASSERT_TRUE(waitUntil([&] { return caught(admin) || admin.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(admin.state(), QProcess::Running) << "finished before it could be killed: "
                                                    << admin.readAllStandardError().toStdString();
        ::kill(pid_t(admin.processId()), signal);
        ASSERT_TRUE(admin.waitForFinished(30000));
        // SIGKILL ends in CrashExit and leaves the code alone. A tool that catches SIGINT and
        // returns ends in NormalExit, and only then is there a code to read.
        if (admin.exitStatus() == QProcess::NormalExit)
            code = admin.exitCode();
    }

    // Any later run of the tool cleans up first.
    static void runAgain()
    {
        // The file to inspect does not exist on purpose: the command's own outcome is not checked,
        // only that the tool started and ended, because the cleaning at startup is what counts.
        QProcess admin;
        admin.start(QStringLiteral(TAVRIN_ADMIN), {QStringLiteral("inspect"), QStringLiteral("/nonexistent.tvrn")});
        ASSERT_TRUE(admin.waitForFinished(30000));
    }

    // QDir::Hidden is needed because staged pictures begin with a dot. Without it, the checks for
    // no ".incoming-*" files would pass whatever was left. The result holds bare names, not paths.
    static QStringList filesIn(const QString& folder, const QString& pattern = QStringLiteral("*"))
    {
        return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
    }

    // Works for files and folders alike: modes 0600 and 0700 pass, 0640 and 0604 fail.
    static bool ownerOnly(const QString& path)
    {
        return (QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther)) == 0;
    }
};

TEST_F(KilledAdminTest, AKilledMergeLeavesStagedPicturesOnlyUntilTheNextStart)
{
    bigShop();
    const QString bundle = dir.filePath(QStringLiteral("big.tvrn"));
    exporter().exportBundleToFile(bundle, TransferScope::full, false);
    const QString media = DataBundleService::getMediaDir();
    const QString db = dir.filePath(QStringLiteral("killed/tavrin.db"));
    // Three staged files out of 300 show that the merge is well under way and still has most of
    // its pictures to write.
    killHalfway({QStringLiteral("merge"), bundle, QStringLiteral("--db"), db},
                [&](QProcess&) { return filesIn(media, QStringLiteral(".incoming-*")).size() >= 3; });
    // Proves that the hard kill left something behind; without it the check after runAgain could
    // pass with nothing to clean.
    EXPECT_FALSE(filesIn(media, QStringLiteral(".incoming-*")).isEmpty());
    runAgain();
    EXPECT_EQ(filesIn(media, QStringLiteral(".incoming-*")), QStringList());
    // The killed merge wrote nothing: it was one transaction.
    EXPECT_EQ(DatabaseHelper::openAt(db)->scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toInt(), 0);
}

TEST_F(KilledAdminTest, AKilledExportLeavesNothingBesideTheTargetAndNothingReadable)
{
    bigShop();
    const QString out = dir.filePath(QStringLiteral("out/shop.tvrn"));
    QDir().mkpath(QFileInfo(out).absolutePath());
    const QString tmp = private_files::folder();
    // A first file in the private folder means the export has begun, and the target folder must
    // still be empty then: the bundle may not grow beside its final name.
    killHalfway({QStringLiteral("export"), QStringLiteral("-o"), out, QStringLiteral("--db"), source().path()},
                [&](QProcess&) { return !filesIn(tmp).isEmpty(); });
    EXPECT_EQ(filesIn(QFileInfo(out).absolutePath()), QStringList());
    EXPECT_TRUE(ownerOnly(tmp));
    runAgain();
    EXPECT_EQ(filesIn(tmp), QStringList());
}

TEST_F(KilledAdminTest, CtrlCStopsAMergeAndAnExportCleanly)
{
    bigShop();
    const QString bundle = dir.filePath(QStringLiteral("big.tvrn"));
    exporter().exportBundleToFile(bundle, TransferScope::full, false);
    const QString media = DataBundleService::getMediaDir();
    const QString db = dir.filePath(QStringLiteral("stopped/tavrin.db"));
    // 130 is 128 + 2, the shell convention for a stop by SIGINT. The tool has to catch the signal
    // and return this itself, since dying from it would leave -1.
    EXPECT_EQ(killHalfway({QStringLiteral("merge"), bundle, QStringLiteral("--db"), db},
                          [&](QProcess&) { return !filesIn(media, QStringLiteral(".incoming-*")).isEmpty(); }, SIGINT),
              130);
    // Rolled back and cleaned up by the tool itself, before any next start.
    EXPECT_EQ(filesIn(media, QStringLiteral(".incoming-*")), QStringList());
    EXPECT_EQ(DatabaseHelper::openAt(db)->scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toInt(), 0);

    const QString out = dir.filePath(QStringLiteral("out/shop.tvrn"));
    QDir().mkpath(QFileInfo(out).absolutePath());
    const QString tmp = private_files::folder();
    // The wait takes any file in the private folder as a sign of the export, so it relies on the
    // merge above having left none there.
    EXPECT_EQ(killHalfway({QStringLiteral("export"), QStringLiteral("-o"), out, QStringLiteral("--db"), source().path()},
                          [&](QProcess&) { return !filesIn(tmp).isEmpty(); }, SIGINT),
              130);
    EXPECT_EQ(filesIn(tmp), QStringList());
    EXPECT_EQ(filesIn(QFileInfo(out).absolutePath()), QStringList());
}

TEST_F(KilledAdminTest, AKilledShareLeavesAnOwnerOnlyCopyUntilTheNextStart)
{
    addProduct(source(), QStringLiteral("S1"));
    const QString tmp = private_files::folder();
    // One product is enough here, because a share keeps running until it is stopped. The printed
    // link is the sign that it is up; canReadLine keeps a half-written line from being consumed.
    killHalfway({QStringLiteral("share"), QStringLiteral("--db"), source().path()}, [&](QProcess& admin) {
        return admin.canReadLine() && admin.readLine().startsWith("tvrn-transfer://");
    });
    const QStringList left = filesIn(tmp);
    // Has to be an ASSERT: first() below needs a list that is not empty.
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(ownerOnly(QDir(tmp).filePath(left.first())));
    EXPECT_TRUE(ownerOnly(tmp));
    // The copy may exist in the private folder only, not under a tavrin_cli_ name in the temp
    // folder that other users share.
    EXPECT_TRUE(filesIn(QDir::tempPath(), QStringLiteral("tavrin_cli_*")).isEmpty());
    runAgain();
    EXPECT_EQ(filesIn(tmp), QStringList());
}

TEST_F(KilledAdminTest, AShareFromTheToolLogsEachWrongPinAndItsEnd)
{
    addProduct(source(), QStringLiteral("S1"));
    std::optional<TransferConnectionInfo> info;
    // The condition is polled: each call reads at most one line until one parses as a link. The
    // call that gets the link also sends both guesses and returns true, so they go out once.
    killHalfway({QStringLiteral("share"), QStringLiteral("--db"), source().path()},
                [&](QProcess& admin) {
                    if (!info && admin.canReadLine())
                        info = TransferConnectionInfo::tryParseQr(QString::fromUtf8(admin.readLine()).trimmed());
                    if (!info)
                        return false;
                    // Two guesses from a stranger, then the stop.
                    for (const QByteArray& guess : {QByteArray("000000"), QByteArray("999999")}) {
                        // The real PIN could be one of the guesses. If it is 000000, the first
                        // guess becomes 123456, so both requests are wrong for certain and 403 is
                        // the only right answer.
                        const QByteArray pin = guess == info->pin.toUtf8() ? QByteArray("123456") : guess;
                        EXPECT_EQ(rawExchange(quint16(info->port), getRequest("/info", pin)).status, 403);
                    }
                    return true;
                },
                SIGINT);
    ASSERT_TRUE(info.has_value());
    // Reads the rows through this process's own connection after the child has ended, so they must
    // have reached the database file.
    auto rows = [&](const QString& action) {
        AuditFilter f;
        f.action = action;
        return AuditLog::list(source(), f);
    };
    const auto wrong = rows(AuditAction::kShareWrongPin);
    ASSERT_EQ(wrong.size(), 2u);
    EXPECT_TRUE(wrong.at(0).details.contains(QStringLiteral("127.0.0.1"))) << wrong.at(0).details.toStdString();
    // The log names where a wrong guess came from but must not give away the PIN that was right.
    EXPECT_FALSE(wrong.at(0).details.contains(info->pin));
    EXPECT_EQ(rows(AuditAction::kShareStarted).size(), 1u);
    EXPECT_EQ(rows(AuditAction::kShareStopped).size(), 1u);
    EXPECT_TRUE(AuditLog::verify(source()).ok);
}

} // namespace
} // namespace tavrin::test
#endif
