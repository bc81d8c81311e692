/*
 * Runs the period report and the shift reports over sales with known amounts and compares figures,
 * lists and partner shares with sums worked out by hand or by plain SQL. The fixture sets the
 * clock, opens shifts and sells two products through the sale repository, while rows the
 * repository would refuse, such as a sale on a missing shift, go straight into the tables. The
 * clock must be moved before the sale or shift it is to date, since both take their time from it.
 * The last test builds thousands of sales in awkward orders and checks that different ways of
 * reading them agree exactly.
 */
#include "support/store_fixture.h"

#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/reports/repositories/report_repository.h"
#include "features/shifts/repositories/shift_report_repository.h"
#include "features/shifts/repositories/transaction_rows.h"
#include "features/sales/repositories/sale_repository.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Gives a moment in March 2026, at noon unless an hour is passed. The period report widens its
// bounds to whole days, so the hour decides when a sale or shift is stamped but not which days a
// range covers: day(10, 18) as a start still takes in sales from midnight of the 10th.
QDateTime day(int d, int h = 12)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, 0));
}

// The ids of a list of rows, in order (a QList or a report's TransactionList).
template <class Rows>
QList<qint64> ids(const Rows& rows)
{
    QList<qint64> out;
    for (const auto& r : rows)
        out << r.id;
    return out;
}

// Round prices keep the totals easy to follow: one ice is 100 with cost 60, one water is 50 with
// cost 30. The list checks rely on ids growing in the order of insertion, because the reports list
// the highest sale id first.
class ReportRepositoryTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ice = addProduct("PRD-1001", "Ice", "Ice", 60, 100, 50);
        water = addProduct("PRD-1002", "Water", "Water", 30, 50, 50);
    }

    // Opens a shift at the given moment and records sales at the clock's times.
    qint64 shiftAt(const QDateTime& at, double startingCash = 500)
    {
        // The clock is set before the shift opens, so the shift is dated at this moment. It then
        // stays there, and later sales carry the same time until a test moves it. The cashier is
        // named after the day of the month: a shift opened on 3 March belongs to "Cashier 3".
        clock->set(at);
        return openShift(startingCash, QStringLiteral("Cashier %1").arg(at.date().day()));
    }
    // Sells through the repository with 1000 tendered, which covers the totals used here. A
    // quantity of 0 leaves that product out of the cart: quantities 0 and 2 mean two waters, 100
    // in all with cost 60. The discount comes off the sale's total, not off its lines.
    qint64 sale(qint64 shift, const QString& method, qint64 qtyIce = 1, qint64 qtyWater = 0, double discount = 0)
    {
        QList<SaleItem> items;
        if (qtyIce)
            items << SaleItem::line(ice, "PRD-1001", "Ice", 60, 100, qtyIce);
        if (qtyWater)
            items << SaleItem::line(water, "PRD-1002", "Water", 30, 50, qtyWater);
        return sales.processSale({}, items, method, {}, shift, 1000, discount);
    }

    SaleRepository sales;
    ReportRepository reports;
    ShiftReportRepository shiftReports;
    qint64 ice = 0, water = 0;
};

} // namespace

// Bounds are compared as text, which works because ISO times of one layout sort in time order. The
// start bound has no fraction, so a stamp ending in .000 is the longer text and sorts after it,
// which keeps midnight inside the day.
TEST_F(ReportRepositoryTest, DateBoundsAreWholeDaysAsText)
{
    EXPECT_EQ(TransactionRows::startBound(QDateTime(QDate(2026, 3, 5), QTime(17, 45))), "2026-03-05T00:00:00");
    EXPECT_EQ(TransactionRows::endBound(QDateTime(QDate(2026, 3, 5), QTime(1, 0))), "2026-03-05T23:59:59.999");

    const qint64 shift = shiftAt(day(1));
    for (const char* at : {"2026-03-09T23:59:59.999", "2026-03-10T00:00:00.000", "2026-03-10T23:59:59.999",
                           "2026-03-10T23:59:59.999500", "2026-03-11T00:00:00.000"})
        insertRawSale(QStringLiteral("INV-%1").arg(QString::fromLatin1(at)), shift, 10, "CASH", "COMPLETED", at);

    // The start hour is later than the end hour, yet the day is read whole and the report hands
    // back both moments as given. The rows have ids 1 to 5. Row 4 ends in .999500, longer as text
    // than the bound's .999, so it sorts beyond it. Rows 3 and 2 remain, and 2 x 10 = 20.
    const OverallReportData r = reports.getOverallSalesReport(day(10, 18), day(10, 6));
    EXPECT_EQ(r.startDate, day(10, 18));
    EXPECT_EQ(r.endDate, day(10, 6));
    EXPECT_EQ(r.totalCount, 2); // a finer fraction after .999 falls outside
    EXPECT_EQ(r.netSales, 20);
    EXPECT_EQ(ids(r.allTransactions), (QList<qint64>{3, 2}));

    // A start after the end is not swapped. No stamp can lie both after the start of the 11th and
    // before the end of the 9th, so the result is an empty report, not an error.
    const OverallReportData reversed = reports.getOverallSalesReport(day(11), day(9));
    EXPECT_EQ(reversed.totalCount, 0);
    EXPECT_TRUE(reversed.allTransactions.isEmpty());
}

