// The activity log's cost where it is paid: a sale correction with its log row against the same
// correction without one, and the start-up chain check over 100,000 rows against reading and
// hashing those rows with nothing else. Run: build/bench/audit_bench
#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "features/products/repositories/product_repository.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/shifts/repositories/shift_repository.h"
#include "support/bench_env.h"
#include "support/paired_timer.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

using namespace tavrin;
using namespace tavrin::bench;

namespace {

constexpr int kLogRows = 100'000;

SqliteDatabase& db()
{
    return DatabaseHelper::instance().database();
}

// Two 5-line cash sales on an open shift: one corrected by the repository (with its log row),
// the other by the same statements through the same connection without the row. Each round
// moves every line's quantity between 1 and 2, so both keep changing stock and cash.
struct CorrectionBench {
    // Both sales use the same five products, the same shift and the same cart, so the two sides
    // differ only in the path that corrects them.
    CorrectionBench()
    {
        // Each instance gets its own codes, B1-0 to B1-4 and then B2-0 to B2-4, because the
        // benchmarks share one database.
        static int instances = 0;
        prefix = QStringLiteral("B%1-").arg(++instances);
        shiftId = ShiftRepository().startShift(QStringLiteral("Ana"), QString(), 1000.0);
        ProductRepository products;
        for (int i = 0; i < 5; ++i) {
            Product p;
            p.code = prefix + QString::number(i);
            p.name = QStringLiteral("Bench product %1").arg(i);
            p.capitalPrice = 10 + i;
            p.sellingPrice = 15 + i;
            p.stockQuantity = 1'000'000;
            ids.append(products.insertProduct(p));
        }
        // At quantity 1 the unit prices 15 to 19 add up to 85, at quantity 2 to 170, so the 1000
        // paid covers the cart in each round.
        opSale = repo.processSale(std::nullopt, cart(1), QStringLiteral("CASH"), std::nullopt, shiftId, 1000, 0);
        floorSale = repo.processSale(std::nullopt, cart(1), QStringLiteral("CASH"), std::nullopt, shiftId, 1000, 0);
    }

    QList<SaleItem> cart(qint64 qty) const
    {
        QList<SaleItem> items;
        for (int i = 0; i < ids.size(); ++i)
            items.append(SaleItem::line(ids.at(i), prefix + QString::number(i), QStringLiteral("Bench product %1").arg(i),
                                        10 + i, 15 + i, qty));
        return items;
    }

    // The counter is raised first, so the first correction asks for 1 + 1 % 2 = 2 and the next for
    // 1 + 2 % 2 = 1. The sale starts at quantity 1, so no round rewrites it with the quantity it
    // already has.
    void correct() { repo.updateSale(std::nullopt, cart(1 + (++opRound % 2)), QStringLiteral("CASH"), std::nullopt, opSale, 0); }

    // The correction's own statements, as the repository runs them, less the log row.
    void correctWithoutLog()
    {
        // A separate counter keeps this side on the same 2, 1, 2, 1 sequence however the caller
        // interleaves the two.
        const QList<SaleItem> items = cart(1 + (++floorRound % 2));
        SqliteDatabase& d = db();
        d.transaction([&] {
            // The old total has to be read before the sale is rewritten, as the cash change
            // further down is computed from it.
            const auto stored = d.queryOne(
                QStringLiteral("SELECT status, payment_method, total_amount, amount_tendered, shift_id, invoice_number, "
                               "customer_name, subtotal, discount_amount FROM sales WHERE id = ?"),
                {floorSale});
            // The old lines give back their stock before they are deleted; the new ones then take
            // theirs. Going from 1 to 2 adds 1 and subtracts 2, a net of one less per product.
            const Rows before = d.query(QStringLiteral("SELECT * FROM sale_items WHERE sale_id = ?"), {floorSale});
            for (const Row& line : before)
                d.execute(QStringLiteral("UPDATE products SET stock_quantity = stock_quantity + ? WHERE id = ?"),
                          {line.value(QStringLiteral("quantity")), line.value(QStringLiteral("product_id"))});
            d.execute(QStringLiteral("DELETE FROM sale_items WHERE sale_id = ?"), {floorSale});
            double subtotal = 0, cost = 0;
            for (const SaleItem& item : items) {
                d.execute(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, product_code, product_name, "
                                         "unit_capital, unit_price, quantity, line_subtotal, line_cost, line_profit) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {floorSale, *item.productId, item.productCode, item.productName, item.unitCapital,
                           item.unitPrice, item.quantity, item.lineSubtotal, item.lineCost, item.lineProfit});
                d.execute(QStringLiteral("UPDATE products SET stock_quantity = stock_quantity - ? WHERE id = ?"),
                          {item.quantity, *item.productId});
                subtotal += item.lineSubtotal;
                cost += item.lineCost;
            }
            // Only the difference goes into the expected cash: a sale corrected from 85 to 170
            // adds 85, and the next round, back at 85, adds -85.
            d.execute(QStringLiteral("UPDATE shifts SET expected_cash = expected_cash + ? WHERE id = ?"),
                      {subtotal - stored->value(QStringLiteral("total_amount")).toDouble(), shiftId});
            d.execute(QStringLiteral("UPDATE sales SET customer_name = ?, priority_number = ?, subtotal = ?, "
                                     "discount_amount = ?, total_amount = ?, total_cost = ?, net_profit = ?, "
                                     "payment_method = ?, amount_tendered = ?, change_amount = ? WHERE id = ?"),
                      {QVariant(), QVariant(), subtotal, 0.0, subtotal, cost, subtotal - cost, QStringLiteral("CASH"),
                       std::max(subtotal, 1000.0), std::max(subtotal, 1000.0) - subtotal, floorSale});
        });
    }

