#pragma once

#include <QDateTime>
#include <QString>

namespace tavrin {

// What the device remembers of its backups (kept in the preference store by BackupSettings).
struct BackupStatus {
    QDateTime lastVerifiedAt; // invalid: never
    QString lastVerifiedPath;
    qint64 lastVerifiedSize = 0;
    QDateTime lastAttemptAt;
    QString lastError;     // of the last attempt; empty when it verified
    int failuresInRow = 0; // attempts that failed since the last verified one
    QString integrityProblem; // what the start-up check found wrong with the database; empty: fine

    bool operator==(const BackupStatus&) const = default;
};

// One verified backup in the folder.
struct BackupFile {
    QString path;
    QDateTime at; // from its name
    qint64 size = 0;
};

} // namespace tavrin
