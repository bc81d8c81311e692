// The register's sale recording and the report queries on a busy shop's history, each measured
// against a floor run in the same rounds: a bare SQLite transaction writing the same rows, or
// bare reads of the rows the report shows. Run: build/bench/store_bench
// (--years=N generates N years of history; --without_extra_indexes measures the schema alone;
// --keep_database=PATH keeps a copy of the generated shop.)
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/services/thermal_printer_service.h"
#include "features/reports/repositories/report_repository.h"
#include "features/shifts/repositories/shift_report_repository.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/shifts/repositories/shift_repository.h"
#include "support/bench_env.h"
#include "support/paired_timer.h"
#include "support/shop_data.h"

#include <QGuiApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

using namespace tavrin;
using namespace tavrin::bench;

namespace {

SqliteDatabase& db()
{
    return DatabaseHelper::instance().database();
}

class Stmt {
public:
    explicit Stmt(const char* sql)
    {
        if (sqlite3_prepare_v2(db().handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db().handle()));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt* operator*() const { return m_stmt; }
    void done()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db().handle()));
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

void exec(const char* sql)
{
    if (sqlite3_exec(db().handle(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db().handle()));
}

// ---- recording a sale ----

int g_years = 1;

// A 5-line cash cart of best sellers, and the same sale written by a bare transaction of
// prepared statements on the same connection: the invoice lookup of the day (the same query
// through the unique index), the header, 5 lines, 5 stock updates and the expected cash.
struct SaleBench {
    SaleBench()
        : lastInvoice(SaleRepository::kLastInvoiceOfDaySql.toUtf8().constData()),
          insertSale("INSERT INTO sales (id, invoice_number, shift_id, customer_name, priority_number, subtotal, "
                     "discount_amount, total_amount, total_cost, net_profit, payment_method, amount_tendered, "
                     "change_amount, status, created_at) VALUES (NULL, ?, ?, NULL, NULL, ?, 0, ?, ?, ?, 'CASH', ?, ?, "
                     "'COMPLETED', ?)"),
          insertLine("INSERT INTO sale_items (id, sale_id, product_id, product_code, product_name, unit_capital, "
                     "unit_price, quantity, line_subtotal, line_cost, line_profit) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          lowerStock("UPDATE products SET stock_quantity = stock_quantity - ? WHERE id = ?"),
          raiseCash("UPDATE shifts SET expected_cash = expected_cash + ? WHERE id = ?"), begin("BEGIN IMMEDIATE"),
          commit("COMMIT")
    {
        Clock::install(std::make_shared<FixedClock>(QDateTime(afterHistory(0), QTime(10, 0))));
        shiftId = ShiftRepository().startShift(QStringLiteral("Bench"), QString(), 2000.0);
        std::mt19937 rng(5);
        for (int i = 0; i < 5; ++i) {
            const qint64 id = std::uniform_int_distribution<int>(1, 5000)(rng);
            const auto row = *db().queryOne(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id});
            cart << SaleItem::line(id, row.value("code").toString(), row.value("name").toString(),
                                   row.value("capital_price").toDouble(), row.value("selling_price").toDouble(),
                                   1 + i % 3);
        }
        for (const SaleItem& item : cart) {
            texts.emplace_back(item.productCode.toStdString(), item.productName.toStdString());
            subtotal += item.lineSubtotal;
            cost += item.lineCost;
        }
    }
    ~SaleBench() { Clock::install(nullptr); }

    // A day after the generated history (and after every earlier bench day).
    static QDate afterHistory(int day) { return firstDay().addDays(365 * g_years + 40 + day); }

    // The bare sale of `day`, numbered after the day's newest invoice as the store numbers it.
    void floorSale(const QDate& day)
    {
        std::lock_guard lock(db().mutex());
        const std::string prefix = "INV-" + day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-";
        const std::string upper = prefix.substr(0, prefix.size() - 1) + ".";
        sqlite3_bind_text(*lastInvoice, 1, prefix.data(), int(prefix.size()), SQLITE_STATIC);
        sqlite3_bind_text(*lastInvoice, 2, upper.data(), int(upper.size()), SQLITE_STATIC);
        long long sequence = 0;
        if (sqlite3_step(*lastInvoice) == SQLITE_ROW) {
            const char* last = reinterpret_cast<const char*>(sqlite3_column_text(*lastInvoice, 0));
            sequence = std::atoll(last + prefix.size());
        }
        sqlite3_reset(*lastInvoice);
        char invoice[40];
        std::snprintf(invoice, sizeof invoice, "%s%04lld", prefix.c_str(), sequence + 1);
        const std::string at = day.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T10:00:00.000";
        begin.done();
        sqlite3_bind_text(*insertSale, 1, invoice, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(*insertSale, 2, shiftId);
        sqlite3_bind_double(*insertSale, 3, subtotal);
        sqlite3_bind_double(*insertSale, 4, subtotal);
        sqlite3_bind_double(*insertSale, 5, cost);
        sqlite3_bind_double(*insertSale, 6, subtotal - cost);
        sqlite3_bind_double(*insertSale, 7, 5000.0);
        sqlite3_bind_double(*insertSale, 8, 5000.0 - subtotal);
        sqlite3_bind_text(*insertSale, 9, at.data(), int(at.size()), SQLITE_TRANSIENT);
        insertSale.done();
        const qint64 saleId = sqlite3_last_insert_rowid(db().handle());
        for (int i = 0; i < cart.size(); ++i) {
            const SaleItem& item = cart[i];
            const auto& [code, name] = texts[size_t(i)];
            sqlite3_bind_int64(*insertLine, 1, saleId);
            sqlite3_bind_int64(*insertLine, 2, *item.productId);
            sqlite3_bind_text(*insertLine, 3, code.data(), int(code.size()), SQLITE_STATIC);
            sqlite3_bind_text(*insertLine, 4, name.data(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_double(*insertLine, 5, item.unitCapital);
            sqlite3_bind_double(*insertLine, 6, item.unitPrice);
            sqlite3_bind_int64(*insertLine, 7, item.quantity);
            sqlite3_bind_double(*insertLine, 8, item.lineSubtotal);
            sqlite3_bind_double(*insertLine, 9, item.lineCost);
            sqlite3_bind_double(*insertLine, 10, item.lineProfit);
            insertLine.done();
            sqlite3_bind_int64(*lowerStock, 1, item.quantity);
            sqlite3_bind_int64(*lowerStock, 2, *item.productId);
            lowerStock.done();
        }
        sqlite3_bind_double(*raiseCash, 1, subtotal);
        sqlite3_bind_int64(*raiseCash, 2, shiftId);
        raiseCash.done();
        commit.done();
    }

    void sale(const QDate& day)
    {
        Clock::install(std::make_shared<FixedClock>(QDateTime(day, QTime(10, 0))));
        benchmark::DoNotOptimize(repo.processSale(std::nullopt, cart, PaymentMethod::kCash, std::nullopt, shiftId, 5000.0, 0.0));
    }

    Stmt lastInvoice, insertSale, insertLine, lowerStock, raiseCash, begin, commit;
    qint64 shiftId = 0;
    QList<SaleItem> cart;
    std::vector<std::pair<std::string, std::string>> texts;
    double subtotal = 0, cost = 0;
    SaleRepository repo;
};

std::string yearsText()
{
    return g_years == 1 ? std::string("1 year") : std::to_string(g_years) + " years";
}

// Sales during a day that already has sales: operation and floor on two days of their own.
void saleRounds(benchmark::State& state, const std::string& name, int dayOffset)
{
    SaleBench bench;
    const QDate opDay = SaleBench::afterHistory(dayOffset), floorDay = SaleBench::afterHistory(dayOffset + 1);
    pairedRun(state, name, 1.15, [&] { bench.floorSale(floorDay); }, [&] { bench.sale(opDay); });
}

void BM_ProcessSale5LineCash(benchmark::State& state)
{
    saleRounds(state, "processSale 5-line cash cart", 0);
}
BENCHMARK(BM_ProcessSale5LineCash)->UseManualTime()->Iterations(150)->Unit(benchmark::kMillisecond);

// The same with the disk flush off on both sides: what is left is the CPU cost of the sale.
void BM_ProcessSale5LineCashNoFlush(benchmark::State& state)
{
    const int synchronous = db().scalar(QStringLiteral("PRAGMA synchronous")).toInt();
    exec("PRAGMA synchronous = OFF");
    saleRounds(state, "processSale 5-line cash, no flush", 2);
    exec(("PRAGMA synchronous = " + std::to_string(synchronous)).c_str());
}
BENCHMARK(BM_ProcessSale5LineCashNoFlush)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// The first sale of a day, timed: every round both sides sell on a day that has no sale yet,
// after a history of one year (or --years).
void BM_FirstSaleOfDay(benchmark::State& state)
{
    SaleBench bench;
    int round = 0;
    // Days 10.. are fresh: each call moves to the next unused day.
    int nextDay = 10;
    pairedRun(state, "first sale of a day, " + yearsText(), 1.15,
              [&] { bench.floorSale(SaleBench::afterHistory(nextDay++)); },
              [&] { bench.sale(SaleBench::afterHistory(nextDay++)); ++round; });
    benchmark::DoNotOptimize(round);
}
BENCHMARK(BM_FirstSaleOfDay)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// ---- reports ----

// Touches a row's columns the way any reader must, without copying them anywhere.
double touchColumns(sqlite3_stmt* s, int columns)
{
    double sum = 0;
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: sum += double(sqlite3_column_int64(s, c)); break;
        case SQLITE_FLOAT: sum += sqlite3_column_double(s, c); break;
        case SQLITE_TEXT:
            sum += double(*sqlite3_column_text(s, c)) + sqlite3_column_bytes(s, c);
            break;
        default: break;
        }
    }
    return sum;
}

// COUNT, MIN and MAX of an id span.
struct Span {
    qint64 count = 0, first = 0, last = 0;
};
Span readSpan(Stmt& stmt)
{
    Span span;
    if (sqlite3_step(*stmt) == SQLITE_ROW)
        span = {sqlite3_column_int64(*stmt, 0), sqlite3_column_int64(*stmt, 1), sqlite3_column_int64(*stmt, 2)};
    sqlite3_reset(*stmt);
    return span;
}

// The rows a period report reads, by the access path it takes, with the C API and nothing
// kept: the range's span of sale ids from the created_at index, that run of sales (every column
// the report reads), each shift's cashier once, the span of their lines and that run of lines,
// and each product's category once. No report can read less than these rows.
void readReportRows(const QDate& from, const QDate& to)
{
    static Stmt* saleSpan = nullptr;
    static Stmt* sales = nullptr;
    static Stmt* cashier = nullptr;
    static Stmt* lineSpan = nullptr;
    static Stmt* lines = nullptr;
    static Stmt* category = nullptr;
    static Stmt* categories = nullptr;
    std::lock_guard lock(db().mutex());
    if (!saleSpan) {
        saleSpan = new Stmt("SELECT COUNT(*), MIN(id), MAX(id) FROM sales WHERE created_at BETWEEN ? AND ?");
        sales = new Stmt("SELECT id, invoice_number, customer_name, priority_number, status, created_at, "
                         "payment_method, total_amount, total_cost, net_profit, subtotal, discount_amount, shift_id "
                         "FROM sales WHERE id BETWEEN ? AND ?");
        cashier = new Stmt("SELECT cashier_name FROM shifts WHERE id = ?");
        lineSpan = new Stmt("SELECT COUNT(*), MIN(id), MAX(id) FROM sale_items WHERE sale_id BETWEEN ? AND ?");
        lines = new Stmt("SELECT sale_id, product_id, quantity, line_subtotal, line_profit FROM sale_items "
                         "WHERE id BETWEEN ? AND ?");
        category = new Stmt("SELECT category FROM products WHERE id = ?");
        categories = new Stmt("SELECT id, category FROM products");
    }
    const std::string a = from.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T00:00:00";
    const std::string b = to.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T23:59:59.999";
    sqlite3_bind_text(**saleSpan, 1, a.data(), int(a.size()), SQLITE_STATIC);
    sqlite3_bind_text(**saleSpan, 2, b.data(), int(b.size()), SQLITE_STATIC);
    const Span saleIds = readSpan(*saleSpan);
    if (saleIds.count == 0)
        return;
    double sum = 0;
    std::vector<qint64> shifts;
    sqlite3_bind_int64(**sales, 1, saleIds.first);
    sqlite3_bind_int64(**sales, 2, saleIds.last);
    while (sqlite3_step(**sales) == SQLITE_ROW) {
        sum += touchColumns(**sales, 13);
        const qint64 shift = sqlite3_column_int64(**sales, 12);
        if (shifts.empty() || shifts.back() != shift)
            shifts.push_back(shift);
    }
    sqlite3_reset(**sales);
    std::sort(shifts.begin(), shifts.end());
    shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
    for (const qint64 shift : shifts) {
        sqlite3_bind_int64(**cashier, 1, shift);
        if (sqlite3_step(**cashier) == SQLITE_ROW)
            sum += touchColumns(**cashier, 1);
        sqlite3_reset(**cashier);
    }
    sqlite3_bind_int64(**lineSpan, 1, saleIds.first);
    sqlite3_bind_int64(**lineSpan, 2, saleIds.last);
    const Span lineIds = readSpan(*lineSpan);
    // The distinct products, marked as met (product ids are dense).
    std::vector<bool> met;
    sqlite3_bind_int64(**lines, 1, lineIds.first);
    sqlite3_bind_int64(**lines, 2, lineIds.last);
    while (sqlite3_step(**lines) == SQLITE_ROW) {
        sum += touchColumns(**lines, 5);
        const auto product = size_t(sqlite3_column_int64(**lines, 1));
        if (product >= met.size())
            met.resize(product + 1024);
        met[product] = true;
    }
    sqlite3_reset(**lines);
    std::vector<qint64> products;
    for (size_t i = 0; i < met.size(); ++i)
        if (met[i])
            products.push_back(qint64(i));
    if (products.size() > 2048) {
        while (sqlite3_step(**categories) == SQLITE_ROW)
            sum += touchColumns(**categories, 2);
        sqlite3_reset(**categories);
    } else {
        for (const qint64 product : products) {
            sqlite3_bind_int64(**category, 1, product);
            if (sqlite3_step(**category) == SQLITE_ROW)
                sum += touchColumns(**category, 1);
            sqlite3_reset(**category);
        }
    }
    benchmark::DoNotOptimize(sum);
}

QDateTime at(const QDate& d)
{
    return QDateTime(d, QTime(12, 0));
}

void BM_OverallReportMonth(benchmark::State& state)
{
    const QDate from(2026, 6, 1), to(2026, 6, 30);
    ReportRepository reports;
    pairedRun(state, "getOverallSalesReport month", 1.5, [&] { readReportRows(from, to); },
              [&] { benchmark::DoNotOptimize(reports.getOverallSalesReport(at(from), at(to)).totalCount); });
}
BENCHMARK(BM_OverallReportMonth)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OverallReportYear(benchmark::State& state)
{
    const QDate from = firstDay(), to = firstDay().addDays(364);
    ReportRepository reports;
    pairedRun(state, "getOverallSalesReport year", 1.5, [&] { readReportRows(from, to); },
              [&] { benchmark::DoNotOptimize(reports.getOverallSalesReport(at(from), at(to)).totalCount); });
}
BENCHMARK(BM_OverallReportYear)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole history (one year, or --years): run with --years=1 and --years=4, the op's time
// grows with the rows, as its floor's does.
void BM_OverallReportWholeHistory(benchmark::State& state)
{
    const QDate from = firstDay(), to = firstDay().addDays(365 * g_years - 1);
    ReportRepository reports;
    pairedRun(state, "getOverallSalesReport whole history, " + yearsText(), 1.5, [&] { readReportRows(from, to); },
              [&] { benchmark::DoNotOptimize(reports.getOverallSalesReport(at(from), at(to)).totalCount); });
}
BENCHMARK(BM_OverallReportWholeHistory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The transaction columns of sales joined to their shift, every column read into plain values.
struct PlainSale {
    qint64 id = 0, priority = 0;
    std::string invoice, customer, status, createdAt, method, cashier;
    double total = 0, cost = 0, profit = 0;
};

void readSales(Stmt& stmt, std::vector<PlainSale>& out)
{
    sqlite3_stmt* s = *stmt;
    auto text = [s](int c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        return t ? std::string(t, size_t(sqlite3_column_bytes(s, c))) : std::string();
    };
    while (sqlite3_step(s) == SQLITE_ROW) {
        PlainSale& p = out.emplace_back();
        p.id = sqlite3_column_int64(s, 0);
        p.invoice = text(1);
        p.customer = text(2);
        p.priority = sqlite3_column_int64(s, 3);
        p.status = text(4);
        p.createdAt = text(5);
        p.method = text(6);
        p.total = sqlite3_column_double(s, 7);
        p.cost = sqlite3_column_double(s, 8);
        p.profit = sqlite3_column_double(s, 9);
        p.cashier = text(10);
    }
    sqlite3_reset(s);
}

constexpr const char* kSaleColumns =
    "SELECT s.id, s.invoice_number, s.customer_name, s.priority_number, s.status, s.created_at, s.payment_method, "
    "s.total_amount, s.total_cost, s.net_profit, sh.cashier_name FROM sales s JOIN shifts sh ON s.shift_id = sh.id ";

// The year's sales with the cashier of their shift, for the shifts opened in the range.
void readSalesWithShift(const QDate& from, const QDate& to)
{
    static Stmt* stmt = nullptr;
    std::lock_guard lock(db().mutex());
    if (!stmt)
        stmt = new Stmt((std::string(kSaleColumns) + "WHERE sh.opened_at BETWEEN ? AND ?").c_str());
    const std::string a = from.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T00:00:00";
    const std::string b = to.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T23:59:59.999";
    sqlite3_bind_text(**stmt, 1, a.data(), int(a.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(**stmt, 2, b.data(), int(b.size()), SQLITE_TRANSIENT);
    std::vector<PlainSale> sales;
    readSales(*stmt, sales);
    benchmark::DoNotOptimize(sales.data());
}

void BM_ShiftReportsListYear(benchmark::State& state)
{
    const QDate from = firstDay(), to = firstDay().addDays(364);
    ShiftReportRepository reports;
    pairedRun(state, "getShiftReportsList year", 2.0, [&] { readSalesWithShift(from, to); },
              [&] { benchmark::DoNotOptimize(reports.getShiftReportsList(at(from), at(to)).size()); });
}
BENCHMARK(BM_ShiftReportsListYear)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Closing a shift with a year of history: its report (shift row, totals, its sales) and the
// shift slip PDF, against reading its rows (the shift and its sales) with bare SQL.
void readShiftRows(qint64 shiftId)
{
    static Stmt* shift = nullptr;
    static Stmt* sales = nullptr;
    std::lock_guard lock(db().mutex());
    if (!shift) {
        shift = new Stmt("SELECT id, cashier_name, status, opened_at, closed_at, starting_cash, expected_cash, "
                         "actual_cash, cash_difference, notes FROM shifts WHERE id = ?");
        sales = new Stmt((std::string(kSaleColumns) + "WHERE s.shift_id = ? ORDER BY s.id DESC").c_str());
    }
    sqlite3_bind_int64(**shift, 1, shiftId);
    double sum = 0;
    while (sqlite3_step(**shift) == SQLITE_ROW)
        sum += sqlite3_column_double(**shift, 6) + double(sqlite3_column_bytes(**shift, 3));
    sqlite3_reset(**shift);
    sqlite3_bind_int64(**sales, 1, shiftId);
    std::vector<PlainSale> rows;
    readSales(*sales, rows);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(rows.data());
}

void BM_CloseShiftReport(benchmark::State& state)
{
    const qint64 shiftId = 180; // a busy day in the middle of the year
    ShiftReportRepository reports;
    pairedRun(state, "close shift: its report", 2.0, [&] { readShiftRows(shiftId); },
              [&] { benchmark::DoNotOptimize(reports.getShiftReport(shiftId).transactions.size()); });
}
BENCHMARK(BM_CloseShiftReport)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_CloseShiftReportAndSlip(benchmark::State& state)
{
    const qint64 shiftId = 180;
    ShiftReportRepository reports;
    pairedRun(state, "close shift: report plus slip PDF", 2.0, [&] { readShiftRows(shiftId); }, [&] {
        benchmark::DoNotOptimize(ThermalPrinterService::buildShiftReportDocument(reports.getShiftReport(shiftId)).size());
    });
}
BENCHMARK(BM_CloseShiftReportAndSlip)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    useTemporaryHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts, for the slip PDF
    bool withoutExtraIndexes = false;
    QString keepCopy;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--without_extra_indexes") == 0)
            withoutExtraIndexes = true;
        else if (std::strncmp(argv[i], "--years=", 8) == 0)
            g_years = std::max(1, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--keep_database=", 16) == 0)
            keepCopy = QString::fromLocal8Bit(argv[i] + 16);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);

    ShopShape shape;
    shape.days = 365 * g_years;
    const ShopStats& s = busyShopDatabase(shape);
    std::printf("shop: %lld products, %lld shifts, %lld sales, %lld lines, %lld rules, %lld links; "
                "generated in %.1f s\n",
                s.products, s.shifts, s.sales, s.saleLines, s.rules, s.links, s.generateSeconds);
    if (!keepCopy.isEmpty()) { // a copy of the generated shop, for looking at query plans
        QFile::remove(keepCopy);
        QFile::copy(db().path(), keepCopy);
    }
    if (withoutExtraIndexes) {
        for (const auto& [name, sql] : tavrin::DatabaseHelper::kExtraIndexes)
            exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(name)).toUtf8().constData());
        std::printf("extra indexes dropped\n");
    }
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    printRatioSummary();
    benchmark::Shutdown();
    return 0;
}