TEST_F(ReportRepositoryTest, PeriodReportTotalsListsAndShares)
{
    const qint64 s1 = shiftAt(day(3, 8));
    const qint64 a = sale(s1, "CASH", 2, 1, 10);     // 250 - 10 = 240, cost 150
    const qint64 b = sale(s1, "GCASH", 0, 2);        // 100, cost 60
    const qint64 voided = sale(s1, "CASH", 1);       // voided: listed, not counted
    sales.voidSale(voided);
    // Moving the clock changes the stamps but not the shift: the MAYA sale still belongs to the
    // shift opened on the 3rd. The period report picks sales by their own time, which is why a
    // sale of the 6th on the same shift drops out.
    clock->set(day(4));
    const qint64 c = sale(s1, "MAYA", 1);            // 100, cost 60
    clock->set(day(6));
    sale(s1, "CASH", 5);                             // outside the range
    // A sale whose shift row is gone counts but is listed nowhere.
    const qint64 orphan = insertRawSale("INV-ORPHAN", 999, 7, "CASH", "COMPLETED", "2026-03-04T10:00:00.000");

    ProfitSharingRepository sharing;
    Partner p;
    p.name = "Lito";
    const qint64 lito = sharing.insertPartner(p);
    p.name = "Mila";
    const qint64 mila = sharing.insertPartner(p);
    ProfitSharingRule r;
    // Lito earns a fixed 10 for each unit sold in category Ice, Mila a percentage of the revenue
    // from products assigned to her. One rule object serves both inserts, so categoryName has to
    // be reset in between, or Mila's rule would carry Lito's category.
    r.partnerId = lito;
    r.ruleScope = RuleScope::kCategory;
    r.categoryName = "Ice";
    r.calculationType = CalculationType::kFixed;
    r.shareValue = 10;
    sharing.insertRule(r);
    r.partnerId = mila;
    r.ruleScope = RuleScope::kPartnerProducts;
    r.categoryName.reset();
    r.calculationType = CalculationType::kPercentageRevenue;
    r.shareValue = 10;
    sharing.insertRule(r);
    sharing.setPartnerProducts(mila, {water});

    const OverallReportData rep = reports.getOverallSalesReport(day(3), day(5));
    // The four are a, b, c and the orphan. The raw sale has no cost, so its 7 goes into the profit
    // whole: 90 + 40 + 40 + 7 = 177, the same as 447 - 270.
    EXPECT_EQ(rep.totalCount, 4);
    EXPECT_EQ(rep.grossSales, 250 + 100 + 100 + 7);
    EXPECT_EQ(rep.totalDiscounts, 10);
    EXPECT_EQ(rep.netSales, 240 + 100 + 100 + 7);
    EXPECT_EQ(rep.totalCost, 150 + 60 + 60);
    EXPECT_EQ(rep.grossProfit, 447 - 270);
    // Lito: 3 ice units x 10; Mila: 10% of 150 water revenue.
    ASSERT_EQ(rep.partnerShares.size(), 2);
    EXPECT_EQ(rep.partnerShares[0].value("partner_name").toString(), "Lito");
    EXPECT_EQ(rep.partnerShares[0].value("total_share").toDouble(), 30);
    // Shares are worked from line subtotals before the sale's discount. Water brought 50 in sale a
    // and 100 in b, and the 10 taken off a does not lower that 150.
    EXPECT_EQ(rep.partnerShares[1].value("total_share").toDouble(), 15);
    EXPECT_EQ(rep.totalPartnerShare, 45);

    EXPECT_EQ(ids(rep.completedTransactions()), (QList<qint64>{c, b, a}));
    EXPECT_EQ(ids(rep.allTransactions), (QList<qint64>{c, voided, b, a}));
    EXPECT_FALSE(ids(rep.allTransactions).contains(orphan));
    // Index 1 is the voided sale, since the list runs from the highest id down. It keeps its
    // amount of 100 after voiding, and its number ends in 0003 because it was the third sale of
    // that day.
    const TransactionRow& v = rep.allTransactions[1];
    EXPECT_EQ(v.status, "VOIDED");
    EXPECT_EQ(v.cashierName, "Cashier 3");
    EXPECT_EQ(v.invoiceNumber, "INV-20260303-0003");
    EXPECT_EQ(v.totalAmount, 100);
    EXPECT_EQ(v.paymentMethod, "CASH");
    EXPECT_FALSE(v.customerName.has_value());
    EXPECT_FALSE(v.priorityNumber.has_value());
    EXPECT_TRUE(v.createdAtTime().isValid());
    EXPECT_EQ(v.createdAtTime(), *parseIsoLocal(v.createdAt));

    // A product deleted from the table: its line still counts, with no category.
    db().execute("DELETE FROM products WHERE id = ?", {ice});
    // Categories are read from the products table when the report runs, not from the sale line.
    // With ice deleted, the Ice rule matches no line, and Lito drops out of the list instead of
    // showing a share of 0. Mila's water share is unaffected.
    const OverallReportData after = reports.getOverallSalesReport(day(3), day(5));
    EXPECT_EQ(after.totalCount, 4);
    ASSERT_EQ(after.partnerShares.size(), 1);
    EXPECT_EQ(after.partnerShares[0].value("partner_name").toString(), "Mila");
}

