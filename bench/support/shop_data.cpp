/*
 * Fills an empty shop database with reproducible products, shifts, sales, partners and rules, once
 * per process. One random generator feeds every step, so the order of the draws is part of the
 * data: an added or moved draw changes what follows it. Products come first because sale lines
 * take their prices from memory, and each shift comes before its sales, which store its id. All
 * rows go in through prepared statements inside one transaction, so a failure leaves none of them
 * behind.
 */
#include "shop_data.h"

#include "core/database/database_helper.h"
#include "core/errors.h"

#include <QElapsedTimer>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace tavrin::bench {

namespace {

// A prepared statement bound by position; throws on any SQLite error.
class Insert {
public:
    Insert(sqlite3* db, const char* sql) : m_db(db)
    {
        // A failed prepare leaves the statement null, so nothing leaks even though the destructor
        // does not run after a throwing constructor.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    // Each bind moves to the next position, counted from 1 as SQLite does, so the chained calls
    // must follow the order of the question marks.
    Insert& i(qint64 v) { check(sqlite3_bind_int64(m_stmt, ++m_n, v)); return *this; }
    Insert& d(double v) { check(sqlite3_bind_double(m_stmt, ++m_n, v)); return *this; }
    Insert& t(const std::string& v)
    {
        // SQLite copies the text, because a temporary string can be gone before run(): the rules
        // below bind theirs in earlier statements.
        check(sqlite3_bind_text(m_stmt, ++m_n, v.data(), int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Insert& null() { check(sqlite3_bind_null(m_stmt, ++m_n)); return *this; }
    qint64 run()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail();
        // Makes the statement ready for the next row. Old bindings survive a reset, so each row
        // must bind every position again.
        sqlite3_reset(m_stmt);
        m_n = 0;
        // Meaningful only after an insert; the callers that run updates ignore it.
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail();
    }
    [[noreturn]] void fail() { throw AppError(QStringLiteral("bench data: %1").arg(sqlite3_errmsg(m_db))); }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_n = 0;
};

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied before the free, since SQLite allocated the message and it must go back through
        // sqlite3_free.
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw AppError(QStringLiteral("bench data: %1").arg(msg));
    }
}

std::string fmt(const char* pattern, auto... args)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

// Money in whole cents, so generated amounts look like a shop's.
double cents(std::mt19937_64& rng, int lo, int hi)
{
    // The bounds are in cents: 500 to 50000 gives 5.00 to 500.00.
    return std::uniform_int_distribution<int>(lo, hi)(rng) / 100.0;
}

// Kept in memory at index product id - 1, so a sale is priced without a query.
struct ProductRow {
    double capital;
    double price;
};

ShopStats generate(const ShopShape& shape)
{
    QElapsedTimer timer;
    timer.start();
    SqliteDatabase& database = DatabaseHelper::instance().database();
    std::lock_guard lock(database.mutex());
    sqlite3* db = database.handle();
    // Product ids are later taken to be 1, 2, 3 and so on in insertion order, which rows already
    // present would upset.
    if (database.scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toLongLong() != 0)
        throw AppError(QStringLiteral("bench data: the database is not empty"));

    std::mt19937_64 rng(20260101);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    ShopStats stats;

    // Generation only: the benchmarks run with the connection's own setting.
    const int synchronous = database.scalar(QStringLiteral("PRAGMA synchronous")).toInt();
    auto restore = [&] { exec(db, fmt("PRAGMA synchronous = %d", synchronous).c_str()); };
    // Set before BEGIN and restored after COMMIT or ROLLBACK, because SQLite does not change this
    // setting inside a transaction.
    exec(db, "PRAGMA synchronous = OFF");
    exec(db, "BEGIN IMMEDIATE");
    // Statements created inside the try are finalized by unwinding before the handler rolls back.
    try {
        const std::string stamp = "2025-12-01T08:00:00.000";
        std::vector<ProductRow> products(size_t(shape.products));
        std::vector<std::string> categories;
        for (int c = 0; c < shape.categories; ++c)
            categories.push_back(fmt("Category %02d", c + 1));
        {
            Insert ins(db, "INSERT INTO products (code, name, description, capital_price, selling_price, "
                           "stock_quantity, image_path, category, is_active, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (int p = 0; p < shape.products; ++p) {
                const double capital = cents(rng, 500, 50000);
                // A markup of 10 to 60 percent, rounded to the cent: capital 20.00 with a draw of
                // 25 gives round(20 * 135) / 100 = 27.00.
                const double price = std::round(capital * (110 + uniform(0, 50))) / 100.0;
                products[size_t(p)] = {capital, price};
                const std::string& category = categories[size_t(p % shape.categories)];
                ins.t(fmt("PRD-%06d", p + 1)).t(fmt("Item %06d %s", p + 1, category.c_str())).null()
                    .d(capital).d(price).i(100000).null().t(category).i(1).t(stamp).t(stamp).run();
            }
            stats.products = shape.products;
        }

        // A few thousand best sellers carry most lines, as in a real shop.
        const int popular = std::min(5000, shape.products);
        // The other 30 percent are drawn from all products, popular ones included. With 100,000
        // products the first 5000 thus get 70 + 30 * 0.05 = 71.5 percent of the lines.
        auto pickProduct = [&] {
            return uniform(1, 100) <= 70 ? uniform(1, popular) : uniform(1, shape.products);
        };

        Insert shift(db, "INSERT INTO shifts (cashier_name, starting_cash, expected_cash, actual_cash, "
                         "cash_difference, status, opened_at, closed_at, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Insert sale(db, "INSERT INTO sales (invoice_number, shift_id, customer_name, priority_number, subtotal, "
                        "discount_amount, total_amount, total_cost, net_profit, payment_method, amount_tendered, "
                        "change_amount, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Insert line(db, "INSERT INTO sale_items (sale_id, product_id, product_code, product_name, unit_capital, "
                        "unit_price, quantity, line_subtotal, line_cost, line_profit) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Insert stock(db, "UPDATE products SET stock_quantity = stock_quantity - ? WHERE id = ?");
        Insert cash(db, "UPDATE shifts SET expected_cash = ?, actual_cash = ? WHERE id = ?");

        const char* methods[] = {"CASH", "GCASH", "MAYA"};
        for (int day = 0; day < shape.days; ++day) {
            const QDate date = firstDay().addDays(day);
            const std::string ymd = date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
            const std::string compact = date.toString(QStringLiteral("yyyyMMdd")).toStdString();
            const double starting = 2000.0;
            // The sales need the shift's id, so the row goes in first with the starting cash as a
            // placeholder; the day's real cash is written after its last sale.
            const qint64 shiftId = shift.t(fmt("Cashier %d", day % 4 + 1)).d(starting).d(starting).d(starting)
                                       .d(0.0).t("CLOSED").t(ymd + "T07:55:00.000").t(ymd + "T20:05:00.000")
                                       .null().run();
            ++stats.shifts;
            double expected = starting;
            for (int s = 0; s < shape.salesPerDay; ++s) {
                // Spreads the sales evenly over twelve hours from 08:00. At 300 a day the step is
                // 144 s and the last sale falls at 19:57:36, before the shift closes.
                const int second = 8 * 3600 + s * (12 * 3600 / shape.salesPerDay);
                const std::string at = ymd + fmt("T%02d:%02d:%02d.000", second / 3600, second / 60 % 60, second % 60);
                struct Line { int product; int qty; };
                std::vector<Line> lines(size_t(uniform(1, 6)));
                double subtotal = 0, cost = 0;
                for (Line& l : lines) {
                    // A braced list is evaluated left to right, so the product is always drawn
                    // before the quantity and the data stays reproducible.
                    l = {pickProduct(), uniform(1, 3)};
                    subtotal += products[size_t(l.product - 1)].price * l.qty;
                    cost += products[size_t(l.product - 1)].capital * l.qty;
                }
                // One sale in ten gets 5 percent off, rounded to the cent: 240.00 gives
                // round(1200) / 100 = 12.00.
                const double discount = uniform(1, 10) == 1 ? std::round(subtotal * 5) / 100.0 : 0.0;
                const double total = std::max(0.0, subtotal - discount);
                const int m = uniform(1, 100);
                // Draws 1-60 pick the first method, 61-85 the second and 86-100 the third.
                const char* method = methods[m <= 60 ? 0 : m <= 85 ? 1 : 2];
                const bool isCash = m <= 60;
                // Cash is tendered in whole hundreds: a total of 228.00 is paid with 300.00 and
                // gives 72.00 change. Other methods pay the exact total.
                const double tendered = isCash ? std::ceil(total / 100.0) * 100.0 : total;
                const bool voided = uniform(1, 50) == 1;
                const qint64 saleId =
                    sale.t(fmt("INV-%s-%04d", compact.c_str(), s + 1)).i(shiftId).null().null().d(subtotal)
                        .d(discount).d(total).d(cost).d(total - cost).t(method).d(tendered).d(tendered - total)
                        .t(voided ? "VOIDED" : "COMPLETED").t(at).run();
                ++stats.sales;
                for (const Line& l : lines) {
                    const ProductRow& p = products[size_t(l.product - 1)];
                    // Line amounts are before the discount, so in a discounted sale the line
                    // profits add up to more than the sale's net profit.
                    line.i(saleId).i(l.product).t(fmt("PRD-%06d", l.product)).t(fmt("Item %06d", l.product))
                        .d(p.capital).d(p.price).i(l.qty).d(p.price * l.qty).d(p.capital * l.qty)
                        .d(p.price * l.qty - p.capital * l.qty).run();
                    ++stats.saleLines;
                    // A voided sale keeps its lines but takes nothing from stock, and its total
                    // stays out of the shift's cash below.
                    if (!voided)
                        stock.i(l.qty).i(l.product).run();
                }
                if (isCash && !voided)
                    expected += total;
            }
            // Both amounts get the same value, which keeps the inserted difference of 0 correct.
            cash.d(expected).d(expected).i(shiftId).run();
        }

        Insert partner(db, "INSERT INTO partners (name, contact, notes, is_active) VALUES (?, ?, ?, 1)");
        for (int p = 0; p < shape.partners; ++p)
            partner.t(fmt("Partner %02d", p + 1)).t(fmt("0917%07d", p)).null().run();
        Insert rule(db, "INSERT INTO profit_sharing_rules (partner_id, rule_scope, target_id, category_name, "
                        "calculation_type, share_value, is_active) VALUES (?, ?, ?, ?, ?, ?, 1)");
        const char* scopes[] = {"PRODUCT", "PARTNER_PRODUCTS", "CATEGORY", "GLOBAL"};
        const char* types[] = {"PERCENTAGE", "PERCENTAGE_REVENUE", "FIXED", "FIXED_OVERALL"};
        for (int r = 0; r < shape.rules; ++r) {
            const int scope = r % 4;
            // Adding r / 4 shifts the type by one after every four rules, so 16 rules in a row
            // cover all 16 pairs of scope and type. With r % 4 alone each scope would have a
            // single type.
            const int type = (r / 4 + r) % 4;
            rule.i(r % shape.partners + 1).t(scopes[scope]);
            // Both branches bind something, because a skipped position would shift every later
            // value by one.
            if (scope == 0)
                rule.i(pickProduct());
            else
                rule.null();
            if (scope == 2)
                rule.t(categories[size_t(uniform(0, shape.categories - 1))]);
            else
                rule.null();
            const double value = type == 0 ? uniform(1, 10) : type == 1 ? uniform(5, 30) / 10.0
                                 : type == 2 ? uniform(50, 500) / 100.0 : uniform(100, 1000);
            rule.t(types[type]).d(value).run();
            ++stats.rules;
        }
        // Random picks can repeat, so a pair that breaks a uniqueness constraint is skipped
        // instead of ending the generation.
        Insert link(db, "INSERT OR IGNORE INTO partner_products (partner_id, product_id) VALUES (?, ?)");
        for (int p = 0; p < shape.partners; ++p)
            for (int k = 0; k < shape.linksPerPartner; ++k) {
                link.i(p + 1).i(pickProduct()).run();
                ++stats.links;
            }
        exec(db, "COMMIT");
    } catch (...) {
        // Called directly rather than through exec(), which could throw and replace the error
        // being passed on.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        restore();
        throw;
    }
    restore();
    stats.generateSeconds = double(timer.nsecsElapsed()) / 1e9;
    return stats;
}

} // namespace

QDate firstDay()
{
    return QDate(2026, 1, 1);
}

const ShopStats& busyShopDatabase(const ShopShape& shape)
{
    static std::once_flag once;
    static ShopStats stats;
    // The first call's shape decides the data; later shapes are ignored. If generate() throws, the
    // flag stays unset and the next call tries again.
    std::call_once(once, [&] { stats = generate(shape); });
    return stats;
}

} // namespace tavrin::bench
