/*
 * Spreads completed sales over an unbroken series of day or month buckets for a chart. All buckets
 * are created first, so each sale finds its own by date arithmetic instead of a search, and dates
 * come straight from the stored bytes.
 */
#include "sales_chart_data.h"

#include "features/sales/models/sale.h"

namespace tavrin {

namespace {

// "yyyy-MM-dd" at the start of a stored ISO time, read without building a QDateTime.
QDate leadingDate(std::string_view text)
{
    if (text.size() < 10)
        return {};
    // Returns -1 on any non-digit, which no valid number can equal. The length check above keeps
    // every index within the text.
    auto digits = [&](size_t from, size_t count) {
        int v = 0;
        for (size_t i = from; i < from + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0 || text[4] != '-' || text[7] != '-')
        return {};
    return QDate(y, m, d);
}

// Numbers months without a break across years: December 2023 is 24287 and January 2024 is 24288.
int monthIndex(const QDate& d) { return d.year() * 12 + d.month() - 1; }

} // namespace

SalesChartData buildSalesChartData(const TransactionList& transactions, const QDate& first,
                                   const QDate& last)
{
    SalesChartData data;
    if (!first.isValid() || !last.isValid() || last < first)
        return data;
    // Both ends count, so 1 to 31 January is 31 days. A range of 62 days stays daily; 63 turns
    // monthly.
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
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        if (!transactions.isCompleted(i))
            continue;
        const QDate day = leadingDate(transactions.createdAtBytes(i));
        // This also keeps the index below within the points.
        if (!day.isValid() || day < first || day > last)
            continue;
        const qsizetype index = data.monthly ? monthIndex(day) - monthIndex(first) : first.daysTo(day);
        SalesChartPoint& p = data.points[index];
        p.netSales += transactions.totalAmount(i);
        p.grossProfit += transactions.netProfit(i);
    }
    return data;
}

} // namespace tavrin
