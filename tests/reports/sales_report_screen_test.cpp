/*
 * Drives the sales report screen through real mouse clicks on an offscreen-sized widget and
 * compares what its cards, lists, chart and dialogs show with sales the tests sold beforehand. A
 * test seeds shifts and sales first, then opens the screen, because the screen reads the database
 * in the background once it is created. Later changes are seen through signal spies made after
 * that first load, so a count of 1 means one reload and 0 means none. Amounts follow from two
 * products: the first sells at 50.00 and costs 40, the second sells at 25.00 and costs 15.
 */
#include "core/widgets/error_box.h"
#include "support/unopenable_database.h"
#include "report_fixture.h"

#include "core/widgets/confirm_dialog.h"
#include "core/widgets/segmented_switch.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/reports/screens/sales_report_screen.h"
#include "features/reports/screens/shift_sales_reports_view.h"
#include "features/reports/widgets/metric_card.h"
#include "features/reports/widgets/pdf_report_viewer_modal.h"
#include "features/reports/widgets/sale_manage_dialog.h"
#include "features/reports/widgets/sales_chart_view.h"
#include "features/reports/widgets/sales_transaction_row.h"
#include "features/reports/widgets/shift_pdf_report_viewer_modal.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Adds helpers for this screen to the shared back office setup. The lookups by object name return
// null for a wrong name, and card() and cardSubtitle() dereference that result at once, so a
// renamed card crashes the test instead of failing a check.
class ReportScreenTest : public BackOfficeTest {
protected:
    // Returns the screen after its first load has ended, whether it succeeded or failed. Data must
    // be seeded before this call. A timeout is recorded as a failure, yet the screen is still
    // returned.
    std::unique_ptr<SalesReportScreen> openScreen(int width = 1280)
    {
        auto screen = std::make_unique<SalesReportScreen>();
        screen->resize(width, 800);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    static QString card(SalesReportScreen* s, const char* name) { return s->findChild<MetricCard*>(name)->value(); }
    static QString cardSubtitle(SalesReportScreen* s, const char* name)
    {
        return s->findChild<MetricCard*>(name)->subtitle();
    }
    // The default name is the list of the period tab. The shift tab has its own list, so a test
    // for that one passes the name and the shift view.
    static TransactionListView* list(QWidget* s, const char* name = "transactionList")
    {
        return s->findChild<TransactionListView*>(name);
    }
    // Clicks the row of `saleId` in a transaction list.
    static void tapSale(TransactionListView* view, qint64 saleId)
    {
        // The row is looked up by sale id through the model, so callers don't depend on the sort
        // order of the list.
        auto* model = view->transactionModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            if (index.data(TransactionListModel::SaleIdRole).toLongLong() == saleId) {
                // A row outside the visible part has no clickable spot, so it is scrolled into
                // view first. The click goes to the viewport because that is the widget in which
                // an item view receives mouse events.
                view->scrollTo(index);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return;
            }
        }
        // This failure doesn't stop the caller. The test goes on, and its next check for an open
        // dialog is what ends it.
        ADD_FAILURE() << "sale " << saleId << " is not listed";
    }
    // Polls until a sale dialog is visible and has read its sale, since its buttons and inputs are
    // of use only then. The result is what the last poll found, so it is null when no dialog
    // opened, and callers assert on it.
    static SaleManageDialog* loadedSaleDialog()
    {
        SaleManageDialog* d = nullptr;
        waitUntil([&] { return (d = openDialog<SaleManageDialog>()) && !d->isLoading(); });
        return d;
    }
};