TEST_F(ReportRepositoryTest, EmptyRangeIsNotAnError)
{
    const OverallReportData r = reports.getOverallSalesReport(day(1), day(31));
    EXPECT_EQ(r.totalCount, 0);
    EXPECT_EQ(r.grossSales, 0);
    EXPECT_EQ(r.totalPartnerShare, 0);
    EXPECT_TRUE(r.partnerShares.isEmpty());
    EXPECT_TRUE(r.completedTransactions().isEmpty());
    EXPECT_TRUE(r.allTransactions.isEmpty());
    EXPECT_TRUE(shiftReports.getShiftReportsList(day(1), day(31)).isEmpty());
}

// Methods are compared upper-cased, so the raw "cash" sale of 25 joins the cash side: 100 + 25 =
// 125, against 50 + 200 = 250 digital. The voided sale of 300 is in neither figure, though it
// still appears in the list.
TEST_F(ReportRepositoryTest, ShiftReportSplitsCashAndDigital)
{
    const qint64 shift = shiftAt(day(3), 500);
    const qint64 cash = sale(shift, "CASH", 1);        // 100
    const qint64 gcash = sale(shift, "GCASH", 0, 1);   // 50
    const qint64 maya = sale(shift, "MAYA", 2);        // 200
    const qint64 voided = sale(shift, "CASH", 3);
    sales.voidSale(voided);
    const qint64 lower = insertRawSale("INV-LOWER", shift, 25, "cash"); // counted as cash, like the drawer
    clock->set(day(3, 20));
    // The counted cash comes before the expected cash in this call: 600 counted against 625
    // expected gives a difference of -25. The test works out the expected amount itself, as 500 +
    // 125.
    ShiftRepository().closeShift("short", shift, 600, 625);

    const ShiftReportData r = shiftReports.getShiftReport(shift);
    EXPECT_EQ(r.id, shift);
    EXPECT_EQ(r.cashierName, "Cashier 3");
    EXPECT_EQ(r.status, "CLOSED");
    EXPECT_EQ(r.openedAt, day(3));
    EXPECT_EQ(r.closedAt, day(3, 20));
    EXPECT_EQ(r.startingCash, 500);
    EXPECT_EQ(r.expectedCash, 625);
    EXPECT_EQ(r.actualCash, 600);
    EXPECT_EQ(r.cashDifference, -25);
    EXPECT_EQ(r.notes, "short");
    EXPECT_EQ(r.totalCount, 4);
    EXPECT_EQ(r.cashSales, 125);
    EXPECT_EQ(r.digitalSales, 250);
    EXPECT_EQ(r.totalSales, r.cashSales + r.digitalSales);
    EXPECT_EQ(r.totalCost, 60 + 30 + 120);
    EXPECT_EQ(r.grossProfit, 375 - 210);
    EXPECT_EQ(ids(r.transactions), (QList<qint64>{lower, voided, maya, gcash, cash}));

    try {
        shiftReports.getShiftReport(shift + 100);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Shift not found");
    }
}

