// The register's sale recording and the report queries on a busy shop's year, each measured
// against a floor run in the same iterations: a bare SQLite transaction writing the same rows,
// or one scan reading the same sale lines. Run: build/bench/store_bench
// (--without_extra_indexes measures the schema alone; --keep_database=PATH keeps a copy of the
// generated shop.)
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "features/reports/repositories/report_repository.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/shifts/repositories/shift_repository.h"
#include "support/bench_env.h"
#include "support/paired_timer.h"
#include "support/shop_data.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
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

// ---- processSale of a 5-line cash cart ----

void BM_ProcessSale5LineCash(benchmark::State& state)
{
    // The day after the generated year, so the reports' ranges never see these sales.
    Clock::install(std::make_shared<FixedClock>(QDateTime(firstDay().addDays(400), QTime(10, 0))));
    const qint64 shiftId = ShiftRepository().startShift(QStringLiteral("Bench"), QString(), 2000.0);

    std::mt19937 rng(5);
    QList<SaleItem> cart;
    for (int i = 0; i < 5; ++i) {
        const qint64 id = std::uniform_int_distribution<int>(1, 5000)(rng);
        const auto row = *db().queryOne(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id});
        cart << SaleItem::line(id, row.value("code").toString(), row.value("name").toString(),
                               row.value("capital_price").toDouble(), row.value("selling_price").toDouble(), 1 + i % 3);
    }

    Stmt insertSale("INSERT INTO sales (id, invoice_number, shift_id, customer_name, priority_number, subtotal, "
                    "discount_amount, total_amount, total_cost, net_profit, payment_method, amount_tendered, "
                    "change_amount, status, created_at) VALUES (NULL, ?, ?, NULL, NULL, ?, 0, ?, ?, ?, 'CASH', ?, ?, "
                    "'COMPLETED', ?)");
    Stmt insertLine("INSERT INTO sale_items (id, sale_id, product_id, product_code, product_name, unit_capital, "
                    "unit_price, quantity, line_subtotal, line_cost, line_profit) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt lowerStock("UPDATE products SET stock_quantity = stock_quantity - ? WHERE id = ?");
    Stmt raiseCash("UPDATE shifts SET expected_cash = expected_cash + ? WHERE id = ?");
    Stmt begin("BEGIN IMMEDIATE");
    Stmt commit("COMMIT");
    std::vector<std::pair<std::string, std::string>> texts;
    for (const SaleItem& item : cart)
        texts.emplace_back(item.productCode.toStdString(), item.productName.toStdString());
    double subtotal = 0, cost = 0;
    for (const SaleItem& item : cart) {
        subtotal += item.lineSubtotal;
        cost += item.lineCost;
    }

    int floorCount = 0;
    auto floor = [&] {
        std::lock_guard lock(db().mutex());
        const std::string invoice = "FLOOR-" + std::to_string(++floorCount);
        const std::string at = "2027-02-05T10:00:00.000";
        begin.done();
        sqlite3_bind_text(*insertSale, 1, invoice.data(), int(invoice.size()), SQLITE_TRANSIENT);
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
            sqlite3_bind_int64(*insertLine, 1, saleId);
            sqlite3_bind_int64(*insertLine, 2, *item.productId);
            sqlite3_bind_text(*insertLine, 3, texts[size_t(i)].first.data(), int(texts[size_t(i)].first.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(*insertLine, 4, texts[size_t(i)].second.data(), int(texts[size_t(i)].second.size()),
                              SQLITE_STATIC);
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
    };

    SaleRepository repo;
    auto op = [&] { benchmark::DoNotOptimize(repo.processSale(std::nullopt, cart, PaymentMethod::kCash, std::nullopt, shiftId, 5000.0, 0.0)); };
    pairedRun(state, "processSale 5-line cash cart", 1.15, floor, op);
    Clock::install(nullptr);
}
BENCHMARK(BM_ProcessSale5LineCash)->UseManualTime()->Iterations(150)->Unit(benchmark::kMillisecond);

// ---- reports ----

// One scan reading the sale lines a period report needs (with each line's product category).
void scanLines(const QDate& from, const QDate& to)
{
    static Stmt* scan = nullptr;
    std::lock_guard lock(db().mutex());
    if (!scan)
        scan = new Stmt("SELECT si.product_id, si.quantity, si.line_subtotal, si.line_profit, p.category "
                        "FROM sale_items si JOIN sales s ON si.sale_id = s.id "
                        "LEFT JOIN products p ON si.product_id = p.id "
                        "WHERE s.created_at BETWEEN ? AND ? AND s.status = 'COMPLETED'");
    const std::string a = from.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T00:00:00";
    const std::string b = to.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T23:59:59.999";
    sqlite3_reset(**scan);
    sqlite3_bind_text(**scan, 1, a.data(), int(a.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(**scan, 2, b.data(), int(b.size()), SQLITE_TRANSIENT);
    double sum = 0;
    qint64 bytes = 0;
    while (sqlite3_step(**scan) == SQLITE_ROW) {
        sum += double(sqlite3_column_int64(**scan, 0)) + double(sqlite3_column_int64(**scan, 1)) +
               sqlite3_column_double(**scan, 2) + sqlite3_column_double(**scan, 3);
        bytes += sqlite3_column_bytes(**scan, 4);
    }
    sqlite3_reset(**scan);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(bytes);
}

QDateTime at(const QDate& d)
{
    return QDateTime(d, QTime(12, 0));
}

void BM_OverallReportMonth(benchmark::State& state)
{
    const QDate from(2026, 6, 1), to(2026, 6, 30);
    ReportRepository reports;
    pairedRun(state, "getOverallSalesReport month", 2.0, [&] { scanLines(from, to); },
              [&] { benchmark::DoNotOptimize(reports.getOverallSalesReport(at(from), at(to)).totalCount); });
}
BENCHMARK(BM_OverallReportMonth)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OverallReportYear(benchmark::State& state)
{
    const QDate from = firstDay(), to = firstDay().addDays(364);
    ReportRepository reports;
    pairedRun(state, "getOverallSalesReport year", 2.0, [&] { scanLines(from, to); },
              [&] { benchmark::DoNotOptimize(reports.getOverallSalesReport(at(from), at(to)).totalCount); });
}
BENCHMARK(BM_OverallReportYear)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ShiftReportsListYear(benchmark::State& state)
{
    const QDate from = firstDay(), to = firstDay().addDays(364);
    ReportRepository reports;
    pairedRun(state, "getShiftReportsList year", 2.0, [&] { scanLines(from, to); },
              [&] { benchmark::DoNotOptimize(reports.getShiftReportsList(at(from), at(to)).size()); });
}
BENCHMARK(BM_ShiftReportsListYear)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    useTemporaryHome();
    QCoreApplication app(argc, argv);
    bool withoutExtraIndexes = false;
    QString keepCopy;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--without_extra_indexes") == 0)
            withoutExtraIndexes = true;
        else if (std::strncmp(argv[i], "--keep_database=", 16) == 0)
            keepCopy = QString::fromLocal8Bit(argv[i] + 16);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);

    const ShopStats& s = busyShopDatabase();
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
