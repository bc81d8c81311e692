#pragma once

#include "features/reports/models/report_data.h"

#include <QDate>
#include <QList>

namespace tavrin {

// Net sales and gross profit of one day (or one month) of a range.
struct SalesChartPoint {
    QDate start;       // the day, or the first day of the month
    double netSales = 0.0;
    double grossProfit = 0.0;
};

struct SalesChartData {
    bool monthly = false;
    QList<SalesChartPoint> points; // every day (or month) of the range, empty ones included
};

// Ranges longer than this many days are drawn per month.
inline constexpr int kChartMaxDailyDays = 62;

// Buckets the completed sales of `transactions` over the calendar days first..last. Voided sales
// and sales outside the range count nowhere; a range that ends before it starts gives no points.
SalesChartData buildSalesChartData(const TransactionList& transactions, const QDate& first,
                                   const QDate& last);

} // namespace tavrin