TEST_F(ReportScreenTest, EmptyRangeShowsZerosAndBothEmptyTexts)
{
    auto screen = openScreen();
    EXPECT_EQ(find<QLabel>(screen.get(), "reportHeading")->text(), "Financial & Sales Audit Reports");
    // The default range is the last eight calendar days, today included.
    EXPECT_EQ(find<QLabel>(screen.get(), "reportDateText")->text(), "Date: Mar 08, 2026 to Mar 15, 2026");
    // With no sales the cards show a formatted zero, not an empty text.
    for (const char* name : {"netSalesCard", "totalCostCard", "grossProfitCard", "partnerShareCard"})
        EXPECT_EQ(card(screen.get(), name), "PHP 0.00") << name;
    EXPECT_EQ(cardSubtitle(screen.get(), "netSalesCard"), "0 transactions");
    EXPECT_EQ(cardSubtitle(screen.get(), "totalCostCard"), "Cost of goods sold");
    auto* partnersEmpty = find<QLabel>(screen.get(), "partnerSharesEmpty");
    EXPECT_TRUE(partnersEmpty->isVisible());
    EXPECT_EQ(partnersEmpty->text(), "No profit allocations recorded for this date range.");
    auto* noSales = find<QLabel>(screen.get(), "transactionsEmpty");
    EXPECT_TRUE(noSales->isVisible());
    EXPECT_EQ(noSales->text(), "No transactions found in this date range.");
    EXPECT_FALSE(list(screen.get())->isVisible());
    const SalesChartData& chart = screen->findChild<SalesChartView*>("salesChart")->chartData();
    // One point for each day from Mar 08 to Mar 15, both ends included, even though none has a
    // sale. Eight days are also short enough for daily points instead of monthly ones.
    ASSERT_EQ(chart.points.size(), 8);
    EXPECT_FALSE(chart.monthly);
    // An empty period can still be exported.
    EXPECT_TRUE(find<QPushButton>(screen.get(), "exportPdfButton")->isEnabled());
}

TEST_F(ReportScreenTest, VoidedSaleIsListedDimmedButCountsNowhere)
{
    const qint64 shift = openShift();
    // Two of the first product: 2 x 50.00 = 100.00, with a cost of 2 x 40 = 80 and a profit of 20.
    sell(shift, 2);                 // 100.00, cost 80
    const qint64 voided = sell(shift, 0, 4); // 100.00
    // The voided sale has the same total as the kept one. If it were counted, the net sales card
    // would read 200.00 and the subtitle 2 transactions.
    SaleRepository().voidSale(voided);
    auto screen = openScreen();
    EXPECT_EQ(card(screen.get(), "netSalesCard"), "PHP 100.00");
    EXPECT_EQ(cardSubtitle(screen.get(), "netSalesCard"), "1 transactions");
    EXPECT_EQ(card(screen.get(), "totalCostCard"), "PHP 80.00");
    EXPECT_EQ(card(screen.get(), "grossProfitCard"), "PHP 20.00");

    auto* model = list(screen.get())->transactionModel();
    // Both sales are listed. The later one, which is the voided one, comes first, so row 0 must be
    // dimmed and row 1 must not.
    ASSERT_EQ(model->rowCount(), 2);
    const auto first = SalesTransactionRow::texts(model->rows().at(0), false);
    EXPECT_TRUE(first.dimmed);
    EXPECT_EQ(first.invoice, model->rows().at(0).invoiceNumber + " (VOIDED)");
    EXPECT_EQ(first.total, "Total: PHP 100.00");
    EXPECT_FALSE(SalesTransactionRow::texts(model->rows().at(1), false).dimmed);

    // The chart is summed over its points, so the check holds whichever day the sale falls on. It
    // has to agree with the cards: 100 in sales and 20 in profit.
    double chartSales = 0, chartProfit = 0;
    for (const SalesChartPoint& p : screen->findChild<SalesChartView*>("salesChart")->chartData().points) {
        chartSales += p.netSales;
        chartProfit += p.grossProfit;
    }
    EXPECT_DOUBLE_EQ(chartSales, 100.0);
    EXPECT_DOUBLE_EQ(chartProfit, 20.0);
}

