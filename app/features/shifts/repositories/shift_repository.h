#pragma once

#include "features/shifts/models/shift.h"

#include <optional>

namespace tavrin {

class SqliteDatabase;

// The shifts table in terms of Shift records. Synchronous and thread-safe.
class ShiftRepository {
public:
    ShiftRepository();
    explicit ShiftRepository(SqliteDatabase& db);

    // This device's open shift with the highest id, if any. A shift that a merge brought from
    // another device is left out even when it is open there.
    std::optional<Shift> getActiveShift();
    std::optional<Shift> getShiftById(qint64 id);
    qint64 startShift(const QString& cashierName, const QString& notes, double startingCash);
    int closeShift(const QString& notes, qint64 shiftId, double actualCash, double expectedCash);

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
