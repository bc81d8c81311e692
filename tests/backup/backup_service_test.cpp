// Automatic backups: what is written and verified, when one is due, what rotation keeps, and
// how failures (a missing folder, a damaged backup, a damaged database) are caught and shown.
#include "features/backup/services/backup_service.h"
#include "features/backup/services/backup_settings.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "support/store_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrin::test {
namespace {

// Each test gets two products, an open shift with one sale, and a backup folder that is named here
// but not created.
class BackupTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        freshSettings();
        addProduct(QStringLiteral("P-1"), QStringLiteral("Tea"));
        addProduct(QStringLiteral("P-2"), QStringLiteral("Bread"));
        const qint64 shift = openShift();
        insertRawSale(QStringLiteral("INV-1"), shift, 25.0);
        // The counter gives each test its own folder, so backups of one test never show up in the
        // listing or rotation of another.
        folder = QDir(testHome()).filePath(QStringLiteral("Backups-%1").arg(++s_run));
        media = QDir(testHome()).filePath(QStringLiteral("media"));
        QDir().mkpath(media);
    }
    // A new service is built for each call, on the same database, media folder and clock.
    BackupService service() { return BackupService(db(), media, *clock); }
    QStringList files() const
    {
        // Hidden files are listed too, so a leftover temporary file with a hidden name would be
        // noticed. Sorting by name makes two listings comparable.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString folder;
    QString media;
    static inline int s_run = 0;
};

// Backs up twice without moving the clock, then previews and merges the second backup into an
// empty database.
TEST_F(BackupTest, WritesAVerifiedBackupThatMergesBackWhole)
{
    // Passing true allows the folder to be made, which this call needs because SetUp only names
    // it.
    const BackupService::Result r = service().backUp(folder, true);
    // The name carries the fixture clock's time, 2026-03-15 10:00:00.
    EXPECT_EQ(files(), QStringList{QStringLiteral("tavrin_backup_20260315_100000.tvrn")}) << "no temporary file is left";
    EXPECT_EQ(r.file.at, clock->now());
    EXPECT_EQ(r.file.size, QFileInfo(r.file.path).size());
    EXPECT_TRUE(r.manifest.includesSettings);
    EXPECT_EQ(r.manifest.products, 2);
    EXPECT_EQ(r.manifest.sales, 1);

    // A second one in the same second gets its own name; the first, no longer the newest of
    // its day, goes once the second verified.
    const BackupService::Result again = service().backUp(folder, true);
    EXPECT_EQ(QFileInfo(again.file.path).fileName(), QStringLiteral("tavrin_backup_20260315_100000_2.tvrn"));
    EXPECT_EQ(again.removed, QStringList{r.file.path});

    // Restored into an empty device: everything is there.
    const auto empty = DatabaseHelper::openAt(QDir(testHome()).filePath(QStringLiteral("restored.db")));
    EXPECT_EQ(BackupService::previewMerge(*empty, again.file.path).productsAdded, 2);
    EXPECT_EQ(empty->scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toInt(), 0) << "a preview is thrown away";
    // Runs on the database the preview used: had the preview left its rows behind, the two
    // products would no longer count as added. The separate media folder keeps restored files
    // apart from the source's.
    const MergeImportResult merged = DataBundleService(*empty, QDir(testHome()).filePath(QStringLiteral("media2")))
                                         .mergeImportBundleFile(again.file.path, false);
    EXPECT_EQ(merged.productsAdded, 2);
    EXPECT_EQ(merged.salesAdded, 1);
}

