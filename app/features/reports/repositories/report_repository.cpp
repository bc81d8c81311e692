#include "report_repository.h"

#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "features/staff/repositories/staff_repository.h"
#include "core/errors.h"
#include "core/format.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/sales/models/sale.h"
#include "features/shifts/models/shift.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrin {

namespace {

const QString kTransactionColumns = QStringLiteral(
    "s.id, s.invoice_number, s.customer_name, s.priority_number, s.status, s.created_at, "
    "s.payment_method, s.total_amount, s.total_cost, s.net_profit, sh.cashier_name");

// The range's sales in created_at index order with the transaction columns, then subtotal and
// discount for the totals, which are summed here in that same order. A LEFT JOIN: a sale whose
// shift row is gone still counts in the totals, though it is listed nowhere.
const QString kRangeSales = QStringLiteral(
    "SELECT %1, s.subtotal, s.discount_amount, sh.id FROM sales s LEFT JOIN shifts sh ON s.shift_id = sh.id "
    "WHERE s.created_at BETWEEN ? AND ?").arg(kTransactionColumns);

// The lines of a range's sales when those sales are scattered among the others.
const QString kRangeLines = QStringLiteral(
    "SELECT si.sale_id, si.product_id, si.quantity, si.line_subtotal, si.line_profit "
    "FROM sale_items si JOIN sales s ON si.sale_id = s.id "
    "WHERE s.created_at BETWEEN ? AND ? AND s.status = 'COMPLETED'");

// Where the lines of a span of sale ids lie (the covering index only).
const QString kLineSpan = QStringLiteral(
    "SELECT COUNT(*), MIN(id), MAX(id) FROM sale_items WHERE sale_id BETWEEN ? AND ?");

const QString kLinesById = QStringLiteral(
    "SELECT sale_id, product_id, quantity, line_subtotal, line_profit FROM sale_items WHERE id BETWEEN ? AND ?");

const QString kProductCategory = QStringLiteral("SELECT category FROM products WHERE id = ?");
const QString kAllCategories = QStringLiteral("SELECT id, category FROM products");

const QString kShiftColumns = QStringLiteral(
    "id, cashier_name, status, opened_at, closed_at, starting_cash, expected_cash, actual_cash, "
    "cash_difference, notes");

const QString kShiftRow = QStringLiteral("SELECT %1 FROM shifts WHERE id = ?").arg(kShiftColumns);

const QString kShiftRowsInRange = QStringLiteral(
    "SELECT %1 FROM shifts WHERE opened_at BETWEEN ? AND ? ORDER BY id DESC").arg(kShiftColumns);

const QString kShiftTransactions = QStringLiteral(
    "SELECT %1 FROM sales s JOIN shifts sh ON s.shift_id = sh.id "
    "WHERE s.shift_id = ? ORDER BY s.id DESC").arg(kTransactionColumns);

// The sales of every shift opened in the range, shift by shift, highest ids first.
const QString kRangeShiftTransactions = QStringLiteral(
    "SELECT %1, s.shift_id FROM shifts sh JOIN sales s ON s.shift_id = sh.id "
    "WHERE sh.opened_at BETWEEN ? AND ? ORDER BY sh.id DESC, s.id DESC").arg(kTransactionColumns);

// Where the sales of a span of shift ids lie among the sale ids (the shift index only).
const QString kShiftsSaleSpan = QStringLiteral(
    "SELECT COUNT(*), MIN(id), MAX(id) FROM sales WHERE shift_id BETWEEN ? AND ?");

// A run of sales by id with their shift, in the columns of kRangeShiftTransactions; the
// cashier (10) is the shift's, filled in by the caller.
const QString kSalesOfShiftsById = QStringLiteral(
    "SELECT s.id, s.invoice_number, s.customer_name, s.priority_number, s.status, s.created_at, "
    "s.payment_method, s.total_amount, s.total_cost, s.net_profit, NULL, s.shift_id "
    "FROM sales s WHERE s.id BETWEEN ? AND ?");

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
        throw AppError(ReportRepository::kShiftNotFoundError);
    ShiftReportData& r = *found;
    db.read(kShiftTransactions, {shiftId}, [&](Cursor& c) {
        while (c.next())
            r.transactions.append(readTransaction(c));
    });
    addShiftTotals(r);
    return std::move(r);
}

// A span of ids is read straight through when the ids wanted fill enough of it; otherwise
// through the indexes, row by row.
bool denseEnough(qint64 span, qint64 wanted)
{
    return span <= 2 * wanted + 4096;
}