TEST_F(ReportScreenTest, SavedCorrectionReloadsTheCardsAndCloseDoesNot)
{
    const qint64 shift = openShift();
    const qint64 sale = sell(shift, 2, 1); // 125.00
    auto screen = openScreen();
    // Created after the first load, so that load isn't counted.
    QSignalSpy loads(screen.get(), &SalesReportScreen::reportLoaded);
    EXPECT_EQ(card(screen.get(), "netSalesCard"), "PHP 125.00");

    // Closing with the close button answers false: no reload.
    tapSale(list(screen.get()), sale);
    SaleManageDialog* dialog = loadedSaleDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(find<QPushButton>(dialog, "saleCloseButton"), Qt::LeftButton);
    waitUntil([] { return !openDialog<SaleManageDialog>(); });
    // A reload that must not happen can't be waited for, so the event loop runs for a short while
    // to give a wrong one time to show up.
    QTest::qWait(50);
    EXPECT_EQ(loads.count(), 0);

    tapSale(list(screen.get()), sale);
    dialog = loadedSaleDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(find<QPushButton>(dialog, "editSaleButton"), Qt::LeftButton);
    // There is one input for each line of the sale, in line order, so index 0 is the 50.00
    // product.
    auto qty = dialog->findChildren<QLineEdit*>("lineQtyInput");
    ASSERT_EQ(qty.size(), 2);
    qty.at(0)->setText("1");
    // The new total follows the typed quantity before anything is saved: 1 x 50.00 + 1 x 25.00 =
    // 75.00.
    EXPECT_EQ(find<QLabel>(dialog, "newTotalValue")->text(), "PHP 75.00");
    QTest::mouseClick(find<QPushButton>(dialog, "saveCorrectionButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 1; }));
    EXPECT_EQ(card(screen.get(), "netSalesCard"), "PHP 75.00");
    // Profit is worked out again from the corrected lines: 10 on the first product and 10 on the
    // second make 20.00. Before the correction it was 2 x 10 + 10 = 30.00.
    EXPECT_EQ(card(screen.get(), "grossProfitCard"), "PHP 20.00");
}

TEST_F(ReportScreenTest, ATapBesideTheSaleDialogClosesItWithoutAnAnswer)
{
    const qint64 shift = openShift();
    const qint64 sale = sell(shift, 2, 1);
    auto screen = openScreen();
    QSignalSpy loads(screen.get(), &SalesReportScreen::reportLoaded);
    tapSale(list(screen.get()), sale);
    SaleManageDialog* dialog = loadedSaleDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(find<QPushButton>(dialog, "editSaleButton"), Qt::LeftButton);
    // Leaves an unsaved edit in the dialog, so the test can tell that closing it this way discards
    // the change.
    dialog->findChildren<QLineEdit*>("lineQtyInput").at(0)->setText("1");
    // The window under the dialog is dimmed; a tap on it is a tap beside the dialog.
    QWidget* backdrop = dialog->backdrop();
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->window(), screen.get());
    // The backdrop has to cover the whole screen, or a tap near an edge would reach the report
    // underneath.
    EXPECT_EQ(backdrop->geometry(), screen->rect());
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([] { return !openDialog<SaleManageDialog>(); }));
    QTest::qWait(50);
    EXPECT_EQ(loads.count(), 0);
    // A closed dialog's backdrop may still exist as a child of the screen. What matters is that
    // none is left visible, because it would go on catching the clicks meant for the report.
    for (QWidget* left : screen->findChildren<QWidget*>("dialogBackdrop"))
        EXPECT_TRUE(left->isHidden());
    // The edit was dropped: the sale still holds both lines.
    tapSale(list(screen.get()), sale);
    dialog = loadedSaleDialog();
    ASSERT_TRUE(dialog);
    // 2 x 50.00 + 25.00 = 125.00. Had the edit been stored, this would read 75.00.
    EXPECT_EQ(find<QLabel>(dialog, "totalValue")->text(), "PHP 125.00");
    QTest::mouseClick(find<QPushButton>(dialog, "saleCloseButton"), Qt::LeftButton);
}