    SaleRepository repo;
    QString prefix;
    QList<qint64> ids;
    qint64 shiftId = 0, opSale = 0, floorSale = 0;
    int opRound = 0, floorRound = 0;
};

void exec(const char* sql)
{
    // Uses the raw handle and turns a failure into an exception, so a statement that SQLite
    // rejects stops the run instead of skewing it.
    if (sqlite3_exec(db().handle(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db().handle()));
}

// Pages each side writes per round (SQLite's own count): the row's physical cost is the pages it
// adds to a commit, which no code of ours can make fewer.
double pagesPerRound(const std::function<void()>& round)
{
    constexpr int kRounds = 50;
    int current = 0, highwater = 0;
    // The last argument resets the counter, which drops all writes made before the first round;
    // the second call reads it without a reset. A count of 300 after 50 rounds gives 6.0 pages per
    // round. The counter belongs to the connection, so a round must do its writes through db().
    sqlite3_db_status(db().handle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highwater, 1);
    for (int i = 0; i < kRounds; ++i)
        round();
    sqlite3_db_status(db().handle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highwater, 0);
    return double(current) / kRounds;
}

void BM_Correction(benchmark::State& state)
{
    CorrectionBench bench;
    // The pages are counted before the timed run. Fifty rounds are an even number, so both sales
    // are back at quantity 1 when the timing starts.
    const double floorPages = pagesPerRound([&] { bench.correctWithoutLog(); });
    const double opPages = pagesPerRound([&] { bench.correct(); });
    std::printf("pages written per correction: %.1f without the row, %.1f with it\n", floorPages, opPages);
    pairedRun(state, "correction with its log row", 1.1, [&] { bench.correctWithoutLog(); }, [&] { bench.correct(); });
}
// With manual time the library reports what the body sets on the state, not the length of the
// whole iteration, which holds both sides.
BENCHMARK(BM_Correction)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Without the disk flush on both sides: the CPU cost of the row alone.
void BM_CorrectionNoFlush(benchmark::State& state)
{
    exec("PRAGMA synchronous = OFF");
    CorrectionBench bench;
    pairedRun(state, "correction with its log row, no flush", 1.1, [&] { bench.correctWithoutLog(); },
              [&] { bench.correct(); });
    // The connection is shared, so without this line the benchmarks that follow would run without
    // flushes too.
    exec("PRAGMA synchronous = FULL");
}
BENCHMARK(BM_CorrectionNoFlush)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// Reading every row's columns with the C API and hashing each row's bytes once with the same
// SHA-256 the log uses: no check can do less than read and hash every row.
std::size_t readAndHash()
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db().handle(),
                       "SELECT id, created_at, device, person, approved_by, action, target, details, prev_hash, hash "
                       "FROM audit_log ORDER BY id",
                       -1, &stmt, nullptr);
    std::size_t n = 0;
    QByteArray content;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        content.clear();
        // The first nine columns are hashed, prev_hash included; the tenth, hash, is selected but
        // stays out.
        for (int c = 0; c < 9; ++c) {
            content.append(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c));
            // The separator keeps neighbouring columns apart: ab, c and a, bc would otherwise give
            // the same bytes. A NULL column adds the separator alone.
            content.append('\x1f');
        }
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(content.constData()),
                           static_cast<unsigned long long>(content.size()));
        benchmark::DoNotOptimize(digest);
        ++n;
    }
    sqlite3_finalize(stmt);
    return n;
}

void BM_ChainCheck(benchmark::State& state)
{
    // The table may hold more than kLogRows rows, since earlier corrections add their own. The
    // result is checked so that a short or broken log cannot pass for a quick check.
    pairedRun(state, "chain check, 100,000 rows", 2.0, [] { benchmark::DoNotOptimize(readAndHash()); },
              [] {
                  const AuditVerifyResult r = AuditLog::verify(db());
                  if (!r.ok || r.rows < kLogRows)
                      throw std::runtime_error("the generated chain did not verify");
              });
}
BENCHMARK(BM_ChainCheck)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void fillLog()
{
    const double seconds = secondsOf([] {
        SqliteDatabase& d = db();
        const AuditActor::Scope as({QStringLiteral("Ana"), QStringLiteral("Ben")});
        // In one transaction, as a commit for each row would flush to disk 100,000 times.
        d.transaction([&] {
            // Counting first makes this a top-up: with 3 rows present it adds 99,997. The targets
            // repeat every 5,000 rows, from PRD-1000 to PRD-5999.
            for (int i = d.scalar(QStringLiteral("SELECT count(*) FROM audit_log")).toInt(); i < kLogRows; ++i)
                AuditLog::append(d, AuditAction::kProductEdited, QStringLiteral("PRD-%1").arg(1000 + i % 5000),
                                 {{QStringLiteral("before"), QJsonObject{{QStringLiteral("selling_price"), 10 + i % 7},
                                                                          {QStringLiteral("stock_quantity"), i % 300}}},
                                  {QStringLiteral("after"), QJsonObject{{QStringLiteral("selling_price"), 11 + i % 7},
                                                                         {QStringLiteral("stock_quantity"), i % 290}}}});
        });
    });
    std::printf("activity log: %d rows written in %.1f s\n", kLogRows, seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the first use of DatabaseHelper, which fillLog makes through db().
    useTemporaryHome();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // With a fixed clock, code that asks Clock for the time gets the same moment in each run.
    Clock::install(std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(10, 0))));
    fillLog();
    benchmark::RunSpecifiedBenchmarks();
    const bool met = printRatioSummary();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
