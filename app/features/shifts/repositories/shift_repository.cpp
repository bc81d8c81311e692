/*
 * Opens, closes and looks up shifts. startShift gives the id that closeShift later takes, and
 * getActiveShift finds the shift in between by its status. Both writes run in a transaction
 * together with their audit entry, so a change and its record are kept or dropped as one.
 */
#include "shift_repository.h"

#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "core/format.h"
#include "core/platform/clock.h"

#include <QJsonObject>

namespace tavrin {

ShiftRepository::ShiftRepository() = default;
// The database is borrowed, so it must outlive the repository.
ShiftRepository::ShiftRepository(SqliteDatabase& db) : m_db(&db) {}

SqliteDatabase& ShiftRepository::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

std::optional<Shift> ShiftRepository::getActiveShift()
{
    const auto row = db().queryOne(
        QStringLiteral("SELECT * FROM shifts WHERE status = ? AND id NOT IN (SELECT shift_id FROM received_shifts) "
                       "ORDER BY id DESC LIMIT 1"),
        {ShiftStatus::kOpen});
    if (!row)
        return std::nullopt;
    return Shift::fromMap(*row);
}

std::optional<Shift> ShiftRepository::getShiftById(qint64 id)
{
    const auto row = db().queryOne(QStringLiteral("SELECT * FROM shifts WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    return Shift::fromMap(*row);
}

qint64 ShiftRepository::startShift(const QString& cashierName, const QString& notes, double startingCash)
{
    Shift shift;
    shift.cashierName = cashierName;
    shift.notes = notes;
    shift.startingCash = startingCash;
    // No sale is counted yet, so the drawer is expected to hold just its opening amount.
    shift.expectedCash = startingCash;
    shift.status = ShiftStatus::kOpen;
    shift.openedAt = tavrin::now();
    SqliteDatabase& d = db();
    return d.transaction([&] {
        const qint64 id = d.insert(QStringLiteral("shifts"), shift.toMap());
        // Comes after the insert because the entry is filed under the new id.
        AuditLog::append(d, AuditAction::kShiftOpened, QString::number(id),
                         {{QStringLiteral("after"), QJsonObject{{QStringLiteral("cashier_name"), cashierName},
                                                                {QStringLiteral("starting_cash"), startingCash}}}});
        return id;
    });
}

int ShiftRepository::closeShift(const QString& notes, qint64 shiftId, double actualCash, double expectedCash)
{
    SqliteDatabase& d = db();
    return d.transaction([&] {
        // The difference is counted minus expected: 980 against 1000 stores -20, a shortage. The
        // time is turned to text here because this statement does not go through Shift::toMap.
        const int changed = d.execute(
            QStringLiteral("UPDATE shifts SET actual_cash = ?, expected_cash = ?, cash_difference = ?, "
                           "status = ?, closed_at = ?, notes = ? WHERE id = ?"),
            {actualCash, expectedCash, actualCash - expectedCash, ShiftStatus::kClosed, toIsoLocal(tavrin::now()),
             notes, shiftId});
        // No row is changed when no shift has the id; then nothing is logged and the caller gets
        // 0.
        if (changed > 0)
            AuditLog::append(d, AuditAction::kShiftClosed, QString::number(shiftId),
                             {{QStringLiteral("after"), QJsonObject{{QStringLiteral("counted_cash"), actualCash},
                                                                    {QStringLiteral("expected_cash"), expectedCash},
                                                                    {QStringLiteral("difference"), actualCash - expectedCash}}}});
        return changed;
    });
}

} // namespace tavrin
