#include "report_repository.h"

#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "features/staff/repositories/staff_repository.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/prefault.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/sales/models/sale.h"
#include "features/shifts/models/transaction_list.h"
#include "features/shifts/repositories/transaction_rows.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrin {

namespace {

// The range's sales in created_at index order with the transaction columns, then subtotal and
// discount for the totals, which are summed here in that same order. A LEFT JOIN: a sale whose
// shift row is gone still counts in the totals, though it is listed nowhere.
const QString kRangeSales = QStringLiteral(
    "SELECT %1, s.subtotal, s.discount_amount, sh.id FROM sales s LEFT JOIN shifts sh ON s.shift_id = sh.id "
    "WHERE s.created_at BETWEEN ? AND ?").arg(TransactionRows::kColumns);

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
const QString kProductIdRange = QStringLiteral("SELECT MIN(id), MAX(id) FROM products");

// One sale line as the shares need it, without its category: 32 bytes, as a long history
// has millions of lines.
struct LineValues {
    static constexpr qint64 kNoProduct = std::numeric_limits<qint64>::min();
    qint64 productId = kNoProduct;
    qint64 quantity = 0;
    double lineSubtotal = 0.0;
    double lineProfit = 0.0;

    static LineValues read(Cursor& c)
    {
        LineValues line;
        if (!c.isNull(1))
            line.productId = c.integer(1);
        line.quantity = c.integer(2);
        line.lineSubtotal = c.real(3);
        line.lineProfit = c.real(4);
        return line;
    }
};

// The category of every product, by id: one pass over the category index, cheaper than a
// lookup per product once a period's lines name thousands of them.
class CategoryTable {
public:
    // A slot per id over the products' span when it is at most `maxSlots` (ids are dense in
    // practice), else a sorted search.
    CategoryTable(SqliteDatabase& d, qint64 maxSlots)
    {
        qint64 low = 0, high = -1;
        d.read(kProductIdRange, {}, [&](Cursor& c) {
            if (c.next() && !c.isNull(0)) {
                low = c.integer(0);
                high = c.integer(1);
            }
        });
        if (high < low)
            return;
        const bool dense = high - low < maxSlots;
        if (dense) {
            m_first = low;
            m_slot.assign(size_t(high - low + 1), -1);
        }
        std::vector<std::pair<qint64, std::optional<QString>>> sparse;
        d.read(kAllCategories, {}, [&](Cursor& c) {
            while (c.next()) {
                const qint64 id = c.integer(0);
                std::optional<QString> category = c.isNull(1) ? std::nullopt : std::optional<QString>(c.sharedText(1));
                if (!dense) {
                    sparse.emplace_back(id, std::move(category));
                } else if (id >= m_first && id - m_first < qint64(m_slot.size())) {
                    m_slot[size_t(id - m_first)] = qint32(m_categories.size());
                    m_categories.push_back(std::move(category));
                }
            }
        });
        if (dense)
            return;
        std::sort(sparse.begin(), sparse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        m_ids.reserve(sparse.size());
        m_categories.reserve(sparse.size());
        for (auto& [id, category] : sparse) {
            m_ids.push_back(id);
            m_categories.push_back(std::move(category));
        }
    }

    // None for a line without a product, a product that is gone, or one without a category.
    const std::optional<QString>& of(qint64 productId) const
    {
        if (productId == LineValues::kNoProduct)
            return m_none;
        if (!m_slot.empty()) {
            if (productId < m_first || productId - m_first >= qint64(m_slot.size()))
                return m_none;
            const qint32 slot = m_slot[size_t(productId - m_first)];
            return slot < 0 ? m_none : m_categories[size_t(slot)];
        }
        const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), productId);
        return it != m_ids.end() && *it == productId ? m_categories[size_t(it - m_ids.begin())] : m_none;
    }

private:
    qint64 m_first = 0;
    std::vector<qint32> m_slot;  // id - m_first -> place in m_categories, when dense
    std::vector<qint64> m_ids;   // ascending, when not dense
    std::vector<std::optional<QString>> m_categories;
    std::optional<QString> m_none;
};

void addLine(PartnerShareTally& tally, const LineValues& line, const std::optional<QString>& category)
{
    const std::optional<qint64> product =
        line.productId == LineValues::kNoProduct ? std::nullopt : std::optional<qint64>(line.productId);
    tally.add(product, category, line.quantity, line.lineSubtotal, line.lineProfit);
}

