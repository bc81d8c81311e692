/*
 * Exercises the sale repository on one shift and two products, checking that a sale, an edit or a
 * void moves the sale row, its lines, the product stock and the shift's expected cash together. A
 * standard sale of 135 is the starting point of several tests: it takes expected cash from 1000 to
 * 1135 and both stocks from 10 to 9. Failures are forced by a temporary trigger that aborts a
 * chosen statement, after which the tables must read as before. The trigger has to be dropped
 * before the store is used normally again. Invoice numbering and the refusal of shifts that are
 * not open are covered too.
 */
#include "support/store_fixture.h"

#include "features/sales/repositories/sale_repository.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The clock stands on 15 March 2026 until a test moves it, and the invoice numbers expected below
// depend on that date.
class SaleRepositoryTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        shift = openShift(1000.0);
        a = addProduct("PRD-1001", "Ice", "Ice", 60, 100, 10);
        b = addProduct("PRD-1002", "Water", "Water", 30, 50, 10);
    }

    // Line subtotals 100 and 50, costs 60 and 30.
    QList<SaleItem> cart() const
    {
        return {SaleItem::line(a, "PRD-1001", "Ice", 60, 100, 1), SaleItem::line(b, "PRD-1002", "Water", 30, 50, 1)};
    }

    // The cart of 150 less a discount of 15 gives 135, and 200 tendered leaves 65 change. The
    // spaces around the name are there to be trimmed when the sale is stored.
    qint64 cashSale135()
    {
        return repo.processSale(QString("  Juan "), cart(), "CASH", 7, shift, 200, 15);
    }

    // Makes the next statement of the given kind fail inside the transaction.
    static void failOn(const QString& trigger)
    {
        db().executeScript("CREATE TEMP TRIGGER injected " + trigger + " BEGIN SELECT RAISE(ABORT, 'injected'); END");
    }
    // The trigger has one fixed name, so it must be dropped before failOn is called again. IF
    // EXISTS makes the call harmless when none is in place.
    static void stopFailing() { db().executeScript("DROP TRIGGER IF EXISTS injected"); }

    SaleRepository repo;
    qint64 shift = 0, a = 0, b = 0;
};

} // namespace

// The next number follows the day's newest row, not its highest number: after 9999 comes 10000,
// but once 0003 is inserted later, the next is 0004. Four digits are a minimum width, not a limit.
TEST_F(SaleRepositoryTest, InvoiceNumbersRestartDailyAndFollowTheNewestSale)
{
    EXPECT_EQ(repo.generateInvoiceNumber(), "INV-20260315-0001");
    insertRawSale("INV-20260314-0150", shift, 1); // yesterday's last sale
    EXPECT_EQ(repo.generateInvoiceNumber(), "INV-20260315-0001");

    insertRawSale("INV-20260315-9999", shift, 1);
    EXPECT_EQ(repo.generateInvoiceNumber(), "INV-20260315-10000");

    insertRawSale("INV-20260315-0003", shift, 1); // imported later, lower number
    EXPECT_EQ(repo.generateInvoiceNumber(), "INV-20260315-0004");

    // When the newest number ends in something other than digits there is nothing to count from,
    // and numbering falls back to 0001.
    insertRawSale("INV-20260315-x", shift, 1);
    EXPECT_EQ(repo.generateInvoiceNumber(), "INV-20260315-0001");

    clock->set(QDateTime(QDate(2026, 3, 16), QTime(0, 0)));
    EXPECT_EQ(repo.generateInvoiceNumber(), "INV-20260316-0001");
    // Numbers that share the day's digits but not its prefix belong to no day.
    insertRawSale("INV-202603161-0007", shift, 1);
    // A day's numbers lie between its prefix ending in "-" and the same text ending in ".", the
    // next ASCII character. A further digit sorts above ".", this number sorts after the bare
    // upper bound, and one without the dash sorts below the lower bound.
    insertRawSale("INV-20260316.0008", shift, 1);
    insertRawSale("INV-20260316", shift, 1);
    EXPECT_EQ(repo.generateInvoiceNumber(), "INV-20260316-0001");
}

