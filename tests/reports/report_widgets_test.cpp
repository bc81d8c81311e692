/*
 * Checks the sales report widgets at three levels: grouping transactions into chart points, chart
 * and calendar widgets driven by simulated mouse and keys, and the sale dialog working on a SQLite
 * store. The chart and calendar tests build their input by hand, while the dialog tests inherit
 * the fixture, record a sale and open the dialog on its id. Loading and saving can finish after
 * the call or click that starts them, so the tests poll before reading the result. Child widgets
 * are looked up by object name, so renaming one in the dialogs breaks the tests here.
 */
#include "report_fixture.h"

#include "features/reports/services/sales_chart_data.h"
#include "features/reports/widgets/date_range_picker.h"
#include "core/database/database_helper.h"
#include "core/widgets/confirm_dialog.h"
#include "features/reports/widgets/sale_manage_dialog.h"
#include "features/reports/widgets/sales_chart_view.h"

#include <algorithm>

#include <QComboBox>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Bounds for the picker tests, both inclusive: a range that is too wide is clamped exactly onto
// them, while 2 January 2035 cannot be chosen.
const QDate kFirst(2020, 1, 1);
const QDate kLast(2035, 1, 1);

// Fills just the fields the chart tests vary and leaves the rest of the row at its defaults. The
// time is ISO text with milliseconds, which lets a test place a sale right at the edge of a day.
TransactionRow txn(const QString& createdAt, double total, double profit, const QString& status = SaleStatus::kCompleted)
{
    TransactionRow row;
    row.createdAt = createdAt;
    row.totalAmount = total;
    row.netProfit = profit;
    row.status = status;
    return row;
}

TEST(SalesChartData, DailyBucketsSkipVoidedAndOutOfRangeSales)
{
    const TransactionList rows = {
        txn("2026-03-10T09:00:00.000", 100, 30), txn("2026-03-10T18:00:00.000", 50, 10),
        txn("2026-03-11T09:00:00.000", 999, 999, SaleStatus::kVoided), txn("2026-03-12T23:59:59.999", 20, 5),
        txn("2026-03-13T00:00:00.000", 7, 7), // after the range
    };
    // Both ends of the range are inclusive: the sale at 23:59:59.999 on 12 March counts, the one
    // at midnight on 13 March does not.
    const SalesChartData data = buildSalesChartData(rows, QDate(2026, 3, 10), QDate(2026, 3, 12));
    ASSERT_FALSE(data.monthly);
    // A day without counted sales still gets a point, so the indexes 0 to 2 stand for 10, 11 and
    // 12 March.
    ASSERT_EQ(data.points.size(), 3);
    // The two sales of 10 March add up: 100 + 50 = 150 net and 30 + 10 = 40 profit.
    EXPECT_DOUBLE_EQ(data.points[0].netSales, 150);
    EXPECT_DOUBLE_EQ(data.points[0].grossProfit, 40);
    EXPECT_DOUBLE_EQ(data.points[1].netSales, 0); // the voided day
    EXPECT_DOUBLE_EQ(data.points[2].netSales, 20);
    // A start after the end gives an empty chart; the two dates are not swapped.
    EXPECT_TRUE(buildSalesChartData(rows, QDate(2026, 3, 12), QDate(2026, 3, 10)).points.isEmpty());
}

TEST(SalesChartData, RangesBeyondSixtyTwoDaysArePerMonth)
{
    // 62 days stay daily; 63 days go monthly, first month partial.
    EXPECT_FALSE(buildSalesChartData({}, QDate(2026, 1, 1), QDate(2026, 3, 3)).monthly);
    // January's 31 days, February's 28 and 4 days of March make 63, one past the daily limit.
    // Ending on 3 March, as above, makes 62.
    const SalesChartData data = buildSalesChartData({txn("2026-01-31T10:00:00.000", 5, 1), txn("2026-03-04T10:00:00.000", 8, 2)},
                                                    QDate(2026, 1, 1), QDate(2026, 3, 4));
    ASSERT_TRUE(data.monthly);
    ASSERT_EQ(data.points.size(), 3);
    EXPECT_EQ(data.points[0].start, QDate(2026, 1, 1));
    EXPECT_DOUBLE_EQ(data.points[0].netSales, 5);
    // February has no sales but keeps its point at index 1, so the March sale is found at index 2.
    EXPECT_DOUBLE_EQ(data.points[2].netSales, 8);
}