TEST_F(ReportScreenTest, VoidFromTheDialogAsksThenReloads)
{
    const qint64 shift = openShift();
    sell(shift, 1);
    // Two of the second product make 50.00, the same as the sale before it, so voiding it takes
    // net sales from 100.00 to 50.00.
    const qint64 sale = sell(shift, 0, 2);
    auto screen = openScreen();
    QSignalSpy loads(screen.get(), &SalesReportScreen::reportLoaded);
    tapSale(list(screen.get()), sale);
    SaleManageDialog* dialog = loadedSaleDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(find<QPushButton>(dialog, "voidSaleButton"), Qt::LeftButton);
    ConfirmDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog<ConfirmDialog>()); }));
    EXPECT_EQ(find<QLabel>(confirm, "confirmTitle")->text(), "Void this sale?");
    EXPECT_EQ(find<QLabel>(confirm, "confirmText")->text(),
              "Stock will be returned to inventory and the sale will be excluded from reports.");
    // Cancel keeps the sale.
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    // The sale dialog stays open after the cancel, which is why the same pointer is used again for
    // the second attempt.
    QTest::qWait(30);
    EXPECT_EQ(loads.count(), 0);
    QTest::mouseClick(find<QPushButton>(dialog, "voidSaleButton"), Qt::LeftButton);
    // Each press of the void button opens a confirmation of its own, so the pointer has to be
    // looked up again.
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog<ConfirmDialog>()); }));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 1; }));
    EXPECT_EQ(card(screen.get(), "netSalesCard"), "PHP 50.00");
    // The voided sale leaves the totals but keeps its row.
    EXPECT_EQ(list(screen.get())->transactionModel()->rowCount(), 2);
}

TEST_F(ReportScreenTest, ShiftTabHidesExportAndKeepsTheChosenShiftAcrossReloads)
{
    const qint64 older = openShift(QStringLiteral("Ana"));
    const qint64 olderSale = sell(older, 2);
    // 1095.00 was counted against 1100.00 expected, which gives the discrepancy of -5.00 checked
    // below.
    ShiftRepository().closeShift(QString(), older, 1095.0, 1100.0); // 5 short
    // Ben's shift has to be the newer one. The steps below rely on it being selected at first and
    // on Ana's shift standing in row 1.
    clock->set(QDateTime(QDate(2026, 3, 15), QTime(11, 0)));
    const qint64 newer = openShift(QStringLiteral("Ben"));
    sell(newer, 1);

    auto screen = openScreen();
    QTest::mouseClick(find<QPushButton>(screen.get(), "reportTabSwitchOption1"), Qt::LeftButton);
    EXPECT_EQ(find<QLabel>(screen.get(), "reportHeading")->text(), "Individual Shift Sales Reports");
    EXPECT_FALSE(find<QPushButton>(screen.get(), "exportPdfButton")->isVisible());
    EXPECT_EQ(find<QLabel>(screen.get(), "reportDateText")->text(), "Date: Mar 08, 2026 to Mar 15, 2026");
    ShiftSalesReportsView* view = screen->shiftView();
    // Both conditions are needed: a view that isn't loading may simply not have its shifts yet.
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading() && !view->shifts().isEmpty(); }));
    EXPECT_EQ(view->selectedShiftId(), newer);
    EXPECT_EQ(find<QLabel>(view, "shiftCountBadge")->text(), "2 shifts");
    // An open shift has no counted cash, so a text takes the place of an amount.
    EXPECT_EQ(find<QLabel>(view, "actualCashValue")->text(), "Currently Open / Active");

    // Choose the older shift on the panel, then void its sale from its list.
    auto* shiftList = find<QListView>(view, "shiftList");
    QTest::mouseClick(shiftList->viewport(), Qt::LeftButton, {}, shiftList->visualRect(shiftList->model()->index(1, 0)).center());
    EXPECT_EQ(view->selectedShiftId(), older);
    EXPECT_EQ(find<QLabel>(view, "shiftTitle")->text(), QString("Shift #%1 Overview").arg(older));
    auto* discrepancy = find<QLabel>(view, "discrepancyValue");
    EXPECT_EQ(discrepancy->text(), "PHP -5.00");
    // The label also carries a role property that marks the amount as negative, so the sign isn't
    // shown by the text alone.
    EXPECT_EQ(discrepancy->property("kervoRole").toString(), "negativeValue");
    EXPECT_EQ(view->findChild<MetricCard*>("shiftRevenueCard")->value(), "PHP 100.00");

    // Watches the shift view, not the screen, and starts after the selection so that the reload
    // caused by the void is the one counted.
    QSignalSpy loads(view, &ShiftSalesReportsView::shiftsLoaded);
    tapSale(list(view, "shiftTransactionList"), olderSale);
    SaleManageDialog* dialog = loadedSaleDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(find<QPushButton>(dialog, "voidSaleButton"), Qt::LeftButton);
    ConfirmDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog<ConfirmDialog>()); }));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 1; }));
    // The reload has to find the earlier choice again. Falling back to the newest shift would jump
    // to Ben's and move the user away from the shift being worked on.
    EXPECT_EQ(view->selectedShiftId(), older);
    // Its one sale of 100.00 is voided, so revenue drops to zero while the shift itself stays
    // listed and selected.
    EXPECT_EQ(view->findChild<MetricCard*>("shiftRevenueCard")->value(), "PHP 0.00");
    EXPECT_EQ(view->findChild<MetricCard*>("shiftRevenueCard")->subtitle(), "0 completed sales");

    // A range without the chosen shift chooses the newest of the new range; none: the empty text.
    screen->setRange(QDate(2026, 3, 1), QDate(2026, 3, 2));
    // This wait relies on the loading flag being up by the time setRange() returns. Otherwise it
    // would pass at once on the old shifts.
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }));
    EXPECT_TRUE(view->shifts().isEmpty());
    // With no shifts in the range the selection is empty. The old id must not survive, as it would
    // point to a shift that isn't listed.
    EXPECT_FALSE(view->selectedShiftId().has_value());
    EXPECT_TRUE(find<QLabel>(view, "noShiftsText")->isVisible());
}

