/*
 * Turns sales rows into TransactionRow values and prepares the date bounds and id spans that
 * report queries work with.
 */
#include "transaction_rows.h"

#include "core/database/sqlite_database.h"

namespace tavrin {

TransactionRow TransactionRows::read(Cursor& c)
{
    TransactionRow t;
    t.id = c.integer(0);
    t.invoiceNumber = c.text(1);
    t.customerName = c.optText(2);
    t.priorityNumber = c.optInteger(3);
    t.status = c.sharedText(4);
    t.createdAt = c.text(5);
    t.paymentMethod = c.sharedText(6);
    t.totalAmount = c.real(7);
    t.totalCost = c.real(8);
    t.netProfit = c.real(9);
    t.cashierName = c.sharedText(10);
    return t;
}


QString TransactionRows::startBound(const QDateTime& startDate)
{
    return startDate.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00");
}

// The milliseconds keep the last second in range: as text, T23:59:59.500 sorts before
// T23:59:59.999.
QString TransactionRows::endBound(const QDateTime& endDate)
{
    return endDate.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T23:59:59.999");
}

TransactionRows::IdSpan TransactionRows::readIdSpan(SqliteDatabase& d, const QString& sql, const QVariantList& args)
{
    IdSpan span;
    d.read(sql, args, [&](Cursor& c) {
        // COUNT gives a row even when nothing matches, with MIN and MAX null; the span then keeps
        // its defaults 0, 0 and -1, so last - first + 1 is 0.
        if (c.next() && !c.isNull(1))
            span = {c.integer(0), c.integer(1), c.integer(2)};
    });
    return span;
}

} // namespace tavrin
