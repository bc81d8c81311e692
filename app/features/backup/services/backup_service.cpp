/*
 * Makes backup files, proves that they can be read back, and judges the state of backups and
 * database. A backup copies the live database to a scratch folder, exports a bundle from the copy
 * under a hidden name, restores that bundle into an empty database to compare counts, and only
 * then gives it its final name and removes expired files. Failures travel as exceptions up to
 * backUpAndRecord, which turns them into a status. The due check and the warning are worked out
 * from that status and the time passed in, and the integrity check opens the database file on its
 * own read-only connection.
 */
#include "backup_service.h"

#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "core/platform/private_files.h"
#include "features/data_transfer/services/data_bundle_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

namespace tavrin {

namespace {

// Used both to write names and to read them back in list. Its 15 characters come out as 15 in the
// name, which is why its length can serve to cut the stamp out.
const QString kStampFormat = QStringLiteral("yyyyMMdd_HHmmss");

struct Counts {
    qint64 products = 0, partners = 0, rules = 0, shifts = 0, sales = 0, media = 0;
};

Counts countRows(SqliteDatabase& db, const QString& mediaDir)
{
    const auto count = [&db](const char* table) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toLongLong();
    };
    Counts c;
    c.products = count("products");
    c.partners = count("partners");
    c.rules = count("profit_sharing_rules");
    c.shifts = count("shifts");
    c.sales = count("sales");
    // Pictures are counted as files in the folder, hidden ones included, not as rows in a table.
    c.media = QDir(mediaDir).entryList(QDir::Files | QDir::Hidden).size();
    return c;
}

// A temporary folder for a scratch database and its media; throws when none can be made.
std::unique_ptr<QTemporaryDir> scratchDir()
{
    // Owner-only, in the program's own folder: what a killed run leaves is swept at the next start.
    auto dir = std::make_unique<QTemporaryDir>(QDir(private_files::folder())
                                                   .filePath(QStringLiteral("scratch-") + private_files::processTag()
                                                             + QStringLiteral("XXXXXX")));
    if (!dir->isValid())
        throw AppError(BackupService::kNotVerified.arg(dir->errorString()));
    return dir;
}

// A consistent copy of the live database, taken a few hundred pages at a time: a sale in between
// waits for one step only, and SQLite folds what the same connection writes meanwhile into the
// copy.
void copyDatabase(SqliteDatabase& db, const QString& copyPath)
{
    sqlite3* target = nullptr;
    if (sqlite3_open(QFile::encodeName(copyPath).constData(), &target) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(target);
        throw AppError(BackupService::kNotVerified.arg(QStringLiteral("no scratch copy")));
    }
    sqlite3_backup* backup = nullptr;
    {
        // The source connection is shared, so each call that touches it takes its mutex; the lock
        // is dropped between calls to let other work in.
        std::lock_guard lock(db.mutex());
        backup = sqlite3_backup_init(target, "main", db.handle(), "main");
    }
    // When the backup cannot begin, the reason is stored on the target connection. The loop is
    // then skipped and the error thrown at the end.
    int rc = backup ? SQLITE_OK : sqlite3_errcode(target);
    while (backup && (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)) {
        {
            std::lock_guard lock(db.mutex());
            // 512 pages per step is 2 MiB with 4096-byte pages. SQLITE_OK means more pages remain,
            // and SQLITE_DONE ends the loop.
            rc = sqlite3_backup_step(backup, 512);
        }
        // Busy and locked are passing states: the step is tried again after 10 ms, with the mutex
        // free during the wait.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(10);
    }
    if (backup) {
        // Must come before the target is closed, since an unfinished backup still holds both
        // connections.
        std::lock_guard lock(db.mutex());
        sqlite3_backup_finish(backup);
    }
    sqlite3_close(target);
    if (rc != SQLITE_DONE)
        throw AppError(QStringLiteral("The device's data could not be copied: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

// Replaces an existing target, which QFile::rename refuses to do. Both paths need to be on the
// same file system.
bool renameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    return !ec;
}

QString dateText(const QDateTime& at)
{
    return QLocale().toString(at, QStringLiteral("MMM d, yyyy h:mm AP"));
}

} // namespace

BackupService::BackupService(SqliteDatabase& db, QString mediaDir, const Clock& clock)
    : m_db(db), m_mediaDir(std::move(mediaDir)), m_clock(clock)
{
}

QString BackupService::fileName(const QDateTime& at)
{
    return kFilePrefix + at.toString(kStampFormat) + kFileSuffix;
}

// Returns quietly when the bundle is good and throws otherwise. The manifest is compared first
// because it is cheap; then the bundle is really imported, which also finds data that the manifest
// promises but the file does not give back.
void BackupService::verify(const QString& bundlePath, const TransferManifest& expected)
{
    const auto fail = [](const QString& why) { throw AppError(kNotVerified.arg(why)); };
    TransferManifest read;
    try {
        read = DataBundleService().inspectBundleFile(bundlePath);
    } catch (const std::exception& e) {
        fail(errorText(e));
    }
    // The expected manifest is the one the export returned, so a difference means the file does
    // not say what was written.
    if (read.formatVersion != expected.formatVersion || read.scope != expected.scope
        || read.includesSettings != expected.includesSettings || read.products != expected.products
        || read.partners != expected.partners || read.rules != expected.rules || read.shifts != expected.shifts
        || read.sales != expected.sales || read.media != expected.media)
        fail(kManifestDiffers);

    const auto dir = scratchDir();
    const QString media = dir->filePath(QStringLiteral("media"));
    QDir().mkpath(media);
    // Declared outside the block so that the counts outlive the scratch database, which is closed
    // at the block's end, before its folder is deleted.
    Counts back;
    {
        const auto scratch = DatabaseHelper::openAt(dir->filePath(QStringLiteral("scratch.db")));
        try {
            // Settings are not applied: they would land in this device's preference store.
            DataBundleService(*scratch, media).mergeImportBundleFile(bundlePath, false);
        } catch (const std::exception& e) {
            fail(errorText(e));
        }
        back = countRows(*scratch, media);
    }
    QStringList differences;
    // Differences are gathered, not thrown one by one, so that one message names them all. With
    // 120 sales written and 118 read back, the sales line carries both numbers.
    const auto compare = [&](const char* what, qint64 written, qint64 readBack) {
        if (written != readBack)
            differences << kCountDiffers.arg(QLatin1String(what)).arg(written).arg(readBack);
    };
    compare("products", expected.products, back.products);
    compare("partners", expected.partners, back.partners);
    compare("rules", expected.rules, back.rules);
    compare("shifts", expected.shifts, back.shifts);
    compare("sales", expected.sales, back.sales);
    compare("pictures", expected.media, back.media);
    if (!differences.isEmpty())
        fail(differences.join(QStringLiteral(", ")));
}

// Runs the real import on a throwaway copy, so the result shows what a merge would do while the
// live database and its pictures stay as they are. The copy is closed before its folder goes,
// because locals are destroyed in reverse order.
MergeImportResult BackupService::previewMerge(SqliteDatabase& db, const QString& bundlePath)
{
    const auto dir = scratchDir();
    const QString copyPath = dir->filePath(QStringLiteral("copy.db"));
    copyDatabase(db, copyPath);
    const QString media = dir->filePath(QStringLiteral("media"));
    QDir().mkpath(media);
    const auto copy = DatabaseHelper::openAt(copyPath);
    return DataBundleService(*copy, media).mergeImportBundleFile(bundlePath, false);
}

QList<BackupFile> BackupService::list(const QString& folder)
{
    QList<BackupFile> files;
    // The names of unfinished files start with a dot and so do not match this pattern.
    const QFileInfoList entries = QDir(folder).entryInfoList({kFilePrefix + QLatin1Char('*') + kFileSuffix},
                                                             QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo& info : entries) {
        // Cutting to the stamp's length drops a "_2" added for a name clash: "20240501_093000_2"
        // is read as 09:30:00 on May 1, 2024. Files whose stamp is no valid time are left out, and
        // so are never expired either.
        const QString stamp = info.completeBaseName().mid(kFilePrefix.size()).left(kStampFormat.size());
        const QDateTime at = QDateTime::fromString(stamp, kStampFormat);
        if (at.isValid())
            files.append({info.absoluteFilePath(), at, info.size()});
    }
    // A stable sort keeps the name order for backups of the same second.
    std::stable_sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) { return a.at > b.at; });
    return files;
}

