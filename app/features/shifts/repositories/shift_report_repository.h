#pragma once

#include "features/shifts/models/shift_report.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrin {

class SqliteDatabase;

// The reports of cash-drawer shifts: one shift's (the close-shift summary and slip) and every
// shift's of a date range. Only completed sales enter totals. Synchronous and thread-safe.
class ShiftReportRepository {
public:
    static inline const QString kShiftNotFoundError = QStringLiteral("Shift not found");

    ShiftReportRepository(); // the shared connection of DatabaseHelper
    explicit ShiftReportRepository(SqliteDatabase& db);

    // One report per shift opened in the range (whole calendar days), highest shift id first.
    QList<ShiftReportData> getShiftReportsList(const QDateTime& startDate, const QDateTime& endDate);
    // Throws AppError(kShiftNotFoundError) when no shift has that id.
    ShiftReportData getShiftReport(qint64 shiftId);

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
