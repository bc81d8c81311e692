#include "report_repository.h"

#include "core/database/database_helper.h"
#include "core/database/row_reader.h"
#include "core/errors.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/sales/models/sale.h"
#include "features/shifts/models/shift.h"

#include <QHash>
#include <sqlite3.h>

#include <algorithm>
#include <map>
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

// Ordered by id, highest first, in readTransactionsNewestFirst.
const QString kRangeTransactions = QStringLiteral(
    "SELECT %1 FROM sales s JOIN shifts sh ON s.shift_id = sh.id "
    "WHERE s.created_at BETWEEN ? AND ?").arg(kTransactionColumns);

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

// A statement prepared for the length of one report call. Large lists are read straight from
// SQLite: building them through generic rows would cost more than the query itself.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail();
        const int n = sqlite3_column_count(m_stmt);
        for (int c = 0; c < n; ++c)
            m_names.append(QString::fromUtf8(sqlite3_column_name(m_stmt, c)));
        // Rows are built with their keys in map order, so every insert lands at the end.
        for (int c = 0; c < n; ++c)
            m_sorted.push_back(c);
        std::sort(m_sorted.begin(), m_sorted.end(), [&](int a, int b) { return m_names[a] < m_names[b]; });
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(std::initializer_list<QVariant> args)
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        int i = 1;
        for (const QVariant& v : args) {
            int rc;
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
                rc = sqlite3_bind_int64(m_stmt, i, v.toLongLong());
            } else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                fail();
            ++i;
        }
    }
    bool next()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    sqlite3_stmt* handle() const { return m_stmt; }

    // The current row with the value types of the connection's generic reader. Columns listed
    // in `repeated` hold few distinct texts (status, method, cashier): those share one string.
    Row row(const QList<int>& repeated = {})
    {
        std::map<QString, QVariant> values;
        for (const int c : m_sorted)
            values.emplace_hint(values.end(), m_names.at(c), repeated.contains(c) ? interned(c) : value(c));
        return Row(std::move(values));
    }
    QVariant value(int c) const
    {
        switch (sqlite3_column_type(m_stmt, c)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(m_stmt, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, c);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c)),
                                     sqlite3_column_bytes(m_stmt, c));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, c)),
                              sqlite3_column_bytes(m_stmt, c));
        default:
            return {};
        }
    }