TEST_F(ReportScreenTest, ShiftPrintAndExportUseTheSelectedShift)
{
    const qint64 shift = openShift(QStringLiteral("Ana"));
    sell(shift, 1);
    auto screen = openScreen(1000);
    screen->selectTab(1);
    ShiftSalesReportsView* view = screen->shiftView();
    // Printing and exporting act on the selected shift, so the test waits for a selection as well
    // as for the end of the load.
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading() && view->selectedShift(); }));
    // 1000 wide: the chooser is a panel; details are 660 wide, so the buttons go under the header.
    EXPECT_TRUE(view->isWide());
    QTest::mouseClick(find<QPushButton>(view, "printShiftButton"), Qt::LeftButton);
    // The slip is built off the interface thread before the print dialog opens.
    ASSERT_TRUE(waitUntil([&] { return !printer->jobNames.isEmpty(); }));
    // Comparing the whole list also proves that one click sends one job, named after the shift's
    // id.
    ASSERT_EQ(printer->jobNames, QStringList{QString("Shift_Report_%1").arg(shift)});
    QTest::mouseClick(find<QPushButton>(view, "exportShiftPdfButton"), Qt::LeftButton);
    // No wait is needed, because the click returns with the modal already open. For the same
    // reason it has to be opened without blocking.
    auto* modal = openDialog<ShiftPdfReportViewerModal>();
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->titleText(), QString("Shift #%1 Report Preview (Ana)").arg(shift));
    modal->close();
}

TEST_F(ReportScreenTest, LayoutFollowsTheWidth)
{
    auto screen = openScreen(1280);
    // The column count belongs to the row widget that holds the cards, reached here as the parent
    // of one of them.
    auto* cards = qobject_cast<MetricCardRow*>(screen->findChild<MetricCard*>("netSalesCard")->parentWidget());
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->columns(), 4);
    EXPECT_FALSE(list(screen.get())->isCompact());
    screen->resize(900, 700);
    ASSERT_TRUE(waitUntil([&] { return screen->width() == 900; }));
    // Read right after the resize, so the row has to rearrange itself as part of handling the new
    // size. Four cards in two columns give two rows.
    EXPECT_EQ(cards->columns(), 2);
    // Body 852: two rows of cards, rows still wide.
    EXPECT_FALSE(list(screen.get())->isCompact());
    // At this width the tab switch keeps its own size. It stretches across the screen only in the
    // narrow layout checked next.
    EXPECT_FALSE(screen->findChild<SegmentedSwitch*>("reportTabSwitch")->sizePolicy().horizontalPolicy()
                 == QSizePolicy::Expanding);
    screen->resize(700, 700);
    ASSERT_TRUE(waitUntil([&] { return screen->width() == 700; }));
    // Between 900 and 700 both the list rows and the tab switch change to their narrow form.
    EXPECT_TRUE(list(screen.get())->isCompact());
    EXPECT_EQ(screen->findChild<SegmentedSwitch*>("reportTabSwitch")->sizePolicy().horizontalPolicy(),
              QSizePolicy::Expanding);
}

