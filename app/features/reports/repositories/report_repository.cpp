#include "report_repository.h"

#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/format.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/sales/models/sale.h"
#include "features/shifts/models/shift.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tavrin {

namespace {

const QString kTransactionColumns = QStringLiteral(
    "s.id, s.invoice_number, s.customer_name, s.priority_number, s.status, s.created_at, "
    "s.payment_method, s.total_amount, s.total_cost, s.net_profit, sh.cashier_name");

const QString kSaleTotals = QStringLiteral(
    "SELECT COUNT(id) AS total_count, COALESCE(SUM(subtotal), 0.0) AS gross_sales, "
    "COALESCE(SUM(discount_amount), 0.0) AS total_discounts, COALESCE(SUM(total_amount), 0.0) AS net_sales, "
    "COALESCE(SUM(total_cost), 0.0) AS total_cost, COALESCE(SUM(net_profit), 0.0) AS gross_profit "
    "FROM sales WHERE created_at BETWEEN ? AND ? AND status = 'COMPLETED'");

const QString kSaleLines = QStringLiteral(
    "SELECT si.product_id, si.quantity, si.line_subtotal, si.line_profit, p.category "
    "FROM sale_items si JOIN sales s ON si.sale_id = s.id LEFT JOIN products p ON si.product_id = p.id "
    "WHERE s.created_at BETWEEN ? AND ? AND s.status = 'COMPLETED'");

// Put in id order, highest first, after reading.
const QString kRangeTransactions = QStringLiteral(
    "SELECT %1 FROM sales s JOIN shifts sh ON s.shift_id = sh.id "
    "WHERE s.created_at BETWEEN ? AND ?").arg(kTransactionColumns);

const QString kShiftRow = QStringLiteral(
    "SELECT id, cashier_name, status, opened_at, closed_at, starting_cash, expected_cash, actual_cash, "
    "cash_difference, notes FROM shifts WHERE id = ?");

const QString kShiftTransactions = QStringLiteral(
    "SELECT %1 FROM sales s JOIN shifts sh ON s.shift_id = sh.id "
    "WHERE s.shift_id = ? ORDER BY s.id DESC").arg(kTransactionColumns);

// Cash is compared upper-cased, as everywhere money is counted, so the cash part of the report
// agrees with the expected cash that the sale paths keep.
const QString kShiftTotals = QStringLiteral(
    "SELECT COUNT(id) AS total_count, "
    "COALESCE(SUM(CASE WHEN UPPER(payment_method) = 'CASH' THEN total_amount END), 0.0) AS cash_sales, "
    "COALESCE(SUM(CASE WHEN UPPER(payment_method) <> 'CASH' THEN total_amount END), 0.0) AS digital_sales, "
    "COALESCE(SUM(total_amount), 0.0) AS total_sales, COALESCE(SUM(total_cost), 0.0) AS total_cost, "
    "COALESCE(SUM(net_profit), 0.0) AS gross_profit "
    "FROM sales WHERE shift_id = ? AND status = 'COMPLETED'");

// kTransactionColumns read by position; status, method and cashier repeat, so rows share them.
TransactionRow readTransaction(Cursor& c)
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

double realOrZero(const Cursor& c, int column)
{
    return c.isNull(column) ? 0.0 : c.real(column);
}

ShiftReportData readShiftReport(SqliteDatabase& db, qint64 shiftId)
{
    ShiftReportData r;
    bool found = false;
    db.read(kShiftRow, {shiftId}, [&](Cursor& c) {
        if (!c.next())
            return;
        found = true;
        r.id = c.integer(0);
        if (c.isNull(1))
            throw FormatError(QStringLiteral("Field \"cashier_name\" is missing or not a text"));
        r.cashierName = c.sharedText(1);
        // The column is NOT NULL, so an empty text is the empty status that reads as open.
        r.status = c.isNull(2) ? QString() : c.sharedText(2);
        if (r.status.isEmpty())
            r.status = ShiftStatus::kOpen;
        const auto opened = parseIsoLocal(c.text(3));
        if (!opened)
            throw FormatError(QStringLiteral("Field \"opened_at\" is not a date-time"));
        r.openedAt = *opened;
        if (!c.isNull(4)) {
            r.closedAt = parseIsoLocal(c.text(4));
            if (!r.closedAt)
                throw FormatError(QStringLiteral("Field \"closed_at\" is not a date-time"));
        }
        r.startingCash = realOrZero(c, 5);
        r.expectedCash = realOrZero(c, 6);
        r.actualCash = realOrZero(c, 7);
        r.cashDifference = realOrZero(c, 8);
        r.notes = c.optText(9);
    });
    if (!found)
        throw AppError(ReportRepository::kShiftNotFoundError);

    db.read(kShiftTotals, {shiftId}, [&](Cursor& c) {
        c.next();
        r.totalCount = c.integer(0);
        r.cashSales = realOrZero(c, 1);
        r.digitalSales = realOrZero(c, 2);
        r.totalSales = realOrZero(c, 3);
        r.totalCost = realOrZero(c, 4);
        r.grossProfit = realOrZero(c, 5);
    });

    db.read(kShiftTransactions, {shiftId}, [&](Cursor& c) {
        while (c.next())
            r.transactions.append(readTransaction(c));
    });
    return r;
}

} // namespace