TEST_F(SaleRepositoryTest, DaysLastInvoiceIsFoundThroughTheIndexWithoutScanningSales)
{
    for (int i = 1; i <= 50; ++i)
        insertRawSale(QStringLiteral("INV-20260314-%1").arg(i, 4, 10, QLatin1Char('0')), shift, 1);
    QStringList plan;
    // The two values bound one day's prefix range. In SQLite's plan, SEARCH means seeking to a
    // part of a table or index and SCAN means walking the whole of it. COVERING INDEX means the
    // answer comes from the index without reading the table's rows.
    for (const Row& row : db().query("EXPLAIN QUERY PLAN " + SaleRepository::kLastInvoiceOfDaySql,
                                     {"INV-20260315-", "INV-20260315."}))
        plan << row.value("detail").toString();
    for (const QString& step : plan)
        EXPECT_FALSE(step.startsWith("SCAN")) << plan.join(" | ").toStdString();
    EXPECT_TRUE(plan.join(" | ").contains("COVERING INDEX")) << plan.join(" | ").toStdString();
}

TEST_F(SaleRepositoryTest, CashSaleRecordsTotalsStockAndExpectedCash)
{
    // At the last millisecond of the day the number must still belong to the 15th, and createdAt
    // must keep its milliseconds.
    clock->set(QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59, 999)));
    const qint64 id = cashSale135();
    const auto sale = repo.getSaleById(id);
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->invoiceNumber, "INV-20260315-0001");
    EXPECT_EQ(sale->subtotal, 150);
    EXPECT_EQ(sale->discountAmount, 15);
    EXPECT_EQ(sale->totalAmount, 135);
    EXPECT_EQ(sale->totalCost, 90);
    // Profit is the total less the cost, 135 - 90 = 45, so the discount comes out of it. The lines
    // keep their profit before the discount, 20 for water. Expected cash rises by the total of
    // 135, not by the 200 tendered.
    EXPECT_EQ(sale->netProfit, 45);
    EXPECT_EQ(sale->amountTendered, 200);
    EXPECT_EQ(sale->changeAmount, 65);
    EXPECT_EQ(sale->customerName, "Juan");
    EXPECT_EQ(sale->priorityNumber, 7);
    EXPECT_EQ(sale->status, "COMPLETED");
    EXPECT_EQ(sale->createdAt, tavrin::now());
    ASSERT_EQ(sale->items.size(), 2);
    EXPECT_EQ(sale->items[0].productName, "Ice");
    EXPECT_EQ(sale->items[0].saleId, id);
    EXPECT_EQ(sale->items[1].lineProfit, 20);
    EXPECT_EQ(expectedCash(shift), 1135);
    EXPECT_EQ(stockOf(a), 9);
    EXPECT_EQ(stockOf(b), 9);

    const auto withShift = repo.getSaleWithShiftInfo(id);
    ASSERT_TRUE(withShift);
    EXPECT_EQ(withShift->cashierName, "Ana");
    EXPECT_EQ(withShift->sale.items.size(), 2);
    EXPECT_FALSE(repo.getSaleById(id + 1));
    EXPECT_FALSE(repo.getSaleWithShiftInfo(id + 1));
}

TEST_F(SaleRepositoryTest, PaymentMethodsAndDiscounts)
{
    // The cart is 150 with cost 90 in each case. A discount of 200 stops the total at 0, so the
    // profit is 0 - 90 = -90. A discount of -10 gives 160, a profit of 70 and, from 200 tendered,
    // 40 change.
    const struct {
        const char* method;
        double tendered, discount;
        double total, change, profit, cashRise;
    } cases[] = {
        {"GCASH", 135, 15, 135, 0, 45, 0},
        {"MAYA", 100, 15, 135, 0, 45, 0},   // short tender: no change
        {"cash", 150, 15, 135, 15, 45, 135}, // compared upper-cased
        {"CASH", 0, 200, 0, 0, -90, 0},      // discount above subtotal
        {"CASH", 200, -10, 160, 40, 70, 160}, // a negative discount raises the total
    };
    for (const auto& c : cases) {
        // The cases share one shift and its cash adds up, so the rise is measured from the value
        // just before each sale.
        const double before = expectedCash(shift);
        const auto sale = repo.getSaleById(repo.processSale(std::nullopt, cart(), c.method, std::nullopt, shift,
                                                            c.tendered, c.discount));
        ASSERT_TRUE(sale);
        EXPECT_EQ(sale->totalAmount, c.total) << c.method;
        EXPECT_EQ(sale->changeAmount, c.change) << c.method;
        EXPECT_EQ(sale->netProfit, c.profit) << c.method;
        EXPECT_EQ(sale->amountTendered, c.tendered) << c.method;
        EXPECT_FALSE(sale->customerName);
        EXPECT_FALSE(sale->priorityNumber);
        EXPECT_EQ(expectedCash(shift) - before, c.cashRise) << c.method;
    }
    const auto blank = repo.getSaleById(repo.processSale(QString("   "), cart(), "GCASH", {}, shift, 135, 15));
    EXPECT_FALSE(blank->customerName);
}

