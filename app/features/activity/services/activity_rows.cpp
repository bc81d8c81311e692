/*
 * Reads the audit log for display: entries become a page of short rows with the filter choices and
 * the chain check, or go straight to a CSV file.
 */
#include "activity_rows.h"

#include "core/errors.h"

#include <QSaveFile>

#include <algorithm>

namespace tavrin {

ActivityPage ActivityRows::load(SqliteDatabase& db, const AuditFilter& filter)
{
    ActivityPage page;
    AuditLog::read(db, filter, [&](const AuditEntry& e) {
        // Cutting to 19 characters drops fractions and zone: "2024-05-01T09:30:00.123Z" becomes
        // "2024-05-01 09:30:00".
        page.rows.push_back({e.id, e.createdAt.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')), e.person,
                             e.approvedBy, e.action, e.target});
    });
    std::reverse(page.rows.begin(), page.rows.end());
    page.people = AuditLog::people(db);
    page.actions = AuditLog::actions(db);
    page.chain = AuditLog::verify(db);
    return page;
}

qint64 ActivityRows::exportCsv(SqliteDatabase& db, const AuditFilter& filter, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    file.write(AuditLog::csvHeader().toUtf8() + "\r\n");
    qint64 rows = 0;
    AuditLog::read(db, filter, [&](const AuditEntry& e) {
        file.write(AuditLog::csvLine(e).toUtf8() + "\r\n");
        ++rows;
    });
    // QSaveFile remembers a failed write and makes commit fail, so the single writes need no check
    // of their own.
    if (!file.commit())
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return rows;
}

} // namespace tavrin