// Tries verification from both sides: an intact file against a wrong manifest, then damaged files
// against the right one.
TEST_F(BackupTest, DamagedBackupsAreCaughtByTheVerification)
{
    const BackupService::Result r = service().backUp(folder, true);
    // What the export said it wrote no longer matches what reads back.
    TransferManifest more = r.manifest;
    // The manifest now claims 3 products while the file still reads back 2.
    more.products += 1;
    EXPECT_THROW(BackupService::verify(r.file.path, more), AppError);

    QFile f(r.file.path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // All damaged forms are made from the intact bytes before the loop overwrites the file. The
    // changed one swaps 64 bytes for 64 others, so its length stays the same and the size alone
    // cannot give it away.
    const struct {
        const char* what;
        QByteArray damaged;
    } cases[] = {
        {"cut short", bytes.left(bytes.size() / 2)},
        {"bytes changed in the middle", QByteArray(bytes).replace(bytes.size() / 3, 64, QByteArray(64, '\x55'))},
        {"empty", QByteArray()},
    };
    f.close();
    for (const auto& c : cases) {
        QFile out(r.file.path);
        // Truncating matters because the cases get shorter or longer: without it the tail of the
        // previous content could remain.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.damaged);
        // Closing flushes the bytes to disk before verify reads the file by its path.
        out.close();
        try {
            BackupService::verify(r.file.path, r.manifest);
            ADD_FAILURE() << c.what << ": verified";
        } catch (const AppError& e) {
            // Filling the placeholder with nothing leaves the fixed start of the message, so the
            // reason after it may differ from case to case.
            EXPECT_TRUE(e.message().startsWith(BackupService::kNotVerified.arg(QString()))) << c.what << ": "
                                                                                           << e.what();
        }
    }
}

// backUpAndRecord takes the old status and returns the new one, so the count of failures only
// grows if the result is passed on to the next call.
TEST_F(BackupTest, AMissingChosenFolderFailsAndTheSecondFailureWarns)
{
    // Not even the parent "stick" exists, as with a drive that is not plugged in.
    const QString gone = QDir(testHome()).filePath(QStringLiteral("stick/Backups"));
    BackupStatus status;
    // One day old, so the age of the backup cannot cause a warning here.
    status.lastVerifiedAt = clock->now().addDays(-1);
    status = service().backUpAndRecord(gone, false, status);
    EXPECT_EQ(status.lastError, BackupService::kFolderMissing.arg(QDir::toNativeSeparators(gone)));
    EXPECT_EQ(status.failuresInRow, 1);
    EXPECT_FALSE(QFileInfo::exists(gone)) << "a chosen folder is never made on the local disk";
    // A single failure is recorded but stays quiet; the warning starts with the second in a row.
    EXPECT_TRUE(BackupService::warning(status, clock->now()).isEmpty());
    status = service().backUpAndRecord(gone, false, status);
    EXPECT_EQ(status.failuresInRow, 2);
    EXPECT_TRUE(BackupService::warning(status, clock->now()).startsWith(QStringLiteral("The last 2 backups failed")));

    // The folder is back: one success clears it.
    QDir().mkpath(gone);
    status = service().backUpAndRecord(gone, false, status);
    EXPECT_EQ(status.failuresInRow, 0);
    EXPECT_TRUE(status.lastError.isEmpty());
    // Only a success moves this time forward; it was a day behind until now.
    EXPECT_EQ(status.lastVerifiedAt, clock->now());
    EXPECT_TRUE(BackupService::warning(status, clock->now()).isEmpty());

    // The default folder is made when missing.
    EXPECT_EQ(service().backUpAndRecord(folder, true, status).failuresInRow, 0);
}

// Status and time are passed in as arguments, so the rules are checked without writing a backup.
TEST_F(BackupTest, ScheduleAndWarningFollowTheClock)
{
    const QDateTime now = clock->now();
    BackupStatus none;
    BackupStatus today;
    // The clock stands at 10:00, so an hour earlier is still the same day.
    today.lastVerifiedAt = now.addSecs(-3600);
    BackupStatus yesterday;
    yesterday.lastVerifiedAt = now.addDays(-1);
    using T = BackupService::Trigger;
    // A device without any verified backup is due at once.
    EXPECT_TRUE(BackupService::isDue(T::Start, none, now));
    EXPECT_FALSE(BackupService::isDue(T::Start, today, now)) << "one a day at start";
    EXPECT_TRUE(BackupService::isDue(T::Start, yesterday, now));
    EXPECT_TRUE(BackupService::isDue(T::ShiftClosed, today, now)) << "every shift close";
    EXPECT_TRUE(BackupService::isDue(T::Manual, today, now));

    BackupStatus old;
    old.lastVerifiedAt = now.addDays(-3);
    EXPECT_TRUE(BackupService::warning(old, now).isEmpty()) << "three days is not yet too old";
    // The limit is exact: three days to the second is silent, one second more warns.
    old.lastVerifiedAt = now.addDays(-3).addSecs(-1);
    EXPECT_TRUE(BackupService::warning(old, now).startsWith(QStringLiteral("The last verified backup is from")));
    // Copied from the recent status without failures, so only the integrity problem can cause the
    // warning, which must name the backup to go back to.
    BackupStatus damaged = today;
    damaged.lastVerifiedPath = QStringLiteral("/b/tavrin_backup_x.tvrn");
    damaged.integrityProblem = QStringLiteral("row 3 missing from index");
    EXPECT_TRUE(BackupService::warning(damaged, now).contains(QStringLiteral("tavrin_backup_x.tvrn")));
}

// Checks rotation on a list in memory, then on real files over 30 days, and last that a failed
// verification deletes nothing.
TEST_F(BackupTest, RotationKeeps14DailyAnd8WeeklyAndNeverTheNewest)
{
    // Two backups a day (start and shift close) for 120 days, newest first.
    QList<BackupFile> all;
    const QDateTime last(QDate(2026, 6, 30), QTime(18, 0));
    for (int d = 0; d < 120; ++d) {
        all.append({QStringLiteral("evening-%1").arg(d), last.addDays(-d), 0});
        // 18:00 less 9 hours is 09:00 on the same date, so each day has two entries with the
        // evening one newer.
        all.append({QStringLiteral("morning-%1").arg(d), last.addDays(-d).addSecs(-9 * 3600), 0});
    }
    // expired returns what should go; the kept set is all paths less those.
    const QList<BackupFile> gone = BackupService::expired(all);
    QSet<QString> kept;
    for (const BackupFile& f : all)
        kept.insert(f.path);
    for (const BackupFile& f : gone)
        kept.remove(f.path);
    EXPECT_TRUE(kept.contains(QStringLiteral("evening-0")));
    QSet<QDate> days;
    QSet<int> weeks;
    for (const BackupFile& f : all)
        if (kept.contains(f.path)) {
            EXPECT_TRUE(f.path.startsWith(QStringLiteral("evening"))) << "the newest of its day: " << f.path.toStdString();
            days.insert(f.at.date());
            weeks.insert(f.at.date().weekNumber());
        }
    // 14 days (June 17-30, in three weeks), and the newest of the five weeks before them.
    EXPECT_EQ(kept.size(), 14 + 5);
    // June 30 is a Tuesday in ISO week 27. The 14 days fill weeks 27, 26 and part of 25, and weeks
    // 24 to 20 add one backup each. June 15 and 16 go, since week 25 already has newer ones.
    EXPECT_EQ(weeks.size(), 8);
    // A lone backup is the newest, so it stays.
    EXPECT_TRUE(BackupService::expired({all.first()}).isEmpty());

    // The real folder: a backup a day for 30 days from Sunday March 15, rotated each time. Left:
    // the 14 newest days and the newest of the three weeks before them.
    for (int d = 0; d < 30; ++d) {
        // The last backup is made on April 13. The 14 daily ones reach back to March 31, and March
        // 29, 22 and 15 stand for the weeks before: 17 in all.
        service().backUp(folder, true);
        clock->advanceDays(1);
    }
    const QList<BackupFile> left = BackupService::list(folder);
    EXPECT_EQ(left.size(), 17) << files().join(QLatin1Char(' ')).toStdString();
    // The list is newest first, and the clock was moved once more after the last backup, hence the
    // day taken off.
    EXPECT_EQ(left.first().at, clock->now().addDays(-1));
    EXPECT_EQ(left.last().at.date(), QDate(2026, 3, 15));

    // A backup that does not verify removes nothing and leaves no temporary file: two shifts
    // of one cashier opened at the same moment read back as one.
    const QStringList before = files();
    // The copied row has the same cashier and opening time, so the table counts 2 shifts where
    // reading back finds 1.
    db().execute(QStringLiteral("INSERT INTO shifts (cashier_name, starting_cash, status, opened_at) "
                                "SELECT cashier_name, starting_cash, status, opened_at FROM shifts LIMIT 1"));
    try {
        service().backUp(folder, true);
        ADD_FAILURE() << "verified";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("shifts: 2 in the backup, 1 read back"))) << e.what();
    }
    EXPECT_EQ(files(), before);
}