TEST_F(SaleRepositoryTest, StockMayGoNegativeAndFreeLinesTouchNoStock)
{
    const qint64 retired = addProduct("OLD", "Old", "Ice", 1, 2, 1);
    // Deleting the product first does not stop the sale, which still takes its stock from 1 to 0.
    // The line without a product is recorded as well, making three lines, but has no stock to
    // change.
    ProductRepository().deleteProduct(retired);
    repo.processSale({}, {SaleItem::line(a, "PRD-1001", "Ice", 60, 100, 13),
                          SaleItem::line(std::nullopt, "MISC", "Service", 0, 20, 2),
                          SaleItem::line(retired, "OLD", "Old", 1, 2, 1)},
                     "CASH", {}, shift, 2000, 0);
    EXPECT_EQ(stockOf(a), -3);
    EXPECT_EQ(stockOf(b), 10);
    EXPECT_EQ(stockOf(retired), 0);
    EXPECT_EQ(count("sale_items"), 3);
}

TEST_F(SaleRepositoryTest, FailedRecordingLeavesNoTrace)
{
    // The newest sale of the day says 0003, but 0004 was imported earlier: the number clashes.
    insertRawSale("INV-20260315-0004", shift, 1, "GCASH");
    insertRawSale("INV-20260315-0003", shift, 1, "GCASH");
    const qint64 salesBefore = count("sales");
    EXPECT_THROW(cashSale135(), AppError);
    EXPECT_EQ(count("sales"), salesBefore);
    EXPECT_EQ(count("sale_items"), 0);
    EXPECT_EQ(stockOf(a), 10);
    EXPECT_EQ(expectedCash(shift), 1000);

    // A failure after lines and stock were written, and one at the very last statement.
    db().execute("DELETE FROM sales");
    // The first trigger fires on the water line, after the header, the ice line and the ice stock
    // were written. The second fires when the shift's cash is about to be raised. Both must leave
    // empty tables and the starting figures.
    for (const QString& trigger : {QStringLiteral("BEFORE INSERT ON sale_items WHEN NEW.product_id = %1").arg(b),
                                   QStringLiteral("BEFORE UPDATE OF expected_cash ON shifts")}) {
        failOn(trigger);
        EXPECT_THROW(cashSale135(), AppError);
        stopFailing();
        EXPECT_EQ(count("sales"), 0);
        EXPECT_EQ(count("sale_items"), 0);
        EXPECT_EQ(stockOf(a), 10);
        EXPECT_EQ(expectedCash(shift), 1000);
    }
    // The failed attempts used up no number, so the first sale that succeeds still gets 0001.
    EXPECT_EQ(repo.getSaleById(cashSale135())->invoiceNumber, "INV-20260315-0001");
}

TEST_F(SaleRepositoryTest, SaleWhoseShiftIsGoneHasNoShiftInfo)
{
    // The sale can be read by itself, but the form that carries the cashier's name needs the shift
    // row and comes back empty without it.
    const qint64 id = insertRawSale("INV-1", 999, 5);
    EXPECT_TRUE(repo.getSaleById(id));
    EXPECT_FALSE(repo.getSaleWithShiftInfo(id));
}