ReportRepository::ReportRepository() = default;
ReportRepository::ReportRepository(SqliteDatabase& db) : m_db(&db) {}

SqliteDatabase& ReportRepository::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

QString ReportRepository::startBound(const QDateTime& startDate)
{
    return startDate.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00");
}

QString ReportRepository::endBound(const QDateTime& endDate)
{
    return endDate.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T23:59:59.999");
}

OverallReportData ReportRepository::getOverallSalesReport(const QDateTime& startDate, const QDateTime& endDate)
{
    SqliteDatabase& d = db();
    const QString from = startBound(startDate);
    const QString to = endBound(endDate);

    OverallReportData r;
    r.startDate = startDate;
    r.endDate = endDate;

    d.read(kSaleTotals, {from, to}, [&](Cursor& c) {
        c.next();
        r.totalCount = c.integer(0);
        r.grossSales = realOrZero(c, 1);
        r.totalDiscounts = realOrZero(c, 2);
        r.netSales = realOrZero(c, 3);
        r.totalCost = realOrZero(c, 4);
        r.grossProfit = realOrZero(c, 5);
    });

    std::vector<ShareLine> lines;
    lines.reserve(size_t(r.totalCount) * 4);
    d.read(kSaleLines, {from, to}, [&](Cursor& c) {
        while (c.next()) {
            ShareLine& line = lines.emplace_back();
            line.productId = c.optInteger(0);
            line.quantity = c.integer(1);
            line.lineSubtotal = c.real(2);
            line.lineProfit = c.real(3);
            if (!c.isNull(4))
                line.category = c.sharedText(4);
        }
    });

    ProfitSharingRepository sharing(d);
    r.partnerShares = computePartnerShares(sharing.getRules(), lines, sharing.getAllPartnerProductMap());
    for (const PartnerShare& share : r.partnerShares)
        r.totalPartnerShare += share.value(QStringLiteral("total_share")).toDouble();

    // All sales of the range once, in created_at index order, then put in id order here: much
    // cheaper than having SQLite sort whole rows. The completed ones are copies that share
    // their strings.
    d.read(kRangeTransactions, {from, to}, [&](Cursor& c) {
        while (c.next())
            r.allTransactions.append(readTransaction(c));
    });
    std::sort(r.allTransactions.begin(), r.allTransactions.end(),
              [](const TransactionRow& a, const TransactionRow& b) { return a.id > b.id; });
    for (const TransactionRow& row : std::as_const(r.allTransactions))
        if (row.status == SaleStatus::kCompleted)
            r.completedTransactions.append(row);
    return r;
}

QList<ShiftReportData> ReportRepository::getShiftReportsList(const QDateTime& startDate, const QDateTime& endDate)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    std::vector<qint64> ids;
    d.read(QStringLiteral("SELECT id FROM shifts WHERE opened_at BETWEEN ? AND ? ORDER BY id DESC"),
           {startBound(startDate), endBound(endDate)}, [&](Cursor& c) {
               while (c.next())
                   ids.push_back(c.integer(0));
           });
    QList<ShiftReportData> reports;
    reports.reserve(qsizetype(ids.size()));
    for (const qint64 id : ids)
        reports.append(readShiftReport(d, id));
    return reports;
}

ShiftReportData ReportRepository::getShiftReport(qint64 shiftId)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    return readShiftReport(d, shiftId);
}

} // namespace tavrin
