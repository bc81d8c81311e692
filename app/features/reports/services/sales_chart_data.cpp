#include "sales_chart_data.h"

#include "features/sales/models/sale.h"

namespace tavrin {

namespace {

// "yyyy-MM-dd" at the start of a stored ISO time, read without building a QDateTime.
QDate leadingDate(const QString& text)
{
    if (text.size() < 10)
        return {};
    auto digits = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = text.at(i);
            if (!c.isDigit())
                return -1;
            v = v * 10 + c.digitValue();
        }
        return v;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return {};
    return QDate(y, m, d);
}

int monthIndex(const QDate& d) { return d.year() * 12 + d.month() - 1; }

} // namespace

SalesChartData buildSalesChartData(const QList<TransactionRow>& transactions, const QDate& first,
                                   const QDate& last)
{
    SalesChartData data;
    if (!first.isValid() || !last.isValid() || last < first)
        return data;
    const qint64 days = first.daysTo(last) + 1;
    data.monthly = days > kChartMaxDailyDays;
    if (data.monthly) {
        const int firstMonth = monthIndex(first);
        const int count = monthIndex(last) - firstMonth + 1;
        data.points.reserve(count);
        for (int i = 0; i < count; ++i)
            data.points.append({QDate(first.year(), first.month(), 1).addMonths(i), 0.0, 0.0});
    } else {
        data.points.reserve(days);
        for (qint64 i = 0; i < days; ++i)
            data.points.append({first.addDays(i), 0.0, 0.0});
    }
    for (const TransactionRow& row : transactions) {
        if (row.status != SaleStatus::kCompleted)
            continue;
        const QDate day = leadingDate(row.createdAt);
        if (!day.isValid() || day < first || day > last)
            continue;
        const qsizetype index = data.monthly ? monthIndex(day) - monthIndex(first) : first.daysTo(day);
        SalesChartPoint& p = data.points[index];
        p.netSales += row.totalAmount;
        p.grossProfit += row.netProfit;
    }
    return data;
}

} // namespace tavrin