TEST(SalesChartView, TheAxisNamesTheDaysShown)
{
    // Every range ends on this day. The 31-day case therefore starts on 17 November and steps by
    // four days; its last label is 15 December because the next step, 19 December, falls outside
    // the range.
    const QDate last(2026, 12, 17);
    struct Case {
        int days;
        QStringList labels; // empty: checked by the rule below
    } cases[] = {
        {1, {"Dec 17"}},
        {2, {"Dec 16", "Dec 17"}},
        {7, {"Dec 11", "Dec 12", "Dec 13", "Dec 14", "Dec 15", "Dec 16", "Dec 17"}},
        {31, {"Nov 17", "Nov 21", "Nov 25", "Nov 29", "Dec 03", "Dec 07", "Dec 11", "Dec 15"}},
        {366, {}},
    };
    SalesChartView view;
    for (const Case& c : cases) {
        // Both ends count as days, hence the 1: for 7 days the start is 17 - 6 = 11 December.
        const SalesChartData data = buildSalesChartData({}, last.addDays(1 - c.days), last);
        const auto labels = SalesChartView::axisLabels(data);
        QStringList texts;
        for (const auto& [date, text] : labels) {
            texts.append(text);
            // Each label names a point of the chart.
            EXPECT_TRUE(std::any_of(data.points.begin(), data.points.end(),
                                    [&](const SalesChartPoint& p) { return p.start == date; }))
                << c.days << " days: " << text.toStdString();
        }
        if (!c.labels.isEmpty()) {
            EXPECT_EQ(texts, c.labels) << c.days << " days";
        }
        // The 366-day case has no list of its own, so it rests on these general checks: a bounded
        // number of labels and no text used twice.
        EXPECT_LE(texts.size(), SalesChartView::kMaxAxisLabels) << c.days;
        // Repeated texts collapse in the set, so equal sizes prove that all labels differ.
        EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), texts.size()) << c.days << " days repeat a label";
        view.setData(data);
        // The widget must show the same labels that the static function computes for the same
        // data.
        EXPECT_EQ(view.shownAxisLabels(), texts) << c.days << " days";
    }
    // A year is told by month, from its first.
    const auto year = SalesChartView::axisLabels(buildSalesChartData({}, last.addDays(-365), last));
    // This range runs from 17 December 2025 to 17 December 2026 and so touches two Decembers; the
    // year in the text keeps them apart.
    EXPECT_EQ(year.first().second, "Dec 2025");
}

