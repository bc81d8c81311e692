#pragma once

#include "core/audit/audit_log.h"

#include <QString>
#include <vector>

namespace tavrin {

// One line of the Activity list: what the list shows, without the details and hashes (read
// when a row is opened), so a long log is held compactly.
struct ActivityRow {
    qint64 id = 0;
    QString time; // "yyyy-MM-dd HH:mm:ss"
    QString person;
    QString approvedBy;
    QString action;
    QString target;
};

struct ActivityPage {
    std::vector<ActivityRow> rows; // newest first
    QStringList people;
    QStringList actions;
    AuditVerifyResult chain;
};

class SqliteDatabase;

// Reads for the Activity screen. Synchronous; call from the database lane.
class ActivityRows {
public:
    static ActivityPage load(SqliteDatabase& db, const AuditFilter& filter);
    // Writes the filtered log as CSV to `path` (replaced whole, or left as it was on failure).
    static qint64 exportCsv(SqliteDatabase& db, const AuditFilter& filter, const QString& path);
};

} // namespace tavrin
