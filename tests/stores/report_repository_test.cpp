#include "support/store_fixture.h"

#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/reports/repositories/report_repository.h"
#include "features/sales/repositories/sale_repository.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

QDateTime day(int d, int h = 12)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, 0));
}

QList<qint64> ids(const QList<TransactionRow>& rows)
{
    QList<qint64> out;
    for (const auto& r : rows)
        out << r.id;
    return out;
}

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
        clock->set(at);
        return openShift(startingCash, QStringLiteral("Cashier %1").arg(at.date().day()));
    }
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
    qint64 ice = 0, water = 0;
};

} // namespace

TEST_F(ReportRepositoryTest, DateBoundsAreWholeDaysAsText)
{
    EXPECT_EQ(ReportRepository::startBound(QDateTime(QDate(2026, 3, 5), QTime(17, 45))), "2026-03-05T00:00:00");
    EXPECT_EQ(ReportRepository::endBound(QDateTime(QDate(2026, 3, 5), QTime(1, 0))), "2026-03-05T23:59:59.999");

    const qint64 shift = shiftAt(day(1));
    for (const char* at : {"2026-03-09T23:59:59.999", "2026-03-10T00:00:00.000", "2026-03-10T23:59:59.999",
                           "2026-03-10T23:59:59.999500", "2026-03-11T00:00:00.000"})
        insertRawSale(QStringLiteral("INV-%1").arg(QString::fromLatin1(at)), shift, 10, "CASH", "COMPLETED", at);

    const OverallReportData r = reports.getOverallSalesReport(day(10, 18), day(10, 6));
    EXPECT_EQ(r.startDate, day(10, 18));
    EXPECT_EQ(r.endDate, day(10, 6));
    EXPECT_EQ(r.totalCount, 2); // a finer fraction after .999 falls outside
    EXPECT_EQ(r.netSales, 20);
    EXPECT_EQ(ids(r.allTransactions), (QList<qint64>{3, 2}));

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
    EXPECT_EQ(rep.partnerShares[1].value("total_share").toDouble(), 15);
    EXPECT_EQ(rep.totalPartnerShare, 45);

    EXPECT_EQ(ids(rep.completedTransactions), (QList<qint64>{c, b, a}));
    EXPECT_EQ(ids(rep.allTransactions), (QList<qint64>{c, voided, b, a}));
    EXPECT_FALSE(ids(rep.allTransactions).contains(orphan));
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
    EXPECT_TRUE(r.completedTransactions.isEmpty());
    EXPECT_TRUE(r.allTransactions.isEmpty());
    EXPECT_TRUE(reports.getShiftReportsList(day(1), day(31)).isEmpty());
}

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
    ShiftRepository().closeShift("short", shift, 600, 625);

    const ShiftReportData r = reports.getShiftReport(shift);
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
        reports.getShiftReport(shift + 100);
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

    const QList<ShiftReportData> list = reports.getShiftReportsList(day(3), day(5));
    QList<qint64> got;
    for (const auto& r : list)
        got << r.id;
    EXPECT_EQ(got, (QList<qint64>{bare, second, first}));
    const ShiftReportData& raw = list[0];
    EXPECT_EQ(raw.status, "OPEN");
    EXPECT_EQ(raw.expectedCash, 0);
    EXPECT_EQ(raw.actualCash, 0);
    EXPECT_EQ(raw.cashDifference, 0);
    EXPECT_FALSE(raw.closedAt);
    EXPECT_EQ(raw.totalCount, 0);
    EXPECT_TRUE(raw.transactions.isEmpty());
}
