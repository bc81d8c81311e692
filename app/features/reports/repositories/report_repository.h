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

    // From this many sale lines on, the partner shares take each line as it is read instead of
    // holding them all, so memory stays bounded over a very long history. Below it they are
    // held: the tally then runs over lines already in memory, without SQLite in between, which
    // is faster. Tests lower it to reach that path with a small shop.
    static constexpr qint64 kStreamedLinesFrom = 2000000;
    void setStreamedLinesFrom(qint64 lines) { m_streamedLinesFrom = lines; }

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
    qint64 m_streamedLinesFrom = kStreamedLinesFrom;
};

} // namespace tavrin
