/*
 * Keeps the backup folder, the automatic switch and the outcome of the last backup under fixed
 * keys in the application's preference store. Nothing is cached here: each read of a stored value
 * opens the store again, and each setter opens it, changes its keys and passes the same handle to
 * saveAppSettings(). A key that was never written reads as a usable default, so a new installation
 * needs no set-up step.
 */
#include "backup_settings.h"

#include "core/services/app_settings.h"

#include <QDir>
#include <QStandardPaths>

namespace tavrin {

namespace {
const QString kFolder = QStringLiteral("backup/folder");
const QString kVerifiedAt = QStringLiteral("backup/lastVerifiedAt");
const QString kVerifiedPath = QStringLiteral("backup/lastVerifiedPath");
const QString kVerifiedSize = QStringLiteral("backup/lastVerifiedSize");
const QString kAttemptAt = QStringLiteral("backup/lastAttemptAt");
const QString kError = QStringLiteral("backup/lastError");
const QString kFailures = QStringLiteral("backup/failuresInRow");
const QString kIntegrity = QStringLiteral("backup/integrityProblem");
const QString kAutomatic = QStringLiteral("backup/automatic");
} // namespace

QString BackupSettings::defaultFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::cleanPath(QDir(docs).filePath(QStringLiteral("Tavrin/Backups")));
}

QString BackupSettings::folder()
{
    const QString chosen = openAppSettings()->value(kFolder).toString();
    return chosen.isEmpty() ? defaultFolder() : chosen;
}

bool BackupSettings::isDefaultFolder(const QString& path)
{
    // Cleaning the path makes equal spellings match, so a trailing slash after "Tavrin/Backups"
    // still counts as the default; a difference in letter case does not match.
    return path.isEmpty() || QDir::cleanPath(path) == defaultFolder();
}

void BackupSettings::setFolder(const QString& path)
{
    auto s = openAppSettings();
    // The default is stored as no key at all, so folder() works it out again on each call and
    // follows the user's Documents location if that changes.
    if (isDefaultFolder(path.trimmed()))
        s->remove(kFolder);
    else
        s->setValue(kFolder, QDir::cleanPath(path.trimmed()));
    saveAppSettings(*s);
}

bool BackupSettings::automatic()
{
    return openAppSettings()->value(kAutomatic, false).toBool();
}

void BackupSettings::setAutomatic(bool on)
{
    auto s = openAppSettings();
    s->setValue(kAutomatic, on);
    saveAppSettings(*s);
}

BackupStatus BackupSettings::status()
{
    auto s = openAppSettings();
    BackupStatus b;
    // A missing or empty value parses to an invalid QDateTime, which is how "no backup yet" is
    // told from a real time.
    b.lastVerifiedAt = QDateTime::fromString(s->value(kVerifiedAt).toString(), Qt::ISODateWithMs);
    b.lastVerifiedPath = s->value(kVerifiedPath).toString();
    b.lastVerifiedSize = s->value(kVerifiedSize).toLongLong();
    b.lastAttemptAt = QDateTime::fromString(s->value(kAttemptAt).toString(), Qt::ISODateWithMs);
    b.lastError = s->value(kError).toString();
    b.failuresInRow = s->value(kFailures).toInt();
    b.integrityProblem = s->value(kIntegrity).toString();
    return b;
}

// Writes the whole status, not just what changed: to alter one field, start from status(), or the
// other stored values are replaced by whatever `b` holds.
void BackupSettings::saveStatus(const BackupStatus& b)
{
    auto s = openAppSettings();
    const auto stamp = [](const QDateTime& t) { return t.isValid() ? t.toString(Qt::ISODateWithMs) : QString(); };
    s->setValue(kVerifiedAt, stamp(b.lastVerifiedAt));
    s->setValue(kVerifiedPath, b.lastVerifiedPath);
    s->setValue(kVerifiedSize, b.lastVerifiedSize);
    s->setValue(kAttemptAt, stamp(b.lastAttemptAt));
    s->setValue(kError, b.lastError);
    s->setValue(kFailures, b.failuresInRow);
    s->setValue(kIntegrity, b.integrityProblem);
    saveAppSettings(*s);
}

} // namespace tavrin