TEST(SalesChartView, HoverShowsTheDayAndBothAmounts)
{
    SalesChartView view;
    view.resize(700, 320);
    view.show();
    view.setData(buildSalesChartData({txn("2026-03-11T10:00:00.000", 1000000, 250000.5)}, QDate(2026, 3, 10),
                                     QDate(2026, 3, 12)));
    // Lets the event loop run briefly so the shown view can settle its layout before the plot's
    // size is read.
    QTest::qWait(20);
    EXPECT_EQ(view.hoverText(1), "Mar 11, 2026\nNet Sales: PHP 1000000.00\nGross Profit: PHP 250000.50");
    // The mouse over the middle of the plot lands on the middle day.
    QWidget* plot = view.plotWidget();
    // With three points, the one at index 1 sits at half the plot's width.
    const QPoint middle(plot->width() / 2, plot->height() / 2);
    EXPECT_EQ(view.pointAt(middle), 1);
    QTest::mouseMove(plot, middle);
    // The simulated move may reach the widget through the event loop, so the hovered point is
    // polled rather than read at once.
    EXPECT_TRUE(waitUntil([&] { return view.hoveredPoint() == 1; }, 1000));
    // The top left corner belongs to no point, which is reported as -1.
    EXPECT_EQ(view.pointAt(QPoint(1, 1)), -1);
    SalesChartView monthly;
    monthly.setData(buildSalesChartData({}, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    // The range starts in January, so index 11 is December. A monthly point names month and year
    // without a day, and a month without sales shows zero amounts.
    EXPECT_EQ(monthly.hoverText(11), "Dec 2026\nNet Sales: PHP 0.00\nGross Profit: PHP 0.00");
}

TEST(DateRangePicker, StaysWithinItsBounds)
{
    DateRangeCalendar cal(kFirst, kLast);
    // The calendar is never shown in this test, so it gets its size by hand to give the day cells
    // a real area to click.
    cal.resize(cal.sizeHint());
    cal.setRange(QDate(2019, 5, 1), QDate(2040, 1, 1)); // clamped to the bounds
    EXPECT_EQ(cal.rangeStart(), kFirst);
    EXPECT_EQ(cal.rangeEnd(), kLast);
    cal.showMonths(QDate(2010, 1, 1));
    EXPECT_EQ(cal.leftMonth(), QDate(2020, 1, 1));
    EXPECT_FALSE(cal.canGoBack());
    // Two months stand side by side, so the left one can go no further than the month before the
    // last allowed one.
    cal.showMonths(QDate(2040, 6, 1));
    EXPECT_EQ(cal.leftMonth(), QDate(2034, 12, 1)); // January 2035 is the right-hand month
    EXPECT_FALSE(cal.canGoForward());
    // 2 Jan 2035 is shown but cannot be chosen.
    cal.setRange(QDate(2034, 12, 20), QDate(2034, 12, 24));
    cal.showMonths(QDate(2034, 12, 1));
    const QRect beyond = cal.dayRect(QDate(2035, 1, 2));
    // The centre of an empty rectangle would be no usable click position, so the test stops here
    // if the day is not drawn.
    ASSERT_FALSE(beyond.isEmpty());
    // Looking up a day by position also works for days out of bounds; the refusal comes when the
    // day is chosen.
    EXPECT_EQ(cal.dayAt(beyond.center()), QDate(2035, 1, 2));
    QTest::mouseClick(&cal, Qt::LeftButton, {}, beyond.center());
    EXPECT_EQ(cal.rangeStart(), QDate(2034, 12, 20));
    EXPECT_EQ(cal.rangeEnd(), QDate(2034, 12, 24));
    // The keyboard cursor stops at the first day.
    cal.setCursorDate(QDate(2020, 1, 3));
    QTest::keyClick(&cal, Qt::Key_Up);
    // Up moves one week back: 3 January 2020 would become 27 December 2019, so the cursor is held
    // at the first day.
    EXPECT_EQ(cal.cursorDate(), kFirst);
    QTest::keyClick(&cal, Qt::Key_PageUp);
    EXPECT_EQ(cal.cursorDate(), kFirst);
}

TEST(DateRangePicker, KeyboardPicksARangeAndApplies)
{
    // Stays empty until the dialog's callback runs, which is how the test tells an applied range
    // from an abandoned one.
    std::optional<std::pair<QDate, QDate>> picked;
    QWidget parent;
    auto* dialog = DateRangePickerDialog::pick(&parent, kFirst, kLast, QDate(2026, 3, 8), QDate(2026, 3, 15),
                                               [&](QDate s, QDate e) { picked = std::make_pair(s, e); });
    DateRangeCalendar* cal = dialog->calendar();
    // The range ends in March, so March is on the right and February on the left, although the
    // cursor starts on the first day of the range.
    EXPECT_EQ(cal->leftMonth(), QDate(2026, 2, 1)); // the end's month on the right
    EXPECT_EQ(cal->cursorDate(), QDate(2026, 3, 8));
    // Enter picks the start; arrows walk; a day before the start becomes the start.
    QTest::keyClick(cal, Qt::Key_Right);
    QTest::keyClick(cal, Qt::Key_Return);
    EXPECT_EQ(cal->rangeStart(), QDate(2026, 3, 9));
    // The first choice begins a new range and clears the old end, leaving an invalid date until
    // the second choice.
    EXPECT_FALSE(cal->rangeEnd().isValid());
    QTest::keyClick(cal, Qt::Key_Up);
    QTest::keyClick(cal, Qt::Key_Left);
    // Up takes the cursor from 9 to 2 March and Left to 1 March. Picking it makes 1 March the
    // start, and the earlier pick, 9 March, becomes the end.
    QTest::keyClick(cal, Qt::Key_Space);
    EXPECT_EQ(cal->rangeStart(), QDate(2026, 3, 1));
    EXPECT_EQ(cal->rangeEnd(), QDate(2026, 3, 9));
    EXPECT_EQ(dialog->findChild<QLabel*>("dateRangeSummary")->text(), "Mar 01, 2026 – Mar 09, 2026");
    // Page Down moves a month and brings it into view; Enter on a chosen end applies.
    QTest::keyClick(cal, Qt::Key_PageDown);
    QTest::keyClick(cal, Qt::Key_PageDown);
    EXPECT_EQ(cal->cursorDate(), QDate(2026, 5, 1));
    // Two steps lead from 1 March to 1 May. The cursor's month appears on the right, so April is
    // on the left.
    EXPECT_EQ(cal->leftMonth(), QDate(2026, 4, 1));
    QTest::keyClick(cal, Qt::Key_PageUp);
    QTest::keyClick(cal, Qt::Key_PageUp);
    // The cursor is back on 1 March, the start of a complete range, so Enter hands that range to
    // the callback instead of beginning a new one.
    QTest::keyClick(cal, Qt::Key_Return);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->first, QDate(2026, 3, 1));
    EXPECT_EQ(picked->second, QDate(2026, 3, 9));
}

TEST(DateRangePicker, CancelPicksNothing)
{
    bool called = false;
    QWidget parent;
    auto* dialog = DateRangePickerDialog::pick(&parent, kFirst, kLast, QDate(2026, 3, 8), QDate(2026, 3, 15),
                                               [&](QDate, QDate) { called = true; });
    // One choice leaves the range half made; cancelling must discard it without running the
    // callback.
    dialog->calendar()->chooseDay(QDate(2026, 3, 2));
    QTest::mouseClick(dialog->findChild<QPushButton*>("dateRangeCancelButton"), Qt::LeftButton);
    EXPECT_FALSE(called);
}

// Each dialog is held by a unique_ptr local to the test body, so it is destroyed before TearDown
// deletes the top-level dialogs that remain. A dialog kept in a fixture member would be deleted
// twice.
class SaleDialogTest : public BackOfficeTest {
protected:
    // Shows the dialog and polls until loading has ended, because the sale is not ready when the
    // constructor returns. A time-out is recorded as a failure, but the dialog is still returned
    // and the test goes on.
    std::unique_ptr<SaleManageDialog> openSale(qint64 id)
    {
        auto d = std::make_unique<SaleManageDialog>(id);
        d->show();
        EXPECT_TRUE(waitUntil([&] { return !d->isLoading(); }));
        return d;
    }
    // Returns null when no child has that name, and callers use the result unchecked, so a wrong
    // name crashes the test instead of failing an expectation.
    static QLabel* label(QWidget* w, const char* name) { return w->findChild<QLabel*>(name); }
    static QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }
};