TEST_F(SaleRepositoryTest, EditMovesStockAndExpectedCashByTheDifference)
{
    const qint64 id = cashSale135();
    const Sale before = *repo.getSaleById(id);
    // Time moves on before the edit, so that a createdAt rewritten with the current time would
    // show.
    clock->advanceDays(2);

    // This edit drops the water and the discount. The total falls from 135 to 100, so expected
    // cash falls by 35 to 1100, one water returns to stock, and the stored tender of 200 now
    // leaves 100 change.
    repo.updateSale(QString(" Maria "), {SaleItem::line(a, "PRD-1001", "Ice", 60, 100, 1)}, "CASH", 7, id, 0);
    Sale s = *repo.getSaleById(id);
    EXPECT_EQ(s.totalAmount, 100);
    EXPECT_EQ(s.subtotal, 100);
    EXPECT_EQ(s.totalCost, 60);
    EXPECT_EQ(s.netProfit, 40);
    EXPECT_EQ(s.amountTendered, 200);
    EXPECT_EQ(s.changeAmount, 100);
    EXPECT_EQ(s.customerName, "Maria");
    EXPECT_EQ(expectedCash(shift), 1100);
    EXPECT_EQ(stockOf(a), 9);
    EXPECT_EQ(stockOf(b), 10);
    // Identity and history stay; lines are new rows.
    EXPECT_EQ(s.invoiceNumber, before.invoiceNumber);
    EXPECT_EQ(s.createdAt, before.createdAt);
    EXPECT_EQ(s.shiftId, shift);
    ASSERT_EQ(s.items.size(), 1);
    EXPECT_GT(*s.items[0].id, *before.items[1].id);

    // Three units, then two: stock rises by exactly one.
    repo.updateSale({}, {SaleItem::line(a, "PRD-1001", "Ice", 60, 100, 3)}, "CASH", 7, id, 0);
    EXPECT_EQ(stockOf(a), 7);
    // The edit to three units raised the stored tender from 200 to 300 to cover its total. Going
    // down to two units leaves the tender at 300, while expected cash follows the new total to
    // 1200.
    repo.updateSale({}, {SaleItem::line(a, "PRD-1001", "Ice", 60, 100, 2)}, "CASH", 7, id, 0);
    EXPECT_EQ(stockOf(a), 8);
    EXPECT_EQ(expectedCash(shift), 1200);
    EXPECT_EQ(repo.getSaleById(id)->amountTendered, 300); // at least the total

    // A discount above the subtotal gives 0, not a negative total.
    repo.updateSale({}, {SaleItem::line(a, "PRD-1001", "Ice", 60, 100, 2)}, "CASH", 7, id, 500);
    EXPECT_EQ(repo.getSaleById(id)->totalAmount, 0);
    EXPECT_EQ(repo.getSaleById(id)->netProfit, -120);
    EXPECT_EQ(expectedCash(shift), 1000);
}

TEST_F(SaleRepositoryTest, EditSwitchingPaymentMethod)
{
    const qint64 id = cashSale135();
    // A digital sale adds nothing to the drawer, so the switch takes the full 135 out of expected
    // cash and sets the tender to the total. Switching back to cash below adds 135 again but does
    // not bring back the first tender of 200.
    repo.updateSale({}, cart(), "GCASH", 7, id, 15);
    Sale s = *repo.getSaleById(id);
    EXPECT_EQ(s.paymentMethod, "GCASH");
    EXPECT_EQ(s.amountTendered, 135);
    EXPECT_EQ(s.changeAmount, 0);
    EXPECT_EQ(expectedCash(shift), 1000);

    repo.updateSale({}, cart(), "GCASH", 7, id, 35); // still digital: cash untouched
    EXPECT_EQ(expectedCash(shift), 1000);

    repo.updateSale({}, cart(), "CASH", 7, id, 15);
    s = *repo.getSaleById(id);
    EXPECT_EQ(s.amountTendered, 135);
    EXPECT_EQ(s.changeAmount, 0);
    EXPECT_EQ(expectedCash(shift), 1135);
    EXPECT_EQ(stockOf(a), 9);
}

