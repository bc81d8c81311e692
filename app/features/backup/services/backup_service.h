#pragma once

#include "features/backup/models/backup_status.h"
#include "features/data_transfer/models/merge_import_result.h"
#include "features/data_transfer/models/transfer_manifest.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin {

class Clock;
class SqliteDatabase;

// Full backups (the transfer bundle with settings) into a folder, each verified by reading it
// back the way a restore does before it counts: written under a temporary name, inspected,
// merged into a scratch database that is thrown away, its row counts compared with the
// source's, and only then given its final name. Rotation keeps the newest backup of each of the
// last 14 days and of each of the last 8 weeks. Synchronous: the program runs it on the file lane.
class BackupService {
public:
    enum class Trigger { ShiftClosed, Start, Manual };

    static constexpr int kDailyKept = 14;
    static constexpr int kWeeklyKept = 8;
    static constexpr int kWarnAfterDays = 3;
    static constexpr int kWarnAfterFailures = 2;

    static inline const QString kFilePrefix = QStringLiteral("tavrin_backup_");
    static inline const QString kFileSuffix = QStringLiteral(".tvrn");
    static inline const QString kPartSuffix = QStringLiteral(".part");

    static inline const QString kFolderMissing =
        QStringLiteral("The backup folder %1 cannot be found. Is the drive connected?");
    static inline const QString kFolderNotWritable = QStringLiteral("The backup folder %1 cannot be written.");
    static inline const QString kNotVerified = QStringLiteral("The backup did not read back correctly: %1");
    static inline const QString kCountDiffers = QStringLiteral("%1: %2 in the backup, %3 read back");
    static inline const QString kManifestDiffers = QStringLiteral("its description does not match what was written");
    static inline const QString kRenameFailed = QStringLiteral("The backup could not be named %1.");
    static inline const QString kDatabaseDamaged = QStringLiteral("The shop's data file is damaged: %1");
    static inline const QString kNewestBackup =
        QStringLiteral("The newest verified backup is %1 from %2: restore it in Settings.");
    static inline const QString kNoBackup = QStringLiteral("There is no verified backup on this device.");
    static inline const QString kBackupOld =
        QStringLiteral("The last verified backup is from %1, more than 3 days ago. Check the backup folder in Settings.");
    static inline const QString kBackupsFailing =
        QStringLiteral("The last %1 backups failed: %2 Check the backup folder in Settings.");

    struct Result {
        BackupFile file;
        TransferManifest manifest;
        QStringList removed;
    };

    // The database and media folder to back up; `clock` names the backups.
    BackupService(SqliteDatabase& db, QString mediaDir, const Clock& clock);

    // Writes, verifies, names and rotates one backup in `folder`. The default folder is made
    // when missing; a chosen one (a stick, a synced folder) must exist. Throws AppError.
    Result backUp(const QString& folder, bool createFolder);
    // backUp() with the status brought up to date (success or failure); never throws.
    BackupStatus backUpAndRecord(const QString& folder, bool createFolder, BackupStatus status);

    // Reads the bundle back as a restore would and compares it with `expected` (what the export
    // wrote). Throws AppError(kNotVerified) on any difference.
    static void verify(const QString& bundlePath, const TransferManifest& expected);

    // What merging the bundle into `db` would add and update, found by merging into a copy of
    // it that is thrown away.
    static MergeImportResult previewMerge(SqliteDatabase& db, const QString& bundlePath);

    // The verified backups in `folder` (by their final names), newest first.
    static QList<BackupFile> list(const QString& folder);
    // Which of `backups` (newest first) rotation removes: all but the newest of each of the
    // newest 14 days and of each of the newest 8 weeks. The newest is never among them.
    static QList<BackupFile> expired(const QList<BackupFile>& backups);

    // Whether a backup is due: after a shift close and on demand always, at start when no
    // backup verified yet today.
    static bool isDue(Trigger trigger, const BackupStatus& status, const QDateTime& now);
    // The shift gate's warning, or empty: the database failed its check, the last verified
    // backup is older than 3 days, or the last two attempts failed.
    static QString warning(const BackupStatus& status, const QDateTime& now);

    // SQLite's quick_check of the file through a read-only connection of its own (the program's
    // connection is not held). Empty when the file is sound, else what is wrong.
    static QString quickCheck(const QString& databasePath);
    // The message for the owner when quickCheck() failed, pointing to the newest verified backup.
    static QString integrityMessage(const QString& problem, const BackupStatus& status);

    static QString fileName(const QDateTime& at);

private:
    SqliteDatabase& m_db;
    QString m_mediaDir;
    const Clock& m_clock;
};

} // namespace tavrin