TEST_F(SaleDialogTest, ShowsTheStoredSale)
{
    const qint64 shift = openShift(QStringLiteral("Ana"));
    const qint64 id = sell(shift, 2, 1, PaymentMethod::kCash, QStringLiteral("Ann"));
    auto d = openSale(id);
    const Sale sale = *d->sale();
    EXPECT_EQ(label(d.get(), "saleInvoiceLabel")->text(), sale.invoiceNumber);
    EXPECT_EQ(label(d.get(), "saleMetaLabel")->text(), "2026-03-15 10:00 AM  •  Cashier: Ana  •  COMPLETED");
    EXPECT_EQ(label(d.get(), "saleCustomerLabel")->text(), "Customer: Ann");
    EXPECT_FALSE(label(d.get(), "saleQueueBadge")->isVisible());
    const auto summaries = d->findChildren<QLabel*>("lineSummary");
    ASSERT_EQ(summaries.size(), 2);
    // The helper adds rice before soap, so the first summary is the rice line.
    EXPECT_EQ(summaries[0]->text(), "2 x PHP 50.00");
    EXPECT_EQ(label(d.get(), "totalValue")->text(), "PHP 125.00");
    EXPECT_EQ(label(d.get(), "paymentValue")->text(), "PHP 125.00");
    EXPECT_TRUE(button(d.get(), "editSaleButton")->isVisible());
    EXPECT_FALSE(label(d.get(), "saleVoidedText")->isVisible());

    // With an id that no sale has, loading still ends, and the dialog shows a message in place of
    // the sale.
    auto missing = openSale(9999);
    EXPECT_EQ(label(missing.get(), "saleNotFoundText")->text(), "Sale not found");
    EXPECT_FALSE(button(missing.get(), "voidSaleButton")->isVisible());
}