TEST_F(ReportRepositoryTest, ShiftWithEmptyColumnsAndShiftList)
{
    const qint64 before = shiftAt(day(2, 22)); // opened the day before the range, closed inside it
    clock->set(day(3, 6));
    ShiftRepository().closeShift("", before, 500, 500);
    const qint64 first = shiftAt(day(3, 8));
    const qint64 second = shiftAt(day(4, 8));
    shiftAt(day(6, 8));
    const qint64 bare = db().insert("shifts", {{"cashier_name", "Raw"}, {"starting_cash", 10.0},
                                               {"expected_cash", QVariant()}, {"status", "OPEN"},
                                               {"opened_at", "2026-03-05T09:00:00.000"}});
    db().execute("UPDATE shifts SET status = '' WHERE id = ?", {bare}); // NOT NULL allows empty text only

    // Shifts are chosen by when they opened and listed newest first: the bare one of the 5th, then
    // the 4th, then the 3rd. Closing inside the range does not bring a shift in, and the shift of
    // the 6th opened too late.
    const QList<ShiftReportData> list = shiftReports.getShiftReportsList(day(3), day(5));
    QList<qint64> got;
    for (const auto& r : list)
        got << r.id;
    EXPECT_EQ(got, (QList<qint64>{bare, second, first}));
    const ShiftReportData& raw = list[0];
    // Gaps are filled on reading: an empty status reads as OPEN, a NULL expected_cash and the
    // amounts left out of the insert come out as 0, and a missing closing time leaves closedAt
    // unset.
    EXPECT_EQ(raw.status, "OPEN");
    EXPECT_EQ(raw.expectedCash, 0);
    EXPECT_EQ(raw.actualCash, 0);
    EXPECT_EQ(raw.cashDifference, 0);
    EXPECT_FALSE(raw.closedAt);
    EXPECT_EQ(raw.totalCount, 0);
    EXPECT_TRUE(raw.transactions.isEmpty());
}

namespace {

// A sale with one line written directly (as an import would), amounts that do not add up
// exactly in binary so that the order of summing shows.
qint64 rawSaleWithLine(qint64 shift, qint64 product, const QString& category, int n, const QString& at,
                       const QString& status = QStringLiteral("COMPLETED"))
{
    // Such fractions have no exact binary form: n = 0 gives 100 / 3 and n = 4 gives 100 / 7. The
    // invoice number is built from n as well, so a caller must not use the same n twice in one
    // database.
    const double total = 100.0 / (n + 3);
    // Writing past the repository means that no stock or expected cash moves. Sales whose n
    // divides by 3 are paid with "Cash" in mixed case, so the shift figures come out right only if
    // methods are compared upper-cased.
    const qint64 sale = DatabaseHelper::instance().database().insert(
        "sales", {{"invoice_number", QStringLiteral("INV-R-%1").arg(n)}, {"shift_id", shift}, {"subtotal", total + 0.3},
                  {"discount_amount", 0.3}, {"total_amount", total}, {"total_cost", total * 0.7},
                  {"net_profit", total * 0.3}, {"payment_method", n % 3 ? "GCASH" : "Cash"},
                  {"amount_tendered", total}, {"status", status}, {"created_at", at}});
    DatabaseHelper::instance().database().insert("sale_items", {{"sale_id", sale}, {"product_id", product}, {"product_code", category},
                                          {"product_name", category}, {"unit_capital", 0.7},
                                          {"unit_price", 1.0}, {"quantity", n % 4 + 1}, {"line_subtotal", total},
                                          {"line_cost", total * 0.7}, {"line_profit", total * 0.3}});
    return sale;
}

} // namespace