// The answer of a "SELECT COUNT(*), MIN(id), MAX(id) ..." span query.
struct IdSpan {
    qint64 count = 0;
    qint64 first = 0;
    qint64 last = -1;
};

IdSpan readIdSpan(SqliteDatabase& d, const QString& sql, const QVariantList& args)
{
    IdSpan span;
    d.read(sql, args, [&](Cursor& c) {
        if (c.next() && !c.isNull(1))
            span = {c.integer(0), c.integer(1), c.integer(2)};
    });
    return span;
}

// The share lines of the given completed sales (ids in the order the period met them), in
// that order and, within a sale, in line order. Sales recorded together have their lines
// together, so the lines are read as one run of line ids, which costs far less than finding
// each sale's lines through the index.
std::vector<ShareLine> readShareLines(SqliteDatabase& d, const std::vector<qint64>& saleIds, const QString& from,
                                      const QString& to)
{
    std::vector<ShareLine> lines;
    if (saleIds.empty())
        return lines;
    const auto [minIt, maxIt] = std::minmax_element(saleIds.begin(), saleIds.end());
    const qint64 firstSale = *minIt, lastSale = *maxIt;
    qint64 lineCount = 0, firstLine = 0, lastLine = -1;
    bool dense = denseEnough(lastSale - firstSale + 1, qint64(saleIds.size()));
    if (dense) {
        const IdSpan span = readIdSpan(d, kLineSpan, {firstSale, lastSale});
        lineCount = span.count;
        firstLine = span.first;
        lastLine = span.last;
        if (lineCount == 0)
            return lines;
        dense = denseEnough(lastLine - firstLine + 1, lineCount);
    }

    std::vector<qint32> linePosition; // per line: its sale's place among saleIds
    auto readLine = [&](Cursor& c, qint32 position) {
        ShareLine& line = lines.emplace_back();
        line.productId = c.optInteger(1);
        line.quantity = c.integer(2);
        line.lineSubtotal = c.real(3);
        line.lineProfit = c.real(4);
        linePosition.push_back(position);
    };
    if (dense) {
        std::vector<qint32> position(size_t(lastSale - firstSale + 1), -1);
        for (size_t i = 0; i < saleIds.size(); ++i)
            position[size_t(saleIds[i] - firstSale)] = qint32(i);
        lines.reserve(size_t(lineCount));
        linePosition.reserve(size_t(lineCount));
        d.read(kLinesById, {firstLine, lastLine}, [&](Cursor& c) {
            while (c.next()) {
                const qint64 sale = c.integer(0);
                if (sale < firstSale || sale > lastSale)
                    continue;
                const qint32 p = position[size_t(sale - firstSale)];
                if (p >= 0)
                    readLine(c, p);
            }
        });
        // Line ids follow the order of the sales, except after an import or a changed clock.
        if (!std::is_sorted(linePosition.begin(), linePosition.end())) {
            std::vector<size_t> order(lines.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return linePosition[a] < linePosition[b]; });
            std::vector<ShareLine> sorted;
            sorted.reserve(lines.size());
            for (const size_t i : order)
                sorted.push_back(std::move(lines[i]));
            lines = std::move(sorted);
        }
    } else {
        d.read(kRangeLines, {from, to}, [&](Cursor& c) {
            while (c.next())
                readLine(c, 0);
        });
    }
    return lines;
}

