// The backup block of the settings and the shift gate's warning, driven as a user would.
#include "support/back_office_fixture.h"

#include "core/database/database_helper.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/backup/services/backup_runner.h"
#include "features/backup/services/backup_settings.h"
#include "features/backup/widgets/backup_card.h"
#include "features/backup/widgets/backup_warning_banner.h"
#include "features/shifts/screens/shift_gate_screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Each test starts with fresh settings. The runner is a singleton that outlives a test, so it
// reloads after the settings were reset, not before.
class BackupScreensTest : public BackOfficeFixture {
protected:
    void SetUp() override
    {
        BackOfficeFixture::SetUp();
        freshSettings();
        BackupRunner::instance().reload();
        settle();
    }
};

// Follows one product through a backup started from the card, the loss of the database and a
// restore that waits for the user's consent.
TEST_F(BackupScreensTest, BackUpNowShowsTheVerifiedBackupAndRestoreAsksFirst)
{
    addProduct(makeProduct("BEV-001", "Coke", 15, 20, 24, "Beverages"));
    BackupCard card;
    card.resize(900, 400);
    card.show();
    settle();
    EXPECT_EQ(card.statusText(), BackupCard::kNoBackupYet);
    QTest::mouseClick(child<QPushButton>(&card, "backUpNowButton"), Qt::LeftButton);
    // The backup goes on after the click returns. An ASSERT is used because the checks below read
    // the finished status.
    ASSERT_TRUE(waitUntil([] { return !BackupRunner::instance().isRunning(); }, 20000));
    EXPECT_TRUE(card.statusText().startsWith(QStringLiteral("Last backup: "))) << card.statusText().toStdString();
    EXPECT_TRUE(card.statusText().endsWith(QStringLiteral(", verified")));
    const BackupStatus status = BackupRunner::instance().status();
    // No folder was chosen in the fresh settings, so the backup must land in the default one.
    EXPECT_TRUE(status.lastVerifiedPath.startsWith(BackupSettings::defaultFolder()));
    EXPECT_TRUE(QFileInfo::exists(status.lastVerifiedPath));

    // Restore into a device that lost its data (and the backup folder with it; the stick kept
    // a copy): the question says what comes back.
    const QString stick = QDir(testHome()).filePath(QStringLiteral("stick.tvrn"));
    // QFile::copy does not overwrite, so a file left from an earlier run would make the copy fail.
    QFile::remove(stick);
    ASSERT_TRUE(QFile::copy(status.lastVerifiedPath, stick));
    freshDatabase();
    card.restoreFrom(stick);
    // The question appears some time after restoreFrom returns, so the dialog is waited for and
    // then looked up again for use.
    ASSERT_TRUE(waitUntil([] { return openDialog<ConfirmDialog>() != nullptr; }, 20000));
    auto* confirm = openDialog<ConfirmDialog>();
    // The backup holds one product and the new database none, which gives 1 added and 0 updated.
    EXPECT_TRUE(textOf(confirm, "confirmText").contains(QStringLiteral("Products: 1 added, 0 updated")))
        << textOf(confirm, "confirmText").toStdString();
    QTest::mouseClick(child<QPushButton>(confirm, "confirmAcceptButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !card.isRestoring(); }, 20000));
    EXPECT_EQ(ProductRepository().getProducts().size(), 1);
}

// Writes a failing status straight into the settings instead of making two backups fail; the
// runner picks it up on reload.
TEST_F(BackupScreensTest, GateWarnsAfterTwoFailedBackups)
{
    BackupStatus failing;
    // A verified backup one day old is too recent for the age warning, so only the failures can
    // cause the text expected below.
    failing.lastVerifiedAt = QDateTime::currentDateTime().addDays(-1);
    failing.lastAttemptAt = QDateTime::currentDateTime();
    failing.failuresInRow = 2;
    failing.lastError = BackupService::kFolderMissing.arg(QStringLiteral("E:/Backups"));
    BackupSettings::saveStatus(failing);
    // Off by default: the gate is as it always was.
    EXPECT_FALSE(BackupSettings::automatic());
    BackupRunner::instance().reload();
    settle();
    EXPECT_TRUE(BackupRunner::instance().warning().isEmpty());
    // The same status that was silent a moment ago must now warn, which shows that the switch
    // alone makes the difference.
    BackupSettings::setAutomatic(true);
    ShiftGateScreen gate;
    gate.resize(1000, 760);
    gate.show();
    auto* banner = gate.findChild<BackupWarningBanner*>(QStringLiteral("backupWarning"));
    ASSERT_NE(banner, nullptr);
    // The banner exists from the start and its text may come later, so the text is waited for.
    ASSERT_TRUE(waitUntil([banner] { return !banner->text().isEmpty(); }));
    EXPECT_TRUE(banner->text().contains(QStringLiteral("E:/Backups"))) << banner->text().toStdString();

    // The gate is still open here: clearing the status must empty the banner without the screen
    // being built again.
    BackupSettings::saveStatus(BackupStatus{});
    BackupRunner::instance().reload();
    ASSERT_TRUE(waitUntil([banner] { return banner->text().isEmpty(); }));
}

// A device's first start has no data file until the database is opened: the start-up check
// must not take that for a damaged one and say so at the gate.
TEST_F(BackupScreensTest, FirstStartIsNotADamagedDataFile)
{
    // With an empty status, neither old failures nor an old integrity problem can cause a warning
    // in the checks below.
    BackupSettings::saveStatus(BackupStatus{});
    DatabaseHelper::instance().resetForTesting();
    const QString path = DatabaseHelper::databasePath();
    // SQLite keeps its write-ahead log and shared memory beside the data file under these
    // suffixes. All three go, so nothing of the earlier database is left.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    ASSERT_FALSE(QFileInfo::exists(path));
    bool checked = false;
    // Connected before the start so that an early signal is not missed.
    QObject::connect(&BackupRunner::instance(), &BackupRunner::statusChanged, &BackupRunner::instance(),
                     [&checked] { checked = true; });
    BackupRunner::instance().startAutomatic();
    ASSERT_TRUE(waitUntil([&] { return checked; }, 20000));
    EXPECT_TRUE(BackupRunner::instance().status().integrityProblem.isEmpty())
        << BackupRunner::instance().status().integrityProblem.toStdString();
    EXPECT_TRUE(BackupRunner::instance().warning().isEmpty());
    // The data file removed above is there again, so the start went through the opening of the
    // database.
    EXPECT_TRUE(QFileInfo::exists(path));
    // A real problem reads as sentences.
    EXPECT_TRUE(BackupService::integrityMessage(QStringLiteral("the file x is missing"), BackupStatus{})
                    .contains(QStringLiteral("missing. There is no verified backup")));
}

} // namespace