// The reports read runs of ids where the wanted rows lie together and go through the indexes
// where they are scattered; either way every figure, list and share must be what the plain
// queries give, to the last bit (sums in created_at order, lines in sale order).
TEST_F(ReportRepositoryTest, ScatteredAndReorderedSalesReadAsThePlainQueriesDo)
{
    // One partner holds two rules, 13 percent on category Ice and 7 percent of revenue on
    // everything, so an ice line feeds both. A different order of adding lines can then show in
    // the last bits of the share.
    ProfitSharingRepository sharing;
    Partner p;
    p.name = "Lito";
    const qint64 lito = sharing.insertPartner(p);
    ProfitSharingRule rule;
    rule.partnerId = lito;
    rule.ruleScope = RuleScope::kCategory;
    rule.categoryName = "Ice";
    rule.calculationType = CalculationType::kPercentage;
    rule.shareValue = 13;
    sharing.insertRule(rule);
    rule.ruleScope = RuleScope::kGlobal;
    rule.categoryName.reset();
    rule.calculationType = CalculationType::kPercentageRevenue;
    rule.shareValue = 7;
    sharing.insertRule(rule);

    // A product far from the others' ids: the category table cannot be a slot per id.
    const qint64 far = 5000000;
    db().execute("UPDATE products SET id = ? WHERE id = ?", {far, addProduct("PRD-FAR", "Far", "Ice", 1, 2, 50)});

    const qint64 early = shiftAt(day(3, 7));
    const qint64 late = shiftAt(day(4, 7));
    const qint64 outside = shiftAt(day(20, 7));
    // A single transaction holds the 5,041 sales, so SQLite commits once instead of after each
    // insert. The counter n runs on through both loops and the last sale, which keeps amounts and
    // invoice numbers distinct.
    db().transaction([&] {
        int n = 0;
        // Scattered: three sales of the range among 5,000 of a later day.
        for (int i = 0; i < 5000; ++i) {
            // The three sales in range sit at the start, middle and end of the run, so their ids
            // are far apart. They also cover the three products: 0 divides by 7 and takes far,
            // 2500 is even and takes water, 4999 is odd and takes ice.
            const bool inRange = i == 0 || i == 2500 || i == 4999;
            // The category text fills the line's code and name. Shares go by the product's own
            // category, so a line for far counts as Ice even where it is labelled Water.
            rawSaleWithLine(inRange ? early : outside, i % 7 == 0 ? far : i % 2 ? ice : water, i % 2 ? "Ice" : "Water", n++,
                            inRange ? "2026-03-03T10:00:00.000" : "2026-03-20T10:00:00.000");
        }
        // Together but out of time order, two shifts taking turns, one voided, one shift gone.
        for (int i = 0; i < 40; ++i)
            rawSaleWithLine(i % 2 ? early : late, i % 3 ? ice : water, i % 3 ? "Ice" : "Water", n++,
                            QStringLiteral("2026-03-0%1T%2:00:00.000").arg(3 + i % 3).arg(10 + (39 - i) % 12),
                            i == 7 ? QStringLiteral("VOIDED") : QStringLiteral("COMPLETED"));
        rawSaleWithLine(999, ice, "Ice", n++, "2026-03-04T09:00:00.000");
        return 0;
    });

    // Compares one range with the plain queries, exactly and without a tolerance, because adding
    // the same doubles in another order could change the last bit. SCOPED_TRACE names the range in
    // a failure, since the same lines run for four ranges.
    auto check = [&](const QDateTime& fromDay, const QDateTime& toDay) {
        SCOPED_TRACE((fromDay.toString() + " - " + toDay.toString()).toStdString());
        const QVariantList range{TransactionRows::startBound(fromDay), TransactionRows::endBound(toDay)};
        const OverallReportData r = reports.getOverallSalesReport(fromDay, toDay);
        // The same with every dense run of lines taken as it is read (or, out of order, again held).
        ReportRepository streaming;
        streaming.setStreamedLinesFrom(1);
        const OverallReportData streamed = streaming.getOverallSalesReport(fromDay, toDay);
        // The totals are taken from sales alone, while the list query further down joins shifts.
        // The sale on shift 999 is therefore expected in the totals but not in the lists.
        const Row totals = *db().queryOne(
            "SELECT COUNT(id) AS n, COALESCE(SUM(subtotal), 0.0) AS gross, COALESCE(SUM(discount_amount), 0.0) AS disc, "
            "COALESCE(SUM(total_amount), 0.0) AS net, COALESCE(SUM(total_cost), 0.0) AS cost, "
            "COALESCE(SUM(net_profit), 0.0) AS profit FROM sales WHERE created_at BETWEEN ? AND ? AND status = 'COMPLETED'",
            range);
        EXPECT_EQ(r.totalCount, totals.value("n").toLongLong());
        EXPECT_EQ(r.grossSales, totals.value("gross").toDouble());
        EXPECT_EQ(r.totalDiscounts, totals.value("disc").toDouble());
        EXPECT_EQ(r.netSales, totals.value("net").toDouble());
        EXPECT_EQ(r.totalCost, totals.value("cost").toDouble());
        EXPECT_EQ(r.grossProfit, totals.value("profit").toDouble());

        QList<qint64> listed, completed;
        for (const Row& row : db().query("SELECT s.id, s.status FROM sales s JOIN shifts sh ON s.shift_id = sh.id "
                                         "WHERE s.created_at BETWEEN ? AND ? ORDER BY s.id DESC",
                                         range)) {
            listed << row.value("id").toLongLong();
            if (row.value("status").toString() == "COMPLETED")
                completed << row.value("id").toLongLong();
        }
        EXPECT_EQ(ids(r.allTransactions), listed);
        EXPECT_EQ(ids(r.completedTransactions()), completed);

        const Rows lines = db().query(
            "SELECT si.product_id, si.quantity, si.line_subtotal, si.line_profit, p.category FROM sale_items si "
            "JOIN sales s ON si.sale_id = s.id LEFT JOIN products p ON si.product_id = p.id "
            "WHERE s.created_at BETWEEN ? AND ? AND s.status = 'COMPLETED'",
            range);
        // The expected shares come from calling computePartnerShares on the plainly read lines.
        // This checks which lines reach the sum and in what order, not the share formula, which
        // the period test above works out by hand.
        const QList<PartnerShare> shares =
            computePartnerShares(sharing.getRules(), lines, sharing.getAllPartnerProductMap());
        for (const OverallReportData* x : {&r, &streamed}) {
            // ASSERT leaves the lambda when the sizes differ, which keeps the index below within
            // both lists.
            ASSERT_EQ(x->partnerShares.size(), shares.size());
            for (qsizetype i = 0; i < shares.size(); ++i)
                EXPECT_EQ(x->partnerShares[i].value("total_share").toDouble(), shares[i].value("total_share").toDouble());
        }

        // The range chooses the shifts, not their sales: a listed shift reports its sales of any
        // day. From the 4th to the 5th only the late shift is listed, and its sales stamped on the
        // 3rd still count. The listed and the single report must both match the same query.
        for (const ShiftReportData& s : shiftReports.getShiftReportsList(fromDay, toDay)) {
            const ShiftReportData one = shiftReports.getShiftReport(s.id);
            EXPECT_EQ(ids(s.transactions), ids(one.transactions));
            QList<qint64> own;
            for (const Row& row : db().query("SELECT id FROM sales WHERE shift_id = ? ORDER BY id DESC", {s.id}))
                own << row.value("id").toLongLong();
            EXPECT_EQ(ids(s.transactions), own);
            const Row t = *db().queryOne(
                "SELECT COUNT(id) AS n, COALESCE(SUM(CASE WHEN UPPER(payment_method) = 'CASH' THEN total_amount END), 0.0) AS cash, "
                "COALESCE(SUM(CASE WHEN UPPER(payment_method) <> 'CASH' THEN total_amount END), 0.0) AS digital, "
                "COALESCE(SUM(total_amount), 0.0) AS total, COALESCE(SUM(net_profit), 0.0) AS profit "
                "FROM sales WHERE shift_id = ? AND status = 'COMPLETED'",
                {s.id});
            for (const ShiftReportData* x : {&s, &one}) {
                EXPECT_EQ(x->totalCount, t.value("n").toLongLong());
                EXPECT_EQ(x->cashSales, t.value("cash").toDouble());
                EXPECT_EQ(x->digitalSales, t.value("digital").toDouble());
                EXPECT_EQ(x->totalSales, t.value("total").toDouble());
                EXPECT_EQ(x->grossProfit, t.value("profit").toDouble());
                for (const TransactionRow& row : x->transactions)
                    EXPECT_EQ(row.cashierName, x->cashierName);
            }
        }
    };
    check(day(3), day(5));   // scattered: through the indexes
    check(day(3), day(3));   // the scattered three and some of the others
    check(day(4), day(5));   // together, out of time order
    check(day(20), day(20)); // the many, together and in order
}
