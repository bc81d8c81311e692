#include "shift_report_repository.h"

#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/format.h"
#include "features/shifts/models/shift.h"
#include "features/shifts/repositories/transaction_rows.h"

#include <QHash>

#include <algorithm>
#include <mutex>
#include <optional>

namespace tavrin {

namespace {

const QString kShiftColumns = QStringLiteral(
    "id, cashier_name, status, opened_at, closed_at, starting_cash, expected_cash, actual_cash, "
    "cash_difference, notes");

const QString kShiftRow = QStringLiteral("SELECT %1 FROM shifts WHERE id = ?").arg(kShiftColumns);

const QString kShiftRowsInRange = QStringLiteral(
    "SELECT %1 FROM shifts WHERE opened_at BETWEEN ? AND ? ORDER BY id DESC").arg(kShiftColumns);

const QString kShiftTransactions = QStringLiteral(
    "SELECT %1 FROM sales s JOIN shifts sh ON s.shift_id = sh.id "
    "WHERE s.shift_id = ? ORDER BY s.id DESC").arg(TransactionRows::kColumns);

// The sales of every shift opened in the range, shift by shift, highest ids first.
const QString kRangeShiftTransactions = QStringLiteral(
    "SELECT %1, s.shift_id FROM shifts sh JOIN sales s ON s.shift_id = sh.id "
    "WHERE sh.opened_at BETWEEN ? AND ? ORDER BY sh.id DESC, s.id DESC").arg(TransactionRows::kColumns);

// Where the sales of a span of shift ids lie among the sale ids (the shift index only).
const QString kShiftsSaleSpan = QStringLiteral(
    "SELECT COUNT(*), MIN(id), MAX(id) FROM sales WHERE shift_id BETWEEN ? AND ?");

// A run of sales by id with their shift, in the columns of kRangeShiftTransactions; the
// cashier (10) is the shift's, filled in by the caller.
const QString kSalesOfShiftsById = QStringLiteral(
    "SELECT s.id, s.invoice_number, s.customer_name, s.priority_number, s.status, s.created_at, "
    "s.payment_method, s.total_amount, s.total_cost, s.net_profit, NULL, s.shift_id "
    "FROM sales s WHERE s.id BETWEEN ? AND ?");

double realOrZero(const Cursor& c, int column)
{
    return c.isNull(column) ? 0.0 : c.real(column);
}

// Cash is compared upper-cased as SQL's UPPER does it (ASCII letters only), as everywhere money
// is counted, so the cash part of the report agrees with the expected cash the sale paths keep.
bool isCash(const QString& method)
{
    static constexpr char kCash[] = "CASH";
    if (method.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        char16_t ch = method[i].unicode();
        if (ch >= u'a' && ch <= u'z')
            ch = char16_t(ch - u'a' + u'A');
        if (ch != char16_t(kCash[i]))
            return false;
    }
    return true;
}

// The shift's totals from its completed transactions, summed from the lowest id up (the order
// in which SQL would sum them), so the figures are the same to the last bit.
void addShiftTotals(ShiftReportData& r)
{
    double cash = 0, digital = 0, total = 0, cost = 0, profit = 0;
    qint64 count = 0;
    for (auto it = r.transactions.crbegin(); it != r.transactions.crend(); ++it) {
        if (it->status != SaleStatus::kCompleted)
            continue;
        ++count;
        (isCash(it->paymentMethod) ? cash : digital) += it->totalAmount;
        total += it->totalAmount;
        cost += it->totalCost;
        profit += it->netProfit;
    }
    r.totalCount = count;
    r.cashSales = cash;
    r.digitalSales = digital;
    r.totalSales = total;
    r.totalCost = cost;
    r.grossProfit = profit;
}

// kShiftColumns read by position.
ShiftReportData readShiftRow(Cursor& c)
{
    ShiftReportData r;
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
    return r;
}

ShiftReportData readShiftReport(SqliteDatabase& db, qint64 shiftId)
{
    std::optional<ShiftReportData> found;
    db.read(kShiftRow, {shiftId}, [&](Cursor& c) {
        if (c.next())
            found = readShiftRow(c);
    });
    if (!found)
        throw AppError(ShiftReportRepository::kShiftNotFoundError);
    ShiftReportData& r = *found;
    db.read(kShiftTransactions, {shiftId}, [&](Cursor& c) {
        while (c.next())
            r.transactions.append(TransactionRows::read(c));
    });
    addShiftTotals(r);
    return std::move(r);
}

} // namespace

ShiftReportRepository::ShiftReportRepository() = default;
ShiftReportRepository::ShiftReportRepository(SqliteDatabase& db) : m_db(&db) {}

SqliteDatabase& ShiftReportRepository::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

QList<ShiftReportData> ShiftReportRepository::getShiftReportsList(const QDateTime& startDate, const QDateTime& endDate)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    const QString from = TransactionRows::startBound(startDate), to = TransactionRows::endBound(endDate);
    QList<ShiftReportData> reports;
    QHash<qint64, qsizetype> placeOf;
    d.read(kShiftRowsInRange, {from, to}, [&](Cursor& c) {
        while (c.next()) {
            placeOf.insert(c.integer(0), reports.size());
            reports.append(readShiftRow(c));
        }
    });
    if (reports.isEmpty())
        return reports;
    // The report a sale's row belongs to: the current one while rows stay with one shift.
    const auto shiftOf = [&](ShiftReportData* current, qint64 shiftId) -> ShiftReportData* {
        if (current && current->id == shiftId)
            return current;
        const auto it = placeOf.constFind(shiftId);
        return it == placeOf.constEnd() ? nullptr : &reports[*it];
    };
    qint64 firstShift = reports.last().id, lastShift = reports.first().id;
    const auto [count, first, last] = TransactionRows::readIdSpan(d, kShiftsSaleSpan, {firstShift, lastShift});
    if (count > 0 && TransactionRows::denseEnough(last - first + 1, count)) {
        // The shifts' sales lie together: one run of sale ids, lowest first, each put with its
        // shift, then every shift's list turned to highest id first.
        d.read(kSalesOfShiftsById, {first, last}, [&](Cursor& c) {
            ShiftReportData* current = nullptr;
            while (c.next()) {
                current = shiftOf(current, c.integer(11));
                if (current) {
                    current->transactions.append(TransactionRows::read(c));
                    current->transactions.last().cashierName = current->cashierName;
                }
            }
        });
        for (ShiftReportData& r : reports)
            std::reverse(r.transactions.begin(), r.transactions.end());
    } else if (count > 0) {
        // Every listed shift's sales in one statement rather than one per shift.
        d.read(kRangeShiftTransactions, {from, to}, [&](Cursor& c) {
            ShiftReportData* current = nullptr;
            while (c.next()) {
                current = shiftOf(current, c.integer(11));
                if (current)
                    current->transactions.append(TransactionRows::read(c));
            }
        });
    }
    for (ShiftReportData& r : reports)
        addShiftTotals(r);
    return reports;
}

ShiftReportData ShiftReportRepository::getShiftReport(qint64 shiftId)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    return readShiftReport(d, shiftId);
}

} // namespace tavrin