// An empty result means no problem was found; otherwise the text describes it.
TEST_F(BackupTest, QuickCheckFindsADamagedDatabase)
{
    EXPECT_TRUE(BackupService::quickCheck(db().path()).isEmpty());
    // A copy with its table pages overwritten.
    const QString path = QDir(testHome()).filePath(QStringLiteral("damaged.db"));
    {
        // The inner block lets the database object go before the file is damaged through QFile.
        // The 400 rows make the file large enough for the loop below to hit many places.
        auto copy = DatabaseHelper::openAt(path);
        for (int i = 0; i < 400; ++i)
            copy->execute(QStringLiteral("INSERT INTO products (code, name, created_at, updated_at) VALUES (?, ?, 'x', 'x')"),
                          {QStringLiteral("C-%1").arg(i), QStringLiteral("Name %1").arg(i).repeated(5)});
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // The first 12288 bytes stay whole, with SQLite's file header among them, so the file still
    // looks like a database. From there 500 bytes are overwritten in every 4096, first at offset
    // 12388. The bound keeps each write inside the file, so it does not grow.
    for (qint64 at = 4096 * 3; at + 600 < size; at += 4096) {
        f.seek(at + 100);
        f.write(QByteArray(500, '\xA5'));
    }
    f.close();
    const QString problem = BackupService::quickCheck(path);
    EXPECT_FALSE(problem.isEmpty());
    // For quickCheck itself a missing file is a problem too.
    EXPECT_FALSE(BackupService::quickCheck(QDir(testHome()).filePath(QStringLiteral("none.db"))).isEmpty());
    BackupStatus s;
    // The status holds no verified backup, so the message must end by saying so.
    EXPECT_TRUE(BackupService::integrityMessage(problem, s).endsWith(BackupService::kNoBackup));
}

// Folder and status are read back through BackupSettings after each save.
TEST_F(BackupTest, SettingsKeepTheFolderAndTheStatus)
{
    EXPECT_EQ(BackupSettings::folder(), BackupSettings::defaultFolder());
    EXPECT_TRUE(BackupSettings::defaultFolder().endsWith(QStringLiteral("Documents/Tavrin/Backups")));
    BackupSettings::setFolder(QStringLiteral("/media/stick/shop/"));
    // The slash at the end is dropped when the folder is stored or read.
    EXPECT_EQ(BackupSettings::folder(), QStringLiteral("/media/stick/shop"));
    // An empty choice goes back to the default folder.
    BackupSettings::setFolder(QString());
    EXPECT_EQ(BackupSettings::folder(), BackupSettings::defaultFolder());
    BackupStatus s;
    // The 120 milliseconds are there on purpose: a time stored only to the second would not
    // compare equal below.
    s.lastVerifiedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7, 120));
    s.lastVerifiedPath = QStringLiteral("/x/b.tvrn");
    s.lastVerifiedSize = 123456;
    // A day later than the verified time, so two swapped time fields would show in the comparison.
    s.lastAttemptAt = s.lastVerifiedAt.addDays(1);
    s.lastError = QStringLiteral("gone");
    s.failuresInRow = 1;
    BackupSettings::saveStatus(s);
    EXPECT_EQ(BackupSettings::status(), s);
}

} // namespace
} // namespace tavrin::test