// Where the lines of the given completed sales (ids in the order the period met them) lie.
// Sales recorded together have their lines together, so the lines are read as one run of line
// ids, which costs far less than finding each sale's lines through the index.
struct LineRun {
    bool dense = false; // the run holds few lines of other sales
    qint64 firstSale = 0, lastSale = -1;
    qint64 count = 0, firstLine = 0, lastLine = -1;
    std::vector<qint32> position; // sale id - firstSale -> its place among the sale ids, or -1

    LineRun(SqliteDatabase& d, const std::vector<qint64>& saleIds)
    {
        if (saleIds.empty())
            return;
        const auto [minIt, maxIt] = std::minmax_element(saleIds.begin(), saleIds.end());
        firstSale = *minIt;
        lastSale = *maxIt;
        dense = TransactionRows::denseEnough(lastSale - firstSale + 1, qint64(saleIds.size()));
        if (!dense)
            return;
        const TransactionRows::IdSpan span = TransactionRows::readIdSpan(d, kLineSpan, {firstSale, lastSale});
        count = span.count;
        firstLine = span.first;
        lastLine = span.last;
        if (count == 0) // dense and empty: nothing to read
            return;
        dense = TransactionRows::denseEnough(lastLine - firstLine + 1, count);
        if (!dense)
            return;
        position.assign(size_t(lastSale - firstSale + 1), -1);
        for (size_t i = 0; i < saleIds.size(); ++i)
            position[size_t(saleIds[i] - firstSale)] = qint32(i);
    }

    // Each line of a listed sale with its sale's place, in line id order; `fn` returns false to stop.
    template <class Fn>
    void read(SqliteDatabase& d, Fn&& fn) const
    {
        d.read(kLinesById, {firstLine, lastLine}, [&](Cursor& c) {
            while (c.next()) {
                const qint64 sale = c.integer(0);
                if (sale < firstSale || sale > lastSale)
                    continue;
                const qint32 p = position[size_t(sale - firstSale)];
                if (p >= 0 && !fn(c, p))
                    return;
            }
        });
    }
};

// The lines added to the tally as they are read, when they come in the sales' order (line ids
// follow it, except after an import, a correction or a changed clock). False, with the tally
// part-filled, when they do not: the caller starts again on the held path.
bool streamShareLines(SqliteDatabase& d, const LineRun& run, PartnerShareTally& tally)
{
    const CategoryTable categories(d, 8 * run.count + 65536);
    bool inOrder = true;
    qint32 last = -1;
    run.read(d, [&](Cursor& c, qint32 place) {
        if (place < last)
            return inOrder = false;
        last = place;
        const LineValues line = LineValues::read(c);
        addLine(tally, line, categories.of(line.productId));
        return true;
    });
    return inOrder;
}

// The lines of the given completed sales in that order and, within a sale, in line order.
std::vector<LineValues> readShareLines(SqliteDatabase& d, const LineRun& run, const QString& from, const QString& to)
{
    std::vector<LineValues> lines;
    if (run.lastSale < run.firstSale || (run.dense && run.count == 0))
        return lines;
    if (!run.dense) {
        d.read(kRangeLines, {from, to}, [&](Cursor& c) {
            while (c.next())
                lines.push_back(LineValues::read(c));
        });
        return lines;
    }

    std::vector<qint32> linePosition; // per line: its sale's place among the sale ids
    lines.reserve(size_t(run.count));
    linePosition.reserve(size_t(run.count));
    prefaultForWrite(lines.data(), lines.capacity() * sizeof(LineValues));
    run.read(d, [&](Cursor& c, qint32 place) {
        lines.push_back(LineValues::read(c));
        linePosition.push_back(place);
        return true;
    });
    if (!std::is_sorted(linePosition.begin(), linePosition.end())) {
        std::vector<size_t> order(lines.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return linePosition[a] < linePosition[b]; });
        std::vector<LineValues> sorted;
        sorted.reserve(lines.size());
        for (const size_t i : order)
            sorted.push_back(lines[i]);
        lines = std::move(sorted);
    }
    return lines;
}