// Expects the newest backup first, as list returns them. The first file met of a day or week is
// its newest and is the one kept. Were the limits two days and two weeks, then of May 3 18:00, May
// 3 09:00, May 2, April 30 and April 26, 2024, the second and fourth would go: April 30 shares its
// week with May 3, while April 26 opens a new week.
QList<BackupFile> BackupService::expired(const QList<BackupFile>& backups)
{
    QSet<QDate> days;
    QSet<qint64> weeks;
    QList<BackupFile> gone;
    for (const BackupFile& f : backups) {
        bool keep = false;
        const QDate day = f.at.date();
        // Days are counted only when they have a backup, so a week without any does not push older
        // ones out.
        if (!days.contains(day) && days.size() < kDailyKept) {
            keep = true;
        }
        days.insert(day);
        int weekYear = 0;
        const int week = day.weekNumber(&weekYear);
        // The year is the one the week belongs to, not the date's own: December 30, 2024 falls in
        // week 1 of 2025 and gives 202501. This keeps a week that spans New Year in one piece.
        const qint64 weekKey = qint64(weekYear) * 100 + week;
        if (!weeks.contains(weekKey) && weeks.size() < kWeeklyKept)
            keep = true;
        // Entered even when the file is kept for its day, so the weekly places start with the
        // current week and overlap the daily ones.
        weeks.insert(weekKey);
        if (!keep)
            gone.append(f);
    }
    return gone;
}