TEST_F(SaleRepositoryTest, EditErrors)
{
    const qint64 id = cashSale135();
    const struct {
        QList<SaleItem> items;
        qint64 saleId;
        QString message;
    } cases[] = {
        {{}, id, "A sale needs at least one item. Void it instead."},
        {cart(), 4242, "Sale not found"},
    };
    for (const auto& c : cases) {
        try {
            repo.updateSale({}, c.items, "CASH", {}, c.saleId, 0);
            ADD_FAILURE() << "no error for " << c.message.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }

    // A failure after the old stock went back rolls everything back.
    failOn(QStringLiteral("BEFORE UPDATE OF customer_name ON sales"));
    // The attempted edit changes both the quantity and the payment method, so stock or cash would
    // differ if any part of it stayed.
    EXPECT_THROW(repo.updateSale({}, {SaleItem::line(a, "PRD-1001", "Ice", 60, 100, 5)}, "GCASH", {}, id, 0),
                 AppError);
    stopFailing();
    EXPECT_EQ(stockOf(a), 9);
    EXPECT_EQ(stockOf(b), 9);
    EXPECT_EQ(expectedCash(shift), 1135);
    EXPECT_EQ(repo.getSaleById(id)->items.size(), 2);
    EXPECT_EQ(repo.getSaleById(id)->totalAmount, 135);

    repo.voidSale(id);
    try {
        repo.updateSale({}, cart(), "CASH", {}, id, 0);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Only completed sales can be edited");
    }
}

TEST_F(SaleRepositoryTest, VoidRestoresStockAndCashOnce)
{
    const qint64 id = cashSale135();
    const qint64 digital = repo.processSale({}, cart(), "MAYA", {}, shift, 150, 0);
    // Counted and expected cash agree at closing, so the stored difference is 0. The void that
    // follows lowers expected cash to 1000 but leaves the counted cash and the stored difference
    // as they were when the shift closed.
    ShiftRepository().closeShift("", shift, 1135, expectedCash(shift));

    repo.voidSale(id);
    EXPECT_EQ(expectedCash(shift), 1000); // also on a closed shift
    EXPECT_EQ(stockOf(a), 9);
    const Sale s = *repo.getSaleById(id);
    EXPECT_EQ(s.status, "VOIDED");
    EXPECT_EQ(s.items.size(), 2);
    EXPECT_EQ(s.totalAmount, 135);
    const auto closed = db().queryOne("SELECT actual_cash, cash_difference FROM shifts WHERE id = ?", {shift});
    EXPECT_EQ(closed->value("actual_cash").toDouble(), 1135);
    EXPECT_EQ(closed->value("cash_difference").toDouble(), 0);

    // The two sales had taken the ice stock to 8 and the first void brought it to 9. Repeating the
    // void or naming an unknown sale changes nothing. Voiding the digital sale then returns the
    // last unit without touching cash.
    repo.voidSale(id); // second void: nothing
    repo.voidSale(777);
    EXPECT_EQ(expectedCash(shift), 1000);
    EXPECT_EQ(stockOf(a), 9);

    repo.voidSale(digital);
    EXPECT_EQ(expectedCash(shift), 1000);
    EXPECT_EQ(stockOf(a), 10);
    EXPECT_EQ(stockOf(b), 10);
}

TEST_F(SaleRepositoryTest, NoSaleIsRecordedOnAShiftThatIsNotOpen)
{
    ShiftRepository().closeShift(QString(), shift, 1000.0, 1000.0);
    const qint64 unknown = shift + 100;
    // A closed shift and an unknown one give the same error. GCASH is tried as well because it
    // moves no cash, so a check tied to the drawer update would miss it.
    for (const QString& method : {QStringLiteral("CASH"), QStringLiteral("GCASH")}) {
        for (const qint64 id : {shift, unknown}) {
            try {
                repo.processSale(std::nullopt, cart(), method, std::nullopt, id, 150, 0);
                FAIL() << "recorded on shift " << id << " by " << method.toStdString();
            } catch (const StateError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("This shift is closed. Open a new shift to continue."));
            }
        }
    }
    EXPECT_EQ(count(QStringLiteral("sales")), 0);
    EXPECT_EQ(count(QStringLiteral("sale_items")), 0);
    EXPECT_EQ(stockOf(a), 10);
    EXPECT_DOUBLE_EQ(expectedCash(shift), 1000.0);
}