// The category of each product the lines name (none when the product is gone), looked up once
// per product, then every line added to the tally in order.
void tallyLines(SqliteDatabase& d, const std::vector<LineValues>& lines, PartnerShareTally& tally)
{
    // The distinct product ids, lowest first: marked in a table over their span when it is
    // small (a year's lines name the same few thousand products hundreds of times), else sorted.
    std::vector<qint64> ids;
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    for (const LineValues& line : lines)
        if (line.productId != LineValues::kNoProduct) {
            low = std::min(low, line.productId);
            high = std::max(high, line.productId);
        }
    if (low <= high) {
        if (high - low < 8 * qint64(lines.size()) + 65536) {
            std::vector<bool> seen(size_t(high - low + 1));
            for (const LineValues& line : lines)
                if (line.productId != LineValues::kNoProduct)
                    seen[size_t(line.productId - low)] = true;
            for (size_t i = 0; i < seen.size(); ++i)
                if (seen[i])
                    ids.push_back(low + qint64(i));
        } else {
            ids.reserve(lines.size());
            for (const LineValues& line : lines)
                if (line.productId != LineValues::kNoProduct)
                    ids.push_back(line.productId);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        }
    }

    // Product id -> place in ids: a table over the ids' span when it is small, else a search.
    const qint64 firstId = ids.empty() ? 0 : ids.front();
    const qint64 span = ids.empty() ? 0 : ids.back() - ids.front() + 1;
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

    const std::optional<QString> none;
    for (const LineValues& line : lines) {
        if (line.productId == LineValues::kNoProduct)
            tally.add(std::nullopt, none, line.quantity, line.lineSubtotal, line.lineProfit);
        else
            tally.add(line.productId, categories[size_t(placeOf(line.productId))], line.quantity, line.lineSubtotal,
                      line.lineProfit);
    }
}

// What each partner is owed for the lines of the completed sales, summed in the sales' order.
// Below `streamedFrom` lines they are held and each product's category looked up once; from it
// on, every category is read first and the lines go straight into the tally.
QList<PartnerShare> partnerSharesOf(SqliteDatabase& d, const std::vector<qint64>& completedIds, const QString& from,
                                    const QString& to, qint64 streamedFrom)
{
    ProfitSharingRepository sharing(d);
    const QList<ProfitSharingRule> rules = sharing.getRules();
    const PartnerProductMap links = sharing.getAllPartnerProductMap();
    std::optional<PartnerShareTally> tally;
    tally.emplace(rules, links);
    if (!tally->hasPartners()) // without a partner no line can earn a share: the lines go unread
        return tally->result();
    const LineRun run(d, completedIds);
    if (run.dense && run.count >= streamedFrom) {
        if (streamShareLines(d, run, *tally))
            return tally->result();
        tally.emplace(rules, links); // out of order: start again on the held lines
    }
    tallyLines(d, readShareLines(d, run, from, to), *tally);
    return tally->result();
}

// Where the sales of a created_at range lie among the ids (the created_at index only).
const QString kRangeSaleSpan = QStringLiteral(
    "SELECT COUNT(*), MIN(id), MAX(id) FROM sales WHERE created_at BETWEEN ? AND ?");

// A run of sales by id, highest first (the list's order), in the columns of kRangeSales: the
// cashier (10) is filled in from the shift (13) afterwards.
const QString kSalesById = QStringLiteral(
    "SELECT s.id, s.invoice_number, s.customer_name, s.priority_number, s.status, s.created_at, "
    "s.payment_method, s.total_amount, s.total_cost, s.net_profit, NULL, s.subtotal, s.discount_amount, "
    "s.shift_id FROM sales s WHERE s.id BETWEEN ? AND ? ORDER BY s.id DESC");

const QString kShiftCashier = QStringLiteral("SELECT cashier_name FROM shifts WHERE id = ?");