TEST_F(SaleDialogTest, EditingRulesForTotalsAndDroppedLines)
{
    const qint64 shift = openShift();
    const qint64 id = sell(shift, 2, 1); // 125.00
    auto d = openSale(id);
    QTest::mouseClick(button(d.get(), "editSaleButton"), Qt::LeftButton);
    // Both lists follow the order of the sale's lines: index 0 is the rice, index 1 the soap.
    auto qty = d->findChildren<QLineEdit*>("lineQtyInput");
    auto price = d->findChildren<QLineEdit*>("linePriceInput");
    auto* discount = d->findChild<QLineEdit*>("discountInput");
    ASSERT_EQ(qty.size(), 2);
    ASSERT_TRUE(discount);
    // A discount above the subtotal shows 0, never a negative total.
    discount->setText("500");
    // 125 - 500 would be -375, so the shown total stops at zero.
    EXPECT_EQ(label(d.get(), "newTotalValue")->text(), "PHP 0.00");
    discount->setText("");
    EXPECT_EQ(label(d.get(), "newTotalValue")->text(), "PHP 125.00");

    // Every quantity cleared or 0: the error, and nothing written.
    qty[0]->setText("0");
    qty[1]->setText("");
    EXPECT_EQ(d->findChildren<QLabel*>("lineTotal").at(0)->text(), "PHP 0.00");
    QTest::mouseClick(button(d.get(), "saveCorrectionButton"), Qt::LeftButton);
    EXPECT_EQ(d->errorText(), "At least one item is required. Use \"Void Sale\" to cancel the sale.");
    EXPECT_TRUE(label(d.get(), "saleErrorText")->isVisible());
    // Reads the store rather than the dialog, to prove that the refused save left the total at
    // 125.
    EXPECT_DOUBLE_EQ(SaleRepository().getSaleById(id)->totalAmount, 125.0);

    // A price that is not a number saves that line at 0; the zero-quantity line is dropped.
    qty[1]->setText("3");
    // The rice quantity is still 0 from the step above, so the soap line alone is saved, with 3
    // pieces at price 0.
    price[1]->setText(".");
    discount->setText("500");
    d->findChild<QComboBox*>("paymentMethodCombo")->setCurrentText(PaymentMethod::kGcash);
    QTest::mouseClick(button(d.get(), "saveCorrectionButton"), Qt::LeftButton);
    // The click returns before the save is complete. Both the accepted result and the hidden
    // window are awaited, so the sale is read after the dialog has finished.
    ASSERT_TRUE(waitUntil([&] { return d->result() == QDialog::Accepted && !d->isVisible(); }));
    const Sale saved = *SaleRepository().getSaleById(id);
    ASSERT_EQ(saved.items.size(), 1);
    EXPECT_EQ(saved.items[0].productCode, "S-1");
    EXPECT_EQ(saved.items[0].quantity, 3);
    EXPECT_DOUBLE_EQ(saved.items[0].unitPrice, 0.0);
    EXPECT_DOUBLE_EQ(saved.discountAmount, 500.0); // passed on unchanged
    // 3 x 0 - 500 would be negative; the stored total is held at 0 while the discount keeps its
    // full 500.
    EXPECT_DOUBLE_EQ(saved.totalAmount, 0.0);
    EXPECT_EQ(saved.paymentMethod, PaymentMethod::kGcash);
}

