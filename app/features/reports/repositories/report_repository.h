#pragma once

#include "features/reports/models/report_data.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrin {

class SqliteDatabase;

// Period and shift reports. Only completed sales enter totals; date ranges are whole calendar
// days (start 00:00:00, end 23:59:59.999, compared as text). Synchronous and thread-safe.
class ReportRepository {
public:
    static inline const QString kShiftNotFoundError = QStringLiteral("Shift not found");

    ReportRepository(); // the shared connection of DatabaseHelper
    explicit ReportRepository(SqliteDatabase& db);

    OverallReportData getOverallSalesReport(const QDateTime& startDate, const QDateTime& endDate);
    // One report per shift opened in the range, highest shift id first.
    QList<ShiftReportData> getShiftReportsList(const QDateTime& startDate, const QDateTime& endDate);
    // Throws AppError(kShiftNotFoundError) when no shift has that id.
    ShiftReportData getShiftReport(qint64 shiftId);

    // The bound texts of a range: "yyyy-MM-ddT00:00:00" and "yyyy-MM-ddT23:59:59.999".
    static QString startBound(const QDateTime& startDate);
    static QString endBound(const QDateTime& endDate);

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