private:
    [[noreturn]] void fail()
    {
        throw AppError(QStringLiteral("SQL error: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

public:
    // A text column as a string shared with earlier rows of the same text.
    QVariant interned(int c)
    {
        if (sqlite3_column_type(m_stmt, c) != SQLITE_TEXT)
            return value(c);
        const QByteArray bytes = QByteArray::fromRawData(
            reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c)), sqlite3_column_bytes(m_stmt, c));
        auto it = m_texts.constFind(bytes);
        if (it == m_texts.constEnd())
            it = m_texts.insert(QByteArray(bytes.constData(), bytes.size()), QString::fromUtf8(bytes));
        return it.value();
    }
    QString internedText(int c)
    {
        return interned(c).toString();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QStringList m_names;
    std::vector<int> m_sorted;
    QHash<QByteArray, QVariant> m_texts;
};

// Columns of kTransactionColumns with few distinct values: status, payment_method, cashier_name.
const QList<int> kRepeatedTransactionColumns = {4, 6, 10};

QList<TransactionRow> readTransactions(Statement& stmt)
{
    QList<TransactionRow> rows;
    while (stmt.next())
        rows.append(stmt.row(kRepeatedTransactionColumns));
    return rows;
}

// The range's sales come in date order from the created_at index; they are put in id order
// here, which is much cheaper than having SQLite sort whole rows.
QList<TransactionRow> readTransactionsNewestFirst(Statement& stmt)
{
    std::vector<std::pair<qint64, TransactionRow>> read;
    while (stmt.next())
        read.emplace_back(sqlite3_column_int64(stmt.handle(), 0), stmt.row(kRepeatedTransactionColumns));
    std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<TransactionRow> rows;
    rows.reserve(qsizetype(read.size()));
    for (auto& entry : read)
        rows.append(std::move(entry.second));
    return rows;
}

double doubleOrZero(const Row& row, const QString& key)
{
    return rowread::doubleOr(row, key, 0.0);
}

// Reads shift reports with statements kept for the whole call.
class ShiftReportReader {
public:
    explicit ShiftReportReader(SqliteDatabase& db)
        : m_shift(db.handle(), QStringLiteral("SELECT * FROM shifts WHERE id = ?")),
          m_totals(db.handle(), kShiftTotals), m_transactions(db.handle(), kShiftTransactions)
    {
    }

    ShiftReportData read(qint64 shiftId)
    {
        m_shift.bind({shiftId});
        if (!m_shift.next())
            throw AppError(ReportRepository::kShiftNotFoundError);
        const Row shift = m_shift.row();

        ShiftReportData r;
        r.id = rowread::requireInt(shift, QStringLiteral("id"));
        r.cashierName = rowread::requireText(shift, QStringLiteral("cashier_name"));
        // The column is NOT NULL, so an empty text is the empty status that reads as open.
        r.status = rowread::optText(shift, QStringLiteral("status")).value_or(QString());
        if (r.status.isEmpty())
            r.status = ShiftStatus::kOpen;
        r.openedAt = rowread::requireDateTime(shift, QStringLiteral("opened_at"));
        r.closedAt = rowread::optDateTime(shift, QStringLiteral("closed_at"));
        r.startingCash = doubleOrZero(shift, QStringLiteral("starting_cash"));
        r.expectedCash = doubleOrZero(shift, QStringLiteral("expected_cash"));
        r.actualCash = doubleOrZero(shift, QStringLiteral("actual_cash"));
        r.cashDifference = doubleOrZero(shift, QStringLiteral("cash_difference"));
        r.notes = rowread::optText(shift, QStringLiteral("notes"));

        m_totals.bind({shiftId});
        m_totals.next();
        const Row totals = m_totals.row();
        r.totalCount = rowread::intOr(totals, QStringLiteral("total_count"), 0);
        r.cashSales = doubleOrZero(totals, QStringLiteral("cash_sales"));
        r.digitalSales = doubleOrZero(totals, QStringLiteral("digital_sales"));
        r.totalSales = doubleOrZero(totals, QStringLiteral("total_sales"));
        r.totalCost = doubleOrZero(totals, QStringLiteral("total_cost"));
        r.grossProfit = doubleOrZero(totals, QStringLiteral("gross_profit"));

        m_transactions.bind({shiftId});
        r.transactions = readTransactions(m_transactions);
        return r;
    }

private:
    Statement m_shift;
    Statement m_totals;
    Statement m_transactions;
};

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

    std::vector<ShareLine> lines;
    {
        std::lock_guard lock(d.mutex());
        Statement totals(d.handle(), kSaleTotals);
        totals.bind({from, to});
        totals.next();
        const Row t = totals.row();
        r.totalCount = rowread::intOr(t, QStringLiteral("total_count"), 0);
        r.grossSales = doubleOrZero(t, QStringLiteral("gross_sales"));
        r.totalDiscounts = doubleOrZero(t, QStringLiteral("total_discounts"));
        r.netSales = doubleOrZero(t, QStringLiteral("net_sales"));
        r.totalCost = doubleOrZero(t, QStringLiteral("total_cost"));
        r.grossProfit = doubleOrZero(t, QStringLiteral("gross_profit"));

        Statement lineQuery(d.handle(), kSaleLines);
        lineQuery.bind({from, to});
        sqlite3_stmt* s = lineQuery.handle();
        lines.reserve(size_t(r.totalCount) * 4);
        while (lineQuery.next()) {
            ShareLine& line = lines.emplace_back();
            if (sqlite3_column_type(s, 0) != SQLITE_NULL)
                line.productId = sqlite3_column_int64(s, 0);
            line.quantity = sqlite3_column_int64(s, 1);
            line.lineSubtotal = sqlite3_column_double(s, 2);
            line.lineProfit = sqlite3_column_double(s, 3);
            if (sqlite3_column_type(s, 4) != SQLITE_NULL)
                line.category = lineQuery.internedText(4);
        }
    }

    ProfitSharingRepository sharing(d);
    r.partnerShares = computePartnerShares(sharing.getRules(), lines, sharing.getAllPartnerProductMap());
    for (const PartnerShare& share : r.partnerShares)
        r.totalPartnerShare += share.value(QStringLiteral("total_share")).toDouble();

    // All sales of the range once; the completed ones are the same rows (shared, not copied).
    std::lock_guard lock(d.mutex());
    Statement transactions(d.handle(), kRangeTransactions);
    transactions.bind({from, to});
    r.allTransactions = readTransactionsNewestFirst(transactions);
    const QString statusKey = QStringLiteral("status");
    for (const TransactionRow& row : std::as_const(r.allTransactions))
        if (row.value(statusKey).toString() == SaleStatus::kCompleted)
            r.completedTransactions.append(row);
    return r;
}

QList<ShiftReportData> ReportRepository::getShiftReportsList(const QDateTime& startDate, const QDateTime& endDate)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    const Rows ids = d.query(
        QStringLiteral("SELECT id FROM shifts WHERE opened_at BETWEEN ? AND ? ORDER BY id DESC"),
        {startBound(startDate), endBound(endDate)});
    ShiftReportReader reader(d);
    QList<ShiftReportData> reports;
    reports.reserve(qsizetype(ids.size()));
    for (const Row& row : ids)
        reports.append(reader.read(row.value(QStringLiteral("id")).toLongLong()));
    return reports;
}

ShiftReportData ReportRepository::getShiftReport(qint64 shiftId)
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    ShiftReportReader reader(d);
    return reader.read(shiftId);
}

} // namespace tavrin