BackupService::Result BackupService::backUp(const QString& folder, bool createFolder)
{
    QDir dir(folder);
    if (!dir.exists()) {
        // A missing folder may be a drive that is not plugged in; creating it unasked would put
        // backups in the wrong place.
        if (!createFolder || !QDir().mkpath(folder))
            throw AppError(kFolderMissing.arg(QDir::toNativeSeparators(folder)));
    }
    // Leftovers of an attempt that was cut off (the program stopped mid-write).
    for (const QFileInfo& stale : dir.entryInfoList({QLatin1Char('.') + kFilePrefix + QLatin1Char('*') + kPartSuffix},
                                                    QDir::Files | QDir::Hidden))
        if (stale.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
            QFile::remove(stale.absoluteFilePath());

    const QDateTime at = m_clock.now();
    QString finalPath = dir.absoluteFilePath(fileName(at));
    // Two backups in the same second get "_2", "_3" and so on, so an existing backup is not
    // overwritten.
    for (int n = 2; QFileInfo::exists(finalPath); ++n)
        finalPath = dir.absoluteFilePath(kFilePrefix + at.toString(kStampFormat) + QStringLiteral("_%1").arg(n)
                                         + kFileSuffix);
    // Written in the target folder itself, so the final step is a plain rename on one file system
    // and a half-written bundle does not appear under a backup's name.
    const QString part = dir.absoluteFilePath(QLatin1Char('.') + QFileInfo(finalPath).fileName() + kPartSuffix);
    Result result;
    try {
        // Exported from a copy, so the cashier never waits for the whole read of a big shop.
        const auto scratch = scratchDir();
        const QString copyPath = scratch->filePath(QStringLiteral("copy.db"));
        copyDatabase(m_db, copyPath);
        // The opened copy lives until the end of this statement, so it is closed again before the
        // verification. Pictures are read from the live folder, not from the copy.
        result.manifest = DataBundleService(*DatabaseHelper::openAt(copyPath), m_mediaDir)
                              .exportBundleToFile(part, TransferScope::full, true);
        // Must stay before the rename: a file under its final name counts as a verified backup.
        verify(part, result.manifest);
        if (!renameOver(part, finalPath))
            throw AppError(kRenameFailed.arg(QDir::toNativeSeparators(finalPath)));
    } catch (const AppError&) {
        QFile::remove(part);
        // A folder that cannot be written to is the likelier cause and the more useful message, so
        // it replaces the first error.
        if (!QFileInfo(folder).isWritable())
            throw AppError(kFolderNotWritable.arg(QDir::toNativeSeparators(folder)));
        throw;
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    result.file = {finalPath, at, QFileInfo(finalPath).size()};
    // Only now, with a newer backup verified, may old ones go.
    for (const BackupFile& old : expired(list(folder))) {
        // If the device's clock was set back, the new backup can sort behind older ones and be
        // listed as expired; it must not delete itself. A file that cannot be removed is skipped,
        // and the next backup tries again.
        if (old.path != finalPath && QFile::remove(old.path))
            result.removed << old.path;
    }
    return result;
}

// Does not pass on standard exceptions: a failure is written into the returned status. The fields
// of the last verified backup stay untouched then, so the screens can still name a backup to go
// back to.
BackupStatus BackupService::backUpAndRecord(const QString& folder, bool createFolder, BackupStatus status)
{
    status.lastAttemptAt = m_clock.now();
    try {
        const Result r = backUp(folder, createFolder);
        status.lastVerifiedAt = r.file.at;
        status.lastVerifiedPath = r.file.path;
        status.lastVerifiedSize = r.file.size;
        status.lastError.clear();
        status.failuresInRow = 0;
    } catch (const std::exception& e) {
        status.lastError = errorText(e);
        ++status.failuresInRow;
    }
    return status;
}

bool BackupService::isDue(Trigger trigger, const BackupStatus& status, const QDateTime& now)
{
    if (trigger != Trigger::Start)
        return true;
    // Compares calendar days, not hours: after a backup at 23:50, a start at 00:05 is due again.
    return !status.lastVerifiedAt.isValid() || status.lastVerifiedAt.date() != now.date();
}

QString BackupService::warning(const BackupStatus& status, const QDateTime& now)
{
    // The gravest problem comes first and hides the others: a damaged database, then repeated
    // failures, then an old backup.
    if (!status.integrityProblem.isEmpty())
        return integrityMessage(status.integrityProblem, status);
    if (status.failuresInRow >= kWarnAfterFailures)
        return kBackupsFailing.arg(status.failuresInRow).arg(status.lastError);
    // Speaks only when there was a verified backup; a device that never had one gets no warning
    // from here.
    if (status.lastVerifiedAt.isValid() && status.lastVerifiedAt.addDays(kWarnAfterDays) < now)
        return kBackupOld.arg(dateText(status.lastVerifiedAt));
    return {};
}

// An empty result means that no problem was found; otherwise the findings are joined into one
// text.
QString BackupService::quickCheck(const QString& databasePath)
{
    if (!QFileInfo::exists(databasePath))
        return QStringLiteral("the file %1 is missing").arg(QDir::toNativeSeparators(databasePath));
    sqlite3* db = nullptr;
    const QByteArray uri = QFile::encodeName(databasePath);
    // Opened for reading only, so the check cannot create or change the file.
    int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK) {
        // Waits up to five seconds for a lock held by another connection, so a short write is not
        // reported as damage.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(20)", -1, &stmt, nullptr);
        // A sound database gives the single row "ok"; a damaged one gives up to 20 lines of
        // findings. The code is set back to SQLITE_OK after each row so that the loop takes the
        // next step, and it ends with SQLITE_DONE or an error.
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const QString line = QString::fromUtf8(text ? text : "");
            if (line != QLatin1String("ok"))
                problems << line;
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
    }
    // Failing to open, prepare or step counts as a problem too. The message belongs to the
    // connection, so it is read before the close.
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        problems << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return problems.join(QStringLiteral("; "));
}

QString BackupService::integrityMessage(const QString& problem, const BackupStatus& status)
{
    QString text = kDatabaseDamaged.arg(problem);
    // SQLite's own lines end without a full stop; the advice after them is its own sentence.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    // The advice names the newest verified backup and its time, or says that there is none.
    if (status.lastVerifiedAt.isValid())
        text += QLatin1Char(' ')
                + kNewestBackup.arg(QDir::toNativeSeparators(status.lastVerifiedPath), dateText(status.lastVerifiedAt));
    else
        text += QLatin1Char(' ') + kNoBackup;
    return text;
}

} // namespace tavrin