// The range's sales: every one listed in r.allTransactions (highest id first) unless its shift
// row is gone; the totals of the completed ones summed in created_at order (then id), the
// order SQL would sum them in, and their ids in that order. Sales recorded on the same days
// lie together, so they are read as one run of ids and checked against the range here, which
// costs far less than finding each through the created_at index; scattered ones go through
// the index. The rows are read straight into the list, as a long history holds hundreds of
// thousands.
void readRangeSales(SqliteDatabase& d, const QString& from, const QString& to, OverallReportData& r,
                    std::vector<qint64>& completedIds)
{
    struct Sale {
        qint64 shiftId = 0;
        double subtotal = 0, discount = 0;
        bool listed = true;
    };
    TransactionList& rows = r.allTransactions;
    std::vector<Sale> sales;
    auto keep = [&](Cursor& c, std::optional<std::string_view> createdAt, bool readCashier) {
        rows.appendFrom(c, createdAt, readCashier);
        const bool hasShift = !c.isNull(13);
        sales.push_back(Sale{hasShift ? c.integer(13) : 0, c.real(11), c.real(12), hasShift});
    };

    const auto [count, first, last] = TransactionRows::readIdSpan(d, kRangeSaleSpan, {from, to});
    if (count == 0)
        return;
    const bool byId = TransactionRows::denseEnough(last - first + 1, count);
    rows.reserve(qsizetype(count));
    sales.reserve(size_t(count));
    prefaultForWrite(sales.data(), sales.capacity() * sizeof(Sale));
    if (byId) {
        // created_at compares as SQL compares text, byte by byte; the cashier comes from the shift.
        const QByteArray fromBytes = from.toUtf8(), toBytes = to.toUtf8();
        const std::string_view low(fromBytes.constData(), size_t(fromBytes.size()));
        const std::string_view high(toBytes.constData(), size_t(toBytes.size()));
        d.read(kSalesById, {first, last}, [&](Cursor& c) {
            while (c.next()) {
                const std::string_view at = c.bytes(5);
                if (at >= low && at <= high)
                    keep(c, at, false);
            }
        });
        // The cashier of each shift met (a few hundred at most in a year), kept once in the list.
        QHash<qint64, std::optional<quint32>> cashiers;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            Sale& sale = sales[size_t(i)];
            auto it = cashiers.find(sale.shiftId);
            if (it == cashiers.end()) {
                std::optional<quint32> name;
                d.read(kShiftCashier, {sale.shiftId}, [&](Cursor& c) {
                    if (c.next())
                        name = rows.intern(c.isNull(0) ? QString() : c.text(0));
                });
                it = cashiers.insert(sale.shiftId, name);
            }
            sale.listed = it->has_value();
            if (sale.listed)
                rows.setCashier(i, **it);
        }
    } else {
        d.read(kRangeSales, {from, to}, [&](Cursor& c) {
            while (c.next())
                keep(c, std::nullopt, true);
        });
    }

    // Summing order: created_at, then id. The run by id came highest first.
    const size_t n = size_t(rows.size());
    std::vector<qsizetype> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = qsizetype(byId ? n - 1 - i : i);
    auto before = [&](qsizetype a, qsizetype b) {
        const int at = rows.createdAtBytes(a).compare(rows.createdAtBytes(b));
        return at != 0 ? at < 0 : rows.id(a) < rows.id(b);
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);
    completedIds.reserve(n);
    for (const qsizetype i : order) {
        if (!rows.isCompleted(i))
            continue;
        const Sale& sale = sales[size_t(i)];
        completedIds.push_back(rows.id(i));
        r.grossSales += sale.subtotal;
        r.totalDiscounts += sale.discount;
        r.netSales += rows.totalAmount(i);
        r.totalCost += rows.totalCost(i);
        r.grossProfit += rows.netProfit(i);
    }

    // The list: highest id first, without the sales whose shift row is gone.
    if (std::any_of(sales.begin(), sales.end(), [](const Sale& sale) { return !sale.listed; })) {
        std::vector<bool> listed(n);
        for (size_t i = 0; i < n; ++i)
            listed[i] = sales[i].listed;
        rows.keepOnly(listed);
    }
    if (!byId)
        rows.sortByIdDescending();
}

} // namespace

ReportRepository::ReportRepository() = default;
ReportRepository::ReportRepository(SqliteDatabase& db) : m_db(&db) {}

SqliteDatabase& ReportRepository::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

OverallReportData ReportRepository::getOverallSalesReport(const QDateTime& startDate, const QDateTime& endDate)
{
    SqliteDatabase& d = db();
    const QString from = TransactionRows::startBound(startDate);
    const QString to = TransactionRows::endBound(endDate);

    OverallReportData r;
    r.startDate = startDate;
    r.endDate = endDate;

    std::vector<qint64> completedIds;
    readRangeSales(d, from, to, r, completedIds);
    r.totalCount = qint64(completedIds.size());

    r.partnerShares = partnerSharesOf(d, completedIds, from, to, m_streamedLinesFrom);
    for (const PartnerShare& share : r.partnerShares)
        r.totalPartnerShare += share.value(QStringLiteral("total_share")).toDouble();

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

} // namespace tavrin
