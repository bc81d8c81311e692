#pragma once

#include "features/reports/models/report_data.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrin {

class SqliteDatabase;

// Period reports (the shifts' own are ShiftReportRepository's). Only completed sales enter totals; date ranges are whole calendar
// days (start 00:00:00, end 23:59:59.999, compared as text). Synchronous and thread-safe.
class ReportRepository {
public:
    ReportRepository(); // the shared connection of DatabaseHelper
    explicit ReportRepository(SqliteDatabase& db);

    OverallReportData getOverallSalesReport(const QDateTime& startDate, const QDateTime& endDate);

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