TEST_F(SaleDialogTest, TheDialogGrowsToShowTheWholeBodyWhenEditing)
{
    // Names of 60 letters wrap the header over more lines.
    const qint64 shift = openShift(QStringLiteral("Ma. Concepcion Villanueva-Dela Cruz Santos Reyes Bautista II"));
    auto d = openSale(sell(shift, 2, 1, PaymentMethod::kGcash,
                           QStringLiteral("Aling Rosario Dimaculangan-Panganiban Catering Services Inc")));
    auto* scroll = d->findChild<QScrollArea*>("saleBodyScroll");
    ASSERT_TRUE(scroll);
    // Handles pending layout and resize events, without which the sizes read below could be out of
    // date.
    QCoreApplication::processEvents();
    // A scroll bar maximum of 0 means that the whole body fits and there is nothing to scroll.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    // The body ends above the buttons: nothing is drawn over the last amount.
    auto bottomOfBody = [&] { return scroll->mapTo(d.get(), QPoint(0, scroll->height())).y(); };
    // Both edges are mapped into the dialog's coordinates; the raw positions are relative to
    // different parents and could not be compared.
    auto topOfButtons = [&] { return button(d.get(), "voidSaleButton")->mapTo(d.get(), QPoint(0, 0)).y(); };
    EXPECT_LE(bottomOfBody(), topOfButtons());
    // The height before editing is the baseline: the edit fields need more room, and the dialog
    // must grow for them rather than scroll.
    const int viewing = d->height();
    QTest::mouseClick(button(d.get(), "editSaleButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_GT(d->height(), viewing);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(bottomOfBody(), topOfButtons());
    EXPECT_TRUE(label(d.get(), "newTotalValue")->isVisible());
}

TEST_F(SaleDialogTest, CancelDropsEditsAndAVoidedSaleIsReadOnly)
{
    const qint64 shift = openShift();
    const qint64 id = sell(shift, 1);
    auto d = openSale(id);
    QTest::mouseClick(button(d.get(), "editSaleButton"), Qt::LeftButton);
    d->findChildren<QLineEdit*>("lineQtyInput").at(0)->setText("9");
    QTest::mouseClick(button(d.get(), "cancelEditButton"), Qt::LeftButton);
    // Cancelling may load the sale again, so the labels are read once loading has ended.
    ASSERT_TRUE(waitUntil([&] { return !d->isLoading(); }));
    EXPECT_FALSE(d->isEditing());
    // The line shows the stored quantity of 1, so the typed 9 is gone.
    EXPECT_EQ(d->findChildren<QLabel*>("lineSummary").at(0)->text(), "1 x PHP 50.00");
    // Reprint prints the stored sale.
    QTest::mouseClick(button(d.get(), "printReceiptButton"), Qt::LeftButton);
    // The receipt is built off the interface thread before the print dialog opens.
    ASSERT_TRUE(waitUntil([&] { return !printer->jobNames.isEmpty(); }));
    // Comparing the whole list also proves that one click made exactly one job, named after the
    // invoice.
    EXPECT_EQ(printer->jobNames, QStringList{"Receipt_" + d->sale()->invoiceNumber});

    // The sale is voided in the store, not through the open dialog, so a second dialog is opened
    // to load the new status.
    SaleRepository().voidSale(id);
    auto voided = openSale(id);
    EXPECT_TRUE(label(voided.get(), "saleVoidedText")->isVisible());
    EXPECT_EQ(label(voided.get(), "saleVoidedText")->text(), "This sale is voided and can no longer be edited.");
    for (const char* name : {"voidSaleButton", "printReceiptButton", "editSaleButton"})
        EXPECT_FALSE(button(voided.get(), name)->isVisible()) << name;
    // Voiding does not clear the amounts: the sale still shows 1 x 50.
    EXPECT_EQ(label(voided.get(), "totalValue")->text(), "PHP 50.00");
}

// A correction or a void the database refuses: its text in the dialog, the dialog still open
// with its edits, and not a row or a stock count changed.
TEST_F(SaleDialogTest, AFailedCorrectionOrVoidShowsItsErrorAndChangesNothing)
{
    const qint64 shift = openShift();
    const qint64 id = sell(shift, 2, 1); // 125.00
    SqliteDatabase& db = DatabaseHelper::instance().database();
    // Joins the stock of all products into one string, so a single comparison covers them all.
    auto stock = [&] { return db.scalar("SELECT group_concat(stock_quantity, ',') FROM products ORDER BY id").toString(); };
    // Joins status, total and number of lines into one string. The id is bound once and used in
    // both the outer query and the subquery through ?1.
    auto saleRow = [&] {
        return db.scalar("SELECT status || ' ' || total_amount || ' ' || (SELECT count(*) FROM sale_items "
                         "WHERE sale_id = ?1) FROM sales WHERE id = ?1", {id}).toString();
    };
    // Taken after the sale and before the trigger exists, so both snapshots hold the state that
    // every failed write must leave behind.
    const QString stockBefore = stock();
    const QString saleBefore = saleRow();

    {
        // Each dialog lives in its own block, so this one is destroyed before the one for the void
        // is opened.
        auto d = openSale(id);
        QTest::mouseClick(button(d.get(), "editSaleButton"), Qt::LeftButton);
        // Going from 2 to 1 would change the stock as well as the total, so a half-finished
        // correction would be noticed.
        d->findChildren<QLineEdit*>("lineQtyInput").at(0)->setText("1");
        // From here the database refuses every write to the sale.
        db.execute("CREATE TEMP TRIGGER refuse_sale_write BEFORE UPDATE ON sales "
                   "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        // A TEMP trigger is seen only by the connection that created it, so the failure appears
        // only if the dialog writes through the same connection.
        QTest::mouseClick(button(d.get(), "saveCorrectionButton"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !d->errorText().isEmpty(); }));
        EXPECT_TRUE(d->errorText().contains("disk I/O error")) << d->errorText().toStdString();
        EXPECT_TRUE(label(d.get(), "saleErrorText")->isVisible());
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->isEditing());
        EXPECT_EQ(d->findChildren<QLineEdit*>("lineQtyInput").at(0)->text(), "1");
        // The button is usable again after the failure, so the same edits can be sent once more.
        EXPECT_TRUE(button(d.get(), "saveCorrectionButton")->isEnabled());
        // In SQLite, ABORT undoes only the statement that failed. Stock or line changes made
        // earlier in the same transaction would survive unless the whole transaction is rolled
        // back, which these two checks prove.
        EXPECT_EQ(stock(), stockBefore);
        EXPECT_EQ(saleRow(), saleBefore);
    }
    {
        auto d = openSale(id);
        QTest::mouseClick(button(d.get(), "voidSaleButton"), Qt::LeftButton);
        ConfirmDialog* confirm = nullptr;
        // The lambda stores what it finds while polling: null keeps the wait going, and the first
        // visible confirmation ends it with the pointer set.
        ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog<ConfirmDialog>()); }));
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // The trigger from the first block is still in force, so the confirmed void meets the same
        // error.
        ASSERT_TRUE(waitUntil([&] { return !d->errorText().isEmpty(); }));
        EXPECT_TRUE(d->errorText().contains("disk I/O error")) << d->errorText().toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(button(d.get(), "voidSaleButton")->isEnabled());
        EXPECT_EQ(stock(), stockBefore);
        EXPECT_EQ(saleRow(), saleBefore);
    }
    // Dropped only after both blocks, because the correction and the void each have to run into
    // it.
    db.execute("DROP TRIGGER refuse_sale_write");
}

} // namespace
