#pragma once

#include "features/shifts/models/shift_report.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace tavrin {

class Cursor;
class SqliteDatabase;

// Reading sales as report rows, shared by the shift and period reports.
struct TransactionRows {
    // The columns of a TransactionRow over `sales s` joined to `shifts sh`, in read() order.
    static inline const QString kColumns = QStringLiteral(
        "s.id, s.invoice_number, s.customer_name, s.priority_number, s.status, s.created_at, "
        "s.payment_method, s.total_amount, s.total_cost, s.net_profit, sh.cashier_name");
    // kColumns read by position; status, method and cashier repeat, so rows share them.
    static TransactionRow read(Cursor& c);

    // The bound texts of a range of whole calendar days: "yyyy-MM-ddT00:00:00" and
    // "yyyy-MM-ddT23:59:59.999", compared with created_at and opened_at as text.
    static QString startBound(const QDateTime& startDate);
    static QString endBound(const QDateTime& endDate);

    // The answer of a "SELECT COUNT(*), MIN(id), MAX(id) ..." span query.
    struct IdSpan {
        qint64 count = 0;
        qint64 first = 0;
        qint64 last = -1;
    };
    static IdSpan readIdSpan(SqliteDatabase& d, const QString& sql, const QVariantList& args);
    // A span of ids is read straight through when the ids wanted fill enough of it; otherwise
    // through the indexes, row by row.
    static bool denseEnough(qint64 span, qint64 wanted) { return span <= 2 * wanted + 4096; }
};

} // namespace tavrin