TEST_F(ReportScreenTest, ExportOpensThePeriodPreview)
{
    auto screen = openScreen();
    QTest::mouseClick(find<QPushButton>(screen.get(), "exportPdfButton"), Qt::LeftButton);
    auto* modal = openDialog<PdfReportViewerModal>();
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->titleText(), "PDF Report Preview");
    modal->close();
}

} // namespace

// Beside the 220-wide sidebar a 900 window leaves 680: the screen must not ask for more, or the
// window is pushed wider than the shop's screen.
TEST_F(ReportScreenTest, FitsBesideTheSidebarOfA900Window)
{
    {
        // Fresh, still loading, not yet resized: it already fits.
        SalesReportScreen fresh;
        EXPECT_LE(fresh.minimumSizeHint().width(), 680);
    }
    // Partners with rules give the partner area real content. One name is very long, because a
    // label that can't shrink or wrap would raise the minimum width of the whole screen.
    ProfitSharingRepository sharing;
    for (const char* name : {"Aling Nena", "Maria Santos", "Jose Rizal Mercado y Alonso Realonda of Calamba, Laguna"}) {
        Partner partner;
        partner.name = QString::fromUtf8(name);
        ProfitSharingRule rule;
        // The partner is stored first, since the rule needs the id that the insert returns.
        rule.partnerId = sharing.insertPartner(partner);
        rule.ruleScope = RuleScope::kGlobal;
        rule.calculationType = CalculationType::kPercentage;
        rule.shareValue = 10;
        sharing.insertRule(rule);
    }
    const qint64 shift = openShift();
    // The quantities vary so that rows differ in length. For example i = 0 sells 2 and 0 for
    // 100.00, and i = 11 sells 4 and 3 for 200.00 + 75.00 = 275.00.
    for (int i = 0; i < 30; ++i)
        sell(shift, 2 + i % 3, i % 4);
    auto screen = openScreen(680);
    // Builds the failure message: the visible widgets that ask for more than 680, with name, class
    // and width. It runs only when a check fails, and points to the widget to blame, since the
    // screen's own hint tells no more than the sum.
    const auto widest = [&] {
        QStringList wide;
        for (auto* w : screen->findChildren<QWidget*>())
            if (w->isVisibleTo(screen.get()) && w->minimumSizeHint().width() > 680)
                wide << QStringLiteral("%1 (%2) %3").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                            .arg(w->minimumSizeHint().width());
        return wide.join(QStringLiteral(", ")).toStdString();
    };
    // The minimum hint is compared, not the actual width, because the hint is what forces a window
    // to grow.
    EXPECT_LE(screen->minimumSizeHint().width(), 680) << widest();
    // The shift tab too.
    auto* tabs = screen->findChild<SegmentedSwitch*>();
    ASSERT_NE(tabs, nullptr);
    const auto segments = tabs->findChildren<QPushButton*>();
    ASSERT_GE(segments.size(), 2);
    QTest::mouseClick(segments.at(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    // Switching tabs posts layout requests. They have to be handled before the hint is read, or it
    // could still describe the previous tab.
    QCoreApplication::processEvents();
    EXPECT_LE(screen->minimumSizeHint().width(), 680) << widest();
}

TEST_F(ReportScreenTest, AFailedLoadShowsItsErrorInsteadOfTheSpinner)
{
    // Has to exist before the screen, whose first load starts on its own. Being declared first, it
    // also outlives the screen.
    UnopenableDatabase unopenable;
    auto screen = openScreen();
    auto* error = screen->findChild<ErrorBox*>(QStringLiteral("stateError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    // Only the start of the message is fixed, which leaves room for the cause behind it.
    EXPECT_TRUE(error->message().startsWith(SalesReportScreen::kLoadFailed)) << error->message().toStdString();
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("reportLoadingIndicator"))->isVisible());
}