// Each line's product category (none when the product is gone), looked up once per product.
void attachCategories(SqliteDatabase& d, std::vector<ShareLine>& lines)
{
    // The distinct product ids, lowest first: marked in a table over their span when it is
    // small (a year's lines name the same few thousand products hundreds of times), else sorted.
    std::vector<qint64> ids;
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    for (const ShareLine& line : lines)
        if (line.productId) {
            low = std::min(low, *line.productId);
            high = std::max(high, *line.productId);
        }
    if (low > high)
        return;
    if (high - low < 8 * qint64(lines.size()) + 65536) {
        std::vector<bool> seen(size_t(high - low + 1));
        for (const ShareLine& line : lines)
            if (line.productId)
                seen[size_t(*line.productId - low)] = true;
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i])
                ids.push_back(low + qint64(i));
    } else {
        ids.reserve(lines.size());
        for (const ShareLine& line : lines)
            if (line.productId)
                ids.push_back(*line.productId);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }

    // Product id -> place in ids: a table over the ids' span when it is small, else a search.
    const qint64 firstId = ids.front(), span = ids.back() - ids.front() + 1;
    std::vector<qint32> table;
    if (span <= 8 * qint64(ids.size()) + 65536) {
        table.assign(size_t(span), -1);
        for (size_t i = 0; i < ids.size(); ++i)
            table[size_t(ids[i] - firstId)] = qint32(i);
    }
    auto placeOf = [&](qint64 id) -> qint32 {
        if (!table.empty())
            return id < firstId || id - firstId >= span ? -1 : table[size_t(id - firstId)];
        const auto it = std::lower_bound(ids.begin(), ids.end(), id);
        return it != ids.end() && *it == id ? qint32(it - ids.begin()) : -1;
    };

    std::vector<std::optional<QString>> categories(ids.size());
    if (ids.size() > 2048) { // many products: one pass over the category index
        d.read(kAllCategories, {}, [&](Cursor& c) {
            while (c.next()) {
                const qint32 place = placeOf(c.integer(0));
                if (place >= 0 && !c.isNull(1))
                    categories[size_t(place)] = c.sharedText(1);
            }
        });
    } else {
        for (size_t i = 0; i < ids.size(); ++i)
            d.read(kProductCategory, {ids[i]}, [&](Cursor& c) {
                if (c.next() && !c.isNull(0))
                    categories[i] = c.text(0);
            });
    }
    for (ShareLine& line : lines)
        if (line.productId)
            line.category = categories[size_t(placeOf(*line.productId))];
}

// Where the sales of a created_at range lie among the ids (the created_at index only).
const QString kRangeSaleSpan = QStringLiteral(
    "SELECT COUNT(*), MIN(id), MAX(id) FROM sales WHERE created_at BETWEEN ? AND ?");

// A run of sales by id, in the columns of kRangeSales: the cashier (10) is filled in from the
// shift (13) afterwards.
const QString kSalesById = QStringLiteral(
    "SELECT s.id, s.invoice_number, s.customer_name, s.priority_number, s.status, s.created_at, "
    "s.payment_method, s.total_amount, s.total_cost, s.net_profit, NULL, s.subtotal, s.discount_amount, "
    "s.shift_id FROM sales s WHERE s.id BETWEEN ? AND ?");

const QString kShiftCashier = QStringLiteral("SELECT cashier_name FROM shifts WHERE id = ?");

