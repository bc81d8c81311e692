// Thousands of random sales, edits and voids, some of them made to fail half-way: after every
// step the expected cash and the stock must agree with the completed sales, and a failed step
// must leave the database exactly as it was.
#include "support/store_fixture.h"

#include "features/sales/repositories/sale_repository.h"

#include <random>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// With so few shifts and products, many steps land on the same drawer and the same stock. The
// stock check subtracts the units sold from kStartStock, so products have to be created with
// exactly this amount.
constexpr int kSteps = 3000;
constexpr int kShifts = 3;
constexpr int kProducts = 8;
constexpr qint64 kStartStock = 1000;

class SalePropertyTest : public StoreTest {
protected:
    // The fixed seed repeats a run under one compiler and standard library; elsewhere the
    // distributions and the order in which function arguments draw may differ. Adding or removing
    // a draw changes the steps after it.
    std::mt19937 rng{20260315};

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Quarters are exact in binary, so every sum below compares exactly.
    double quarters(int lo, int hi) { return pick(lo, hi) * 0.25; }

    QString method()
    {
        // Three of the six entries are cash once upper-cased, so about half the sales move the
        // drawer. The repository and the checks have to fold case alike. The pick below must stay
        // within the array, whose last index is 5.
        static const char* methods[] = {"CASH", "CASH", "GCASH", "MAYA", "cash", "Maya"};
        return QString::fromLatin1(methods[pick(0, 5)]);
    }

    // Needs products to be filled first. A product may come up twice in one cart. Quantities stop
    // at 5, which leaves 13 free to mark the line that sets off the injected failure.
    QList<SaleItem> lines(int maxLines)
    {
        QList<SaleItem> items;
        const int n = pick(1, maxLines);
        for (int i = 0; i < n; ++i) {
            const int p = pick(0, kProducts); // kProducts: a line without a product
            const std::optional<qint64> id = p < kProducts ? std::optional<qint64>(products[p]) : std::nullopt;
            items.append(SaleItem::line(id, QStringLiteral("C%1").arg(p), QStringLiteral("P%1").arg(p),
                                        quarters(0, 200), quarters(1, 400), pick(1, 5)));
        }
        return items;
    }

    // Everything a failed step could have touched.
    QVariantList fingerprint()
    {
        // IFNULL matters in the first query: a NULL customer name would make the joined text NULL,
        // and group_concat would pass over that sale.
        QVariantList f;
        for (const char* sql : {
                 "SELECT COUNT(*), TOTAL(id), TOTAL(subtotal), TOTAL(discount_amount), TOTAL(total_amount), "
                 "TOTAL(total_cost), TOTAL(net_profit), TOTAL(amount_tendered), TOTAL(change_amount), "
                 "group_concat(status || payment_method || IFNULL(customer_name, '-'), ',') FROM sales",
                 "SELECT COUNT(*), TOTAL(id), TOTAL(sale_id), TOTAL(quantity), TOTAL(line_subtotal), "
                 "TOTAL(line_profit) FROM sale_items",
                 "SELECT group_concat(stock_quantity, ',') FROM products",
                 "SELECT group_concat(expected_cash, ',') FROM shifts"}) {
            const Row row = *db().queryOne(QString::fromLatin1(sql));
            for (const QVariant& v : row)
                f << v;
        }
        return f;
    }

    // Rebuilds expected cash and stock from the completed sales and compares them with the running
    // figures in shifts and products. A shift without cash sales or a product not sold is missing
    // from the hash, where value() gives 0, so it must still stand at its starting amount.
    void checkInvariants(int step, bool full)
    {
        // One pass over the sales and one over the lines; compared per shift and product here.
        QHash<qint64, double> cash;
        for (const Row& r : db().query("SELECT shift_id, TOTAL(total_amount) AS cash FROM sales WHERE status = "
                                       "'COMPLETED' AND UPPER(payment_method) = 'CASH' GROUP BY shift_id"))
            cash.insert(r.value("shift_id").toLongLong(), r.value("cash").toDouble());
        for (const Row& s : db().query("SELECT id, starting_cash, expected_cash FROM shifts"))
            ASSERT_EQ(s.value("expected_cash").toDouble(),
                      s.value("starting_cash").toDouble() + cash.value(s.value("id").toLongLong()))
                << "shift " << s.value("id").toLongLong() << " at step " << step;

        QHash<qint64, qint64> sold;
        for (const Row& r : db().query("SELECT si.product_id, SUM(si.quantity) AS sold FROM sale_items si "
                                       "JOIN sales s ON si.sale_id = s.id WHERE s.status = 'COMPLETED' "
                                       "AND si.product_id IS NOT NULL GROUP BY si.product_id"))
            sold.insert(r.value("product_id").toLongLong(), r.value("sold").toLongLong());
        for (const Row& p : db().query("SELECT id, stock_quantity FROM products"))
            ASSERT_EQ(p.value("stock_quantity").toLongLong(), kStartStock - sold.value(p.value("id").toLongLong()))
                << "product " << p.value("id").toLongLong() << " at step " << step;

        if (!full)
            return;
        // Every header agrees with its own lines.
        ASSERT_EQ(db().scalar("SELECT COUNT(*) FROM sales s JOIN (SELECT sale_id, TOTAL(line_subtotal) AS sub "
                              "FROM sale_items GROUP BY sale_id) l ON l.sale_id = s.id "
                              "WHERE s.subtotal <> l.sub OR s.total_amount <> MAX(0, s.subtotal - s.discount_amount)")
                      .toLongLong(),
                  0)
            << "step " << step;
        // The join above passes over a sale that has no lines, so it takes this second query to
        // find one.
        ASSERT_EQ(db().scalar("SELECT COUNT(*) FROM sales WHERE id NOT IN (SELECT sale_id FROM sale_items)").toLongLong(), 0)
            << "a sale without lines at step " << step;
    }

    // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open.
    // Undoing the statements before it is up to the repository's rollback, which is what the
    // fingerprint then tests.
    void injectFailure(const QString& when)
    {
        db().executeScript("CREATE TEMP TRIGGER injected " + when + " BEGIN SELECT RAISE(ABORT, 'injected'); END");
    }

    std::vector<qint64> shifts, products;
    std::vector<qint64> sales;
};

} // namespace

TEST_F(SalePropertyTest, ExpectedCashAndStockFollowCompletedSales)
{
    // Speed only: commits skip the disk flush; transactions and rollbacks behave the same.
    db().executeScript("PRAGMA synchronous = OFF");
    db().executeScript("PRAGMA journal_mode = MEMORY");
    for (int i = 0; i < kShifts; ++i)
        shifts.push_back(openShift(quarters(0, 8000)));
    for (int i = 0; i < kProducts; ++i)
        products.push_back(addProduct(QStringLiteral("PRD-%1").arg(1001 + i), QStringLiteral("P%1").arg(i),
                                      "General", 1, 2, kStartStock));
    SaleRepository repo;
    int failures = 0, edits = 0, voids = 0;

    for (int step = 0; step < kSteps; ++step) {
        // A step takes up to three hours, 90 minutes on average, so the 3,000 steps span about 187
        // days and the invoice numbering meets many new days.
        clock->advanceMs(qint64(pick(0, 180)) * 60000);
        // Draws 1 to 45 record a sale, 46 to 70 edit one, 71 to 88 void one, and 89 to 100 run
        // into an injected failure.
        const int op = pick(1, 100);
        // Before the first sale there is nothing to pick, so id 1 finds no row: an edit must then
        // fail, and a void does nothing.
        const qint64 anySale = sales.empty() ? 1 : sales[size_t(pick(0, int(sales.size()) - 1))];
        const auto stored = repo.getSaleById(anySale);
        QList<SaleItem> items = op > 45 && op <= 70 && chance(5) ? QList<SaleItem>{} : lines(op <= 45 ? 6 : 4);
        const bool injected = op > 88;
        // The outcome is settled before the step runs, from the stored sale and the cart. An edit
        // has to fail on a missing sale, a voided one or an empty cart.
        const bool shouldFail =
            injected || (op > 45 && op <= 70 && (!stored || stored->status != SaleStatus::kCompleted || items.isEmpty()));
        const QVariantList before = shouldFail ? fingerprint() : QVariantList();
        bool threw = false;
        try {
            if (op <= 45) {
                double subtotal = 0;
                for (const auto& it : items)
                    subtotal += it.lineSubtotal;
                // One sale in ten gets a discount from the subtotal up to 10 above it, which makes
                // the total 0. Otherwise it is at most about a quarter of the subtotal: 80.5
                // allows up to 80 quarters, or 20.
                const double discount = chance(10) ? subtotal + quarters(0, 40) : quarters(0, int(subtotal));
                const double tender = chance(50) ? subtotal + quarters(0, 400) : quarters(0, 4000);
                sales.push_back(repo.processSale(chance(30) ? std::optional<QString>(" Guest ") : std::nullopt,
                                                 items, method(), chance(20) ? std::optional<qint64>(step) : std::nullopt,
                                                 shifts[size_t(pick(0, kShifts - 1))], tender, discount));
            } else if (op <= 70) {
                repo.updateSale({}, items, method(), stored ? stored->priorityNumber : std::nullopt, anySale,
                                quarters(0, 300));
                ++edits;
            } else if (op <= 88) {
                repo.voidSale(chance(5) ? anySale + 100000 : anySale); // missing and voided sales are no-ops
                ++voids;
            } else {
                // Fail half-way: after the header and some lines and stock changes.
                items.append(SaleItem::line(products[0], "C0", "P0", 1, 2, 13));
                injectFailure("BEFORE INSERT ON sale_items WHEN NEW.quantity = 13");
                if (chance(50) && stored && stored->status == SaleStatus::kCompleted)
                    repo.updateSale({}, items, method(), {}, anySale, 0);
                else
                    repo.processSale({}, items, method(), {}, shifts[0], 0, 0);
            }
        } catch (const AppError&) {
            threw = true;
        }
        ASSERT_EQ(threw, shouldFail) << "step " << step << " op " << op;
        // The trigger has to go before the next injected step, which creates one under the same
        // name.
        if (injected)
            db().executeScript("DROP TRIGGER injected");
        if (threw) {
            ++failures;
            ASSERT_EQ(fingerprint(), before) << "failed step " << step << " left a trace";
        }
        checkInvariants(step, step % 20 == 0 || step == kSteps - 1);
        // An ASSERT inside checkInvariants returns from that method alone, so without this test
        // the loop would carry on after a failure.
        if (HasFatalFailure())
            return;
    }
    // These floors show that the run reached enough of each case. Of 3,000 steps, about 360 are
    // injected failures and 540 are voids, no-ops included. Changing the odds above may call for
    // new floors.
    EXPECT_GT(failures, 300);
    EXPECT_GT(edits, 400);
    EXPECT_GT(voids, 400);
    EXPECT_GT(db().scalar("SELECT COUNT(*) FROM sales WHERE status = 'VOIDED'").toLongLong(), 100);
}