// The range's sales: every one listed in r.allTransactions (highest id first) unless its shift
// row is gone; the totals of the completed ones summed in created_at order (then id), the
// order SQL would sum them in, and their ids in that order. Sales recorded on the same days
// lie together, so they are read as one run of ids and checked against the range here, which
// costs far less than finding each through the created_at index; scattered ones go through
// the index.
void readRangeSales(SqliteDatabase& d, const QString& from, const QString& to, OverallReportData& r,
                    std::vector<qint64>& completedIds)
{
    struct Sale {
        qint64 shiftId = 0;
        double subtotal = 0, discount = 0;
        bool listed = true;
    };
    QList<TransactionRow> rows;
    std::vector<Sale> sales;
    auto keep = [&](Cursor& c, TransactionRow&& row) {
        rows.append(std::move(row));
        sales.push_back(Sale{c.isNull(13) ? 0 : c.integer(13), c.real(11), c.real(12), !c.isNull(13)});
    };

    const auto [count, first, last] = readIdSpan(d, kRangeSaleSpan, {from, to});
    if (count == 0)
        return;
    const bool byId = denseEnough(last - first + 1, count);
    rows.reserve(qsizetype(count));
    sales.reserve(size_t(count));
    if (byId) {
        d.read(kSalesById, {first, last}, [&](Cursor& c) {
            while (c.next()) {
                TransactionRow row = readTransaction(c);
                if (row.createdAt.compare(from) >= 0 && row.createdAt.compare(to) <= 0)
                    keep(c, std::move(row));
            }
        });
        // The cashiers of the shifts met (a few hundred at most in a year).
        QHash<qint64, std::optional<QString>> cashiers;
        for (Sale& sale : sales) {
            auto it = cashiers.find(sale.shiftId);
            if (it == cashiers.end()) {
                std::optional<QString> name;
                bool found = false;
                d.read(kShiftCashier, {sale.shiftId}, [&](Cursor& c) {
                    if (c.next()) {
                        found = true;
                        name = c.isNull(0) ? QString() : c.text(0);
                    }
                });
                it = cashiers.insert(sale.shiftId, found ? name : std::nullopt);
            }
            sale.listed = it->has_value();
        }
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (sales[size_t(i)].listed)
                rows[i].cashierName = *cashiers.value(sales[size_t(i)].shiftId);
    } else {
        d.read(kRangeSales, {from, to}, [&](Cursor& c) {
            while (c.next())
                keep(c, readTransaction(c));
        });
    }

    // Summing order: created_at, then id.
    std::vector<qsizetype> order(size_t(rows.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    auto before = [&](qsizetype a, qsizetype b) {
        const int at = rows[a].createdAt.compare(rows[b].createdAt);
        return at != 0 ? at < 0 : rows[a].id < rows[b].id;
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);
    completedIds.reserve(order.size());
    for (const qsizetype i : order) {
        const TransactionRow& t = rows[i];
        if (t.status != SaleStatus::kCompleted)
            continue;
        const Sale& sale = sales[size_t(i)];
        completedIds.push_back(t.id);
        r.grossSales += sale.subtotal;
        r.totalDiscounts += sale.discount;
        r.netSales += t.totalAmount;
        r.totalCost += t.totalCost;
        r.grossProfit += t.netProfit;
    }

    // The list: highest id first, without the sales whose shift row is gone.
    r.allTransactions.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (sales[size_t(i)].listed)
            r.allTransactions.append(std::move(rows[i]));
    if (byId)
        std::reverse(r.allTransactions.begin(), r.allTransactions.end());
    else
        std::sort(r.allTransactions.begin(), r.allTransactions.end(),
                  [](const TransactionRow& a, const TransactionRow& b) { return a.id > b.id; });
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

    std::vector<qint64> completedIds;
    readRangeSales(d, from, to, r, completedIds);
    r.totalCount = qint64(completedIds.size());

    std::vector<ShareLine> lines = readShareLines(d, completedIds, from, to);
    attachCategories(d, lines);
    ProfitSharingRepository sharing(d);
    r.partnerShares = computePartnerShares(sharing.getRules(), lines, sharing.getAllPartnerProductMap());
    for (const PartnerShare& share : r.partnerShares)
        r.totalPartnerShare += share.value(QStringLiteral("total_share")).toDouble();

    // Mostly every sale is completed: then both lists are one, shared rather than copied.
    const bool allCompleted = std::all_of(r.allTransactions.cbegin(), r.allTransactions.cend(),
                                          [](const TransactionRow& row) { return row.status == SaleStatus::kCompleted; });
    if (allCompleted) {
        r.completedTransactions = r.allTransactions;
    } else {
        r.completedTransactions.reserve(r.allTransactions.size());
        for (const TransactionRow& row : std::as_const(r.allTransactions))
            if (row.status == SaleStatus::kCompleted)
                r.completedTransactions.append(row);
    }
    if (StaffRepository(d).isEnabled()) {
        QHash<QString, qint64> corrections;
        d.read(QStringLiteral("SELECT target, count(*) FROM audit_log WHERE action = ? GROUP BY target"),
               {AuditAction::kSaleCorrected}, [&](Cursor& c) {
                   while (c.next())
                       corrections.insert(c.text(0), c.integer(1));
               });
        r.byCashier = CashierSales::fromTransactions(r.allTransactions, corrections);
    }
    return r;
}

QList<ShiftReportData> ReportRepository::getShiftReportsList(const QDateTime& startDate, const QDateTime& endDate)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    const QString from = startBound(startDate), to = endBound(endDate);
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
    qint64 firstShift = reports.last().id, lastShift = reports.first().id;
    const auto [count, first, last] = readIdSpan(d, kShiftsSaleSpan, {firstShift, lastShift});
    if (count > 0 && denseEnough(last - first + 1, count)) {
        // The shifts' sales lie together: one run of sale ids, lowest first, each put with its
        // shift, then every shift's list turned to highest id first.
        d.read(kSalesOfShiftsById, {first, last}, [&](Cursor& c) {
            ShiftReportData* current = nullptr;
            while (c.next()) {
                const qint64 shiftId = c.integer(11);
                if (!current || current->id != shiftId) {
                    const auto it = placeOf.constFind(shiftId);
                    current = it == placeOf.constEnd() ? nullptr : &reports[*it];
                }
                if (current) {
                    current->transactions.append(readTransaction(c));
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
                const qint64 shiftId = c.integer(11);
                if (!current || current->id != shiftId) {
                    const auto it = placeOf.constFind(shiftId);
                    current = it == placeOf.constEnd() ? nullptr : &reports[*it];
                }
                if (current)
                    current->transactions.append(readTransaction(c));
            }
        });
    }
    for (ShiftReportData& r : reports)
        addShiftTotals(r);
    return reports;
}

ShiftReportData ReportRepository::getShiftReport(qint64 shiftId)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    return readShiftReport(d, shiftId);
}

} // namespace tavrin
