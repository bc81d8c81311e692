/*
 * Builds the shop's printed documents and reads them back: text, page count, page size and QR
 * codes are taken from the PDF bytes instead of comparing files. The first tests call the builders
 * directly, and later ones drive the preview dialogs with a fake printer and share installed
 * through plugins(). Previews are built in the background, so those tests wait on the panel's
 * state before they look at pages or bytes. The fixture fixes the clock, resets the settings and
 * drains background work, because documents print the current time and the store details.
 */
#include "support/document_text.h"
#include "support/fake_printer.h"
#include "support/fake_share.h"

#include "core/errors.h"
#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "core/services/store_settings_service.h"
#include "core/services/thermal_printer_service.h"
#include "core/widgets/pdf_preview_panel.h"
#include "features/products/widgets/product_catalog_print_modal.h"
#include "features/reports/services/report_pdf_builder.h"
#include "features/reports/widgets/pdf_report_viewer_modal.h"
#include "features/reports/widgets/shift_pdf_report_viewer_modal.h"
#include "support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <QTest>
#include <gtest/gtest.h>

using namespace tavrin;

using tavrin::test::inOrder;

namespace {

// The amounts agree with each other: 1000 float + 475 cash = 1475 expected, 475 + 120 = 595 sales,
// 595 - 300 = 295 profit. With a difference of -25 the counted cash becomes 1450. An open shift
// leaves the closing time, counted cash and difference unset, and the difference argument is then
// ignored.
ShiftReportData shiftData(bool closed, double difference)
{
    ShiftReportData r;
    r.id = 7;
    r.cashierName = QStringLiteral("Maria");
    r.status = closed ? QStringLiteral("CLOSED") : QStringLiteral("OPEN");
    r.openedAt = QDateTime(QDate(2026, 12, 15), QTime(8, 0));
    if (closed) {
        r.closedAt = QDateTime(QDate(2026, 12, 15), QTime(17, 30));
        r.actualCash = 1475 + difference;
        r.cashDifference = difference;
    }
    r.startingCash = 1000;
    r.expectedCash = 1475;
    r.cashSales = 475;
    r.digitalSales = 120;
    r.totalSales = 595;
    r.totalCount = 4;
    r.totalCost = 300;
    r.grossProfit = 295;
    return r;
}

// Fields are derived from the id so that a row can be recognised in the PDF text. Id 80 gives
// invoice INV-20261215-0080, minute 80 % 60 = 20 and so 10:20, a total of 180 and a profit of 180
// - 50 = 130.
TransactionRow txn(qint64 id, const QString& status, std::optional<qint64> priority, std::optional<QString> customer)
{
    TransactionRow t;
    t.id = id;
    t.invoiceNumber = QStringLiteral("INV-20261215-%1").arg(id, 4, 10, QChar('0'));
    t.customerName = customer;
    t.priorityNumber = priority;
    t.status = status;
    t.createdAt = QStringLiteral("2026-12-15T10:%1:00.000").arg(id % 60, 2, 10, QChar('0'));
    t.paymentMethod = QStringLiteral("CASH");
    t.totalAmount = 100.0 + id;
    t.totalCost = 50.0;
    t.netProfit = 50.0 + id;
    t.cashierName = QStringLiteral("Maria");
    return t;
}

// The category is the same for each product; the A4 catalogue prints it after the code, as in
// "(Drinks)".
Product product(qint64 id, const QString& code, const QString& name, double price)
{
    Product p;
    p.id = id;
    p.code = code;
    p.name = name;
    p.sellingPrice = price;
    p.category = QStringLiteral("Drinks");
    return p;
}

class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tavrin::test::freshSettings();
        // One day after the sample shifts and sales. Reports print this moment as "Generated:
        // 2026-12-16 09:15 AM".
        Clock::install(std::make_shared<FixedClock>(QDateTime(QDate(2026, 12, 16), QTime(9, 15))));
    }
    void TearDown() override
    {
        // Nothing built for this test may reach the next one's printer.
        async::waitForIdle();
        // Finished background work may have queued its result for this thread. Delivering it here,
        // before the plugins are cleared, keeps it from arriving during the next test.
        QCoreApplication::processEvents();
        plugins().clear();
    }
};

} // namespace

TEST_F(DocumentsTest, ShiftSlipOpenAndClosed)
{
    // The slip of an open shift still prints the counted cash and the difference, as zero, but
    // leaves out the "Closed:" line.
    const QByteArray open = ThermalPrinterService::buildShiftReportDocument(shiftData(false, 0));
    const QString o = tavrin::test::pdfText(open);
    EXPECT_TRUE(inOrder(o, {"TAVRIN", "by Kervo Tech", "END OF SHIFT REPORT", "Shift ID:", "#7", "Cashier:", "Maria",
                            "Opened:", "2026-12-15 08:00 AM", "Starting Cash", "PHP 1000.00", "Cash Sales",
                            "PHP 475.00", "Digital Sales", "PHP 120.00", "Total Sales", "PHP 595.00",
                            "Transactions", "4", "Expected Cash", "PHP 1475.00", "Actual Counted", "PHP 0.00",
                            "Difference", "+PHP 0.00", "_______________________", "Cashier Signature",
                            "_______________________", "Manager Signature"}));
    EXPECT_FALSE(o.contains("Closed:"));
    // 136.06 points is 48 mm (48 / 25.4 * 72), a width for a receipt roll.
    EXPECT_NEAR(tavrin::test::pdfPageSize(open).width(), 136.06, 0.01);

    // The sign is placed differently by case: a shortage prints "PHP -25.00", while zero and a
    // surplus put the plus in front, "+PHP 25.00".
    const QString shortText = tavrin::test::pdfText(ThermalPrinterService::buildShiftReportDocument(shiftData(true, -25)));
    EXPECT_TRUE(inOrder(shortText, {"Opened:", "Closed:", "2026-12-15 05:30 PM", "Actual Counted", "PHP 1450.00",
                                    "Difference", "PHP -25.00"}));
    const QString over = tavrin::test::pdfText(ThermalPrinterService::buildShiftReportDocument(shiftData(true, 25)));
    EXPECT_TRUE(inOrder(over, {"Difference", "+PHP 25.00"}));
}

TEST_F(DocumentsTest, ShiftSlipIsBuiltOffTheInterfaceThreadThenPrinted)
{
    auto printer = std::make_shared<tavrin::test::FakePrinter>();
    plugins().setPrinter(printer);
    ThermalPrinterService::printShiftReport(shiftData(true, 0));
    // The print dialog opens only once the slip is built.
    EXPECT_TRUE(printer->jobs.isEmpty());
    // The finished slip is handed over through the event loop, so the test has to keep it turning
    // until the job arrives.
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return !printer->jobs.isEmpty(); }));
    ASSERT_EQ(printer->jobs.size(), 1);
    EXPECT_EQ(printer->jobs[0].name, "Shift_Report_7");
    EXPECT_TRUE(tavrin::test::pdfText(printer->jobs[0].bytes).contains("END OF SHIFT REPORT"));
}

TEST_F(DocumentsTest, PeriodReportWithSalesAndEmpty)
{
    // The store name is printed in capitals, and the address and phone are joined into one line by
    // " | ".
    StoreSettingsService::saveSettings("12 Rizal St", "", "0917 555 0101", std::nullopt, "Kape Corner", "");
    OverallReportData r;
    r.startDate = QDateTime(QDate(2026, 12, 1), QTime());
    r.endDate = QDateTime(QDate(2026, 12, 15), QTime());
    // With no sales and no partners the headings and totals are still printed, as zeros, and a
    // sentence takes the place of the partner table.
    const QString empty = tavrin::test::pdfText(buildReportPdfDocument(r));
    EXPECT_TRUE(inOrder(empty, {"KAPE CORNER", "12 Rizal St | Tel: 0917 555 0101", "FINANCIAL & SALES AUDIT REPORT",
                                "Date Range: Dec 01, 2026 - Dec 15, 2026 | Generated: 2026-12-16 09:15 AM",
                                "Executive Summary", "Metric", "Amount (PHP)", "Total Completed Transactions", "0",
                                "Gross Sales", "PHP 0.00", "Total Profit Distributed (Partners)", "PHP 0.00",
                                "Partner Profit Sharing Breakdown",
                                "No profit sharing allocations recorded in this date range.",
                                "Detailed Sales Audit Log", "Invoice #", "Customer / Queue", "Date & Time", "Cashier",
                                "Pay", "Total", "Profit"}));

    r.totalCount = 80;
    r.partnerShares = {PartnerShare{{"partner_id", 1}, {"partner_name", "Ana"}, {"total_share", 150.5}}};
    r.totalPartnerShare = 150.5;
    // Rows are added from 80 down to 1, and the report must keep that order instead of sorting.
    // Only sale 12 has a queue number and a customer, which print as "#12 - Ann"; a sale with
    // neither prints "-".
    for (int i = 80; i >= 1; --i)
        r.allTransactions.append(txn(i, "COMPLETED", i == 12 ? std::optional<qint64>(12) : std::nullopt,
                                     i == 12 ? std::optional<QString>("Ann") : std::nullopt));
    const QByteArray pdf = buildReportPdfDocument(r);
    EXPECT_GE(tavrin::test::pdfPageCount(pdf), 2);
    // Each page is measured, not just the first: 595.28 by 841.89 points is A4.
    for (int p = 0; p < tavrin::test::pdfPageCount(pdf); ++p) {
        const QSizeF s = tavrin::test::pdfPageSize(pdf, p);
        EXPECT_NEAR(s.width(), 595.28, 0.01);
        EXPECT_NEAR(s.height(), 841.89, 0.01);
    }
    const QString t = tavrin::test::pdfText(pdf);
    EXPECT_TRUE(inOrder(t, {"Partner Name", "Allocated Share (PHP)", "Ana", "PHP 150.50", "Detailed Sales Audit Log",
                            "INV-20261215-0080", "-", "2026-12-15 10:20 AM", "Maria", "CASH", "PHP 180.00",
                            "PHP 130.00", "INV-20261215-0012", "#12 - Ann", "INV-20261215-0001"}));
    // The table goes on with its header on the next page.
    EXPECT_TRUE(tavrin::test::pdfText(pdf, 1).simplified().startsWith("Invoice #"));
}

TEST_F(DocumentsTest, ShiftReportOpenClosedAndEmpty)
{
    ShiftReportData open = shiftData(false, 0);
    const QString o = tavrin::test::pdfText(buildShiftReportPdfDocument(open));
    EXPECT_TRUE(inOrder(o, {"CASHIER SHIFT SALES REPORT", "Shift #7 (OPEN) | Cashier: Maria",
                            "Opened: 2026-12-15 08:00 AM | Closed: ACTIVE / STILL OPEN", "Cashier & Drawer Summary",
                            "Metric / Cash Movement", "Starting Float", "PHP 1000.00", "Expected Drawer Cash",
                            "Detailed Sales Transactions for Shift #7", "Invoice #", "Payment",
                            "No sales recorded for this shift."}));
    // Unlike the slip, this report drops the counted cash and difference rows for an open shift
    // instead of showing zeros, and leaves out the notes heading when there are no notes.
    EXPECT_FALSE(o.contains("Actual Drawer Counted"));
    EXPECT_FALSE(o.contains("Cash Difference"));
    EXPECT_FALSE(o.contains("Shift Notes:"));

    ShiftReportData closed = shiftData(true, -25);
    closed.notes = QStringLiteral("Drawer short after a rush");
    // A voided sale is still listed. The first sale has a queue number and a customer that is set
    // but blank, so it prints "#4" alone; the second has a name and no number, so it prints "Ann"
    // alone.
    closed.transactions = {txn(3, "VOIDED", 4, QString()), txn(2, "COMPLETED", std::nullopt, QString("Ann"))};
    const QString c = tavrin::test::pdfText(buildShiftReportPdfDocument(closed));
    EXPECT_TRUE(inOrder(c, {"Shift #7 (CLOSED)", "Closed: 2026-12-15 05:30 PM", "Actual Drawer Counted",
                            "PHP 1450.00", "Cash Difference (Over / Short)", "PHP -25.00",
                            "Shift Notes: Drawer short after a rush", "INV-20261215-0003", "#4",
                            "INV-20261215-0002", "Ann"}));
    EXPECT_FALSE(c.contains("No sales recorded"));
}

TEST_F(DocumentsTest, CatalogueRowsPerPageArithmetic)
{
    const QSizeF a4(595.28, 841.89);
    // Seven products at three per row need three rows, and three rows fit on the sheet, so one
    // page is enough.
    auto plan = ProductCatalogPrintModal::planSheets(a4, 3, 7, false, false, false);
    EXPECT_EQ(plan.letterheadEstimate, 78);
    EXPECT_EQ(plan.rowsPerPage, 3);
    EXPECT_EQ(plan.pageCount, 1);
    // With the three flags on, the letterhead estimate doubles from 78 to 156 points and costs one
    // row. Two rows of three hold six cards, so the seventh product needs a second page.
    plan = ProductCatalogPrintModal::planSheets(a4, 3, 7, true, true, true);
    EXPECT_EQ(plan.letterheadEstimate, 156);
    EXPECT_EQ(plan.rowsPerPage, 2);
    EXPECT_EQ(plan.pageCount, 2);
    // Four cards per row give 16 a page, which is four rows; one per row gives two rows, as wider
    // cards are taller too. An empty list still plans one page.
    EXPECT_EQ(ProductCatalogPrintModal::planSheets(a4, 4, 1, false, false, false).cardsPerPage, 16);
    EXPECT_EQ(ProductCatalogPrintModal::planSheets(a4, 1, 1, false, false, false).cardsPerPage, 2);
    EXPECT_EQ(ProductCatalogPrintModal::planSheets(a4, 3, 0, false, false, false).pageCount, 1);
}

TEST_F(DocumentsTest, CataloguePagesAndQrCodes)
{
    QList<Product> products;
    for (int i = 1; i <= 7; ++i)
        products.append(product(i, QStringLiteral("P-%1").arg(i), QStringLiteral("Product %1").arg(i), 10 * i));
    // The code is what the QR symbol carries, so one with spaces shows that it is encoded whole.
    products[0].code = QStringLiteral("iced tea large");
    // The test doesn't create this file, so the generator meets an image path it can't load and
    // must still lay out the seven cards.
    products[1].imagePath = QDir(tavrin::test::testHome()).filePath("deleted.png");

    StoreSettingsService::saveSettings("", "", "", std::nullopt, "Kape", "");
    QByteArray pdf = ProductCatalogPrintModal::generate(products, ProductCatalogPrintModal::kPaperA4, 3);
    ASSERT_EQ(tavrin::test::pdfPageCount(pdf), 1);
    EXPECT_TRUE(inOrder(tavrin::test::pdfText(pdf), {"KAPE", "PRODUCT CATALOG & QR MENU", "Page 1 of 1",
                                                     "Product 1", "Code: iced tea large (Drinks)", "No Image",
                                                     "Product 7", "PRICE", "PHP 70.00"}));
    // Decoding the rendered page proves that the symbols can be read, not merely that something
    // was drawn. Seven results means one for each product.
    const QStringList codes = tavrin::test::decodeQrCodes(tavrin::test::pdfPageImage(pdf, 0, 4));
    EXPECT_TRUE(codes.contains("iced tea large")) << codes.join("|").toStdString();
    EXPECT_EQ(codes.size(), 7);

    const QString logo = QDir(tavrin::test::testHome()).filePath("shop-logo.png");
    // QFile::copy doesn't overwrite, so a logo left by an earlier run would make the copy fail.
    QFile::remove(logo);
    ASSERT_TRUE(QFile::copy(":/assets/images/logo.png", logo));
    // The same seven products now take two pages: the logo, address and tagline make the
    // letterhead taller, leaving room for two rows of three, and Product 7 moves to the second
    // page.
    StoreSettingsService::saveSettings("12 Rizal St", logo, "", std::nullopt, "Kape", "Fresh");
    pdf = ProductCatalogPrintModal::generate(products, ProductCatalogPrintModal::kPaperA4, 3);
    ASSERT_EQ(tavrin::test::pdfPageCount(pdf), 2);
    EXPECT_TRUE(tavrin::test::pdfText(pdf, 0).contains("Page 1 of 2"));
    EXPECT_TRUE(tavrin::test::pdfText(pdf, 1).contains("Page 2 of 2"));
    EXPECT_TRUE(tavrin::test::pdfText(pdf, 1).contains("Product 7"));

    // An empty selection still gives one page, carrying a message. 612 points is the 8.5 inch
    // width of Letter paper.
    pdf = ProductCatalogPrintModal::generate({}, ProductCatalogPrintModal::kPaperLetter, 3);
    ASSERT_EQ(tavrin::test::pdfPageCount(pdf), 1);
    EXPECT_NEAR(tavrin::test::pdfPageSize(pdf).width(), 612, 0.01);
    EXPECT_TRUE(tavrin::test::pdfText(pdf).contains("No products selected for catalog."));

    // On the 80 mm roll (80 / 25.4 * 72 = 226.77 points) the cards follow each other on one page,
    // with neither the "No Image" placeholder nor page numbers.
    pdf = ProductCatalogPrintModal::generate(products.mid(0, 2), ProductCatalogPrintModal::kPaper80mm, 3);
    ASSERT_EQ(tavrin::test::pdfPageCount(pdf), 1);
    EXPECT_NEAR(tavrin::test::pdfPageSize(pdf).width(), 226.77, 0.01);
    const QString roll = tavrin::test::pdfText(pdf);
    EXPECT_TRUE(inOrder(roll, {"KAPE", "Fresh", "12 Rizal St", "PRODUCT CATALOG & QR MENU", "Product 1",
                               "Code: iced tea large", "PHP 10.00", "Product 2", "Code: P-2", "PHP 20.00"}));
    EXPECT_FALSE(roll.contains("No Image"));
    EXPECT_FALSE(roll.contains("Page 1"));
    EXPECT_TRUE(tavrin::test::decodeQrCodes(tavrin::test::pdfPageImage(pdf, 0, 4)).contains("iced tea large"));
}

TEST_F(DocumentsTest, CatalogueDialogOptionsAndPrint)
{
    auto printer = std::make_shared<tavrin::test::FakePrinter>();
    plugins().setPrinter(printer);
    QList<Product> products{product(1, "A1", "Apple Juice", 55)};
    ProductCatalogPrintModal dialog(products);
    dialog.show();
    auto* panel = dialog.previewPanel();
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return !panel->isBusy() && panel->pageCount() == 1; }));
    dialog.resize(1050, 780);
    QApplication::processEvents();
    // The panel renders again only after a resize has settled, so the test waits past that delay
    // before it looks at the page image.
    QTest::qWait(PdfPreviewPanel::kResizeSettleMs + 50);
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return !panel->pageImage(0).isNull(); }));
    const QImage page = panel->pageImage(0);
    // Dividing by the device pixel ratio turns image pixels into logical ones. The page may be 700
    // wide at most, and the extra half allows for rounding.
    EXPECT_LE(page.width() / page.devicePixelRatio(), 700.5);
    auto* perRow = dialog.findChild<QComboBox*>("catalogPerRowBox");
    auto* paper = dialog.findChild<QComboBox*>("catalogPaperBox");
    // Index 0 means one card per row. The roll chosen next hides this box, but the choice is kept
    // and applies again when the paper goes back to A4.
    perRow->setCurrentIndex(0);
    paper->setCurrentIndex(2);
    EXPECT_FALSE(perRow->isVisible());
    // The page count was 1 before the change as well, so this wait depends on the panel being busy
    // by the time setCurrentIndex returns.
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return !panel->isBusy() && panel->pageCount() == 1; }));
    EXPECT_NEAR(tavrin::test::pdfPageSize(panel->bytes()).width(), 226.77, 0.01);
    paper->setCurrentIndex(0);
    EXPECT_TRUE(perRow->isVisible());
    EXPECT_EQ(dialog.cardsPerRow(), 1);
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return !panel->isBusy() && !panel->bytes().isEmpty(); }));
    EXPECT_NEAR(tavrin::test::pdfPageSize(panel->bytes()).width(), 595.28, 0.01);
    panel->findChild<QPushButton*>("pdfPrintButton")->click();
    // No wait is needed: the preview already holds the whole document, so the click prints those
    // same bytes without a new build.
    ASSERT_EQ(printer->jobs.size(), 1);
    EXPECT_EQ(printer->jobs[0].name, "Product_Catalog_Menu.pdf");
    EXPECT_EQ(printer->jobs[0].bytes, panel->bytes());
}

TEST_F(DocumentsTest, ALargeCatalogueIsShownPageByPageAndBuiltWholeOnlyToPrint)
{
    auto printer = std::make_shared<tavrin::test::FakePrinter>();
    plugins().setPrinter(printer);
    QList<Product> products;
    for (int i = 1; i <= 300; ++i)
        products.append(product(i, QStringLiteral("BIG-%1").arg(i), QStringLiteral("Big Item %1").arg(i), 10 + i));
    ProductCatalogPrintModal dialog(products);
    dialog.resize(1050, 780);
    dialog.show();
    auto* panel = dialog.previewPanel();
    // 9 cards a page: 34 pages, the first shown without building the rest.
    ASSERT_TRUE(tavrin::test::waitUntil(
        [&] { return panel->pageCount() == 34 && !panel->isRendering() && !panel->pageImage(0).isNull(); }));
    EXPECT_TRUE(panel->isPaged());
    // A paged preview holds page images but no complete document, so bytes() stays empty until
    // something asks for the whole.
    EXPECT_TRUE(panel->bytes().isEmpty());
    auto* bar = panel->findChild<QScrollArea*>("pdfPagesScroll")->verticalScrollBar();
    // Scrolling to the end is what brings the last page in; index 33 is page 34.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return !panel->pageImage(33).isNull(); }));
    // The 33 pages before it hold 33 * 9 = 297 products, which leaves 298 to 300 for this one.
    const QString lastPage = tavrin::test::pdfText(
        ProductCatalogPrintModal::generateSheetPage(products, ProductCatalogPrintModal::kPaperA4, 3, 33));
    EXPECT_TRUE(tavrin::test::inOrder(lastPage, {"Page 34 of 34", "Big Item 298", "Big Item 300"}));

    // Printing builds the whole first; a cancel stops it and prints nothing.
    auto* print = panel->findChild<QPushButton*>("pdfPrintButton");
    print->click();
    EXPECT_TRUE(panel->isBuildingWhole());
    EXPECT_FALSE(print->isEnabled());
    panel->findChild<QPushButton*>("pdfCancelBuildButton")->click();
    EXPECT_FALSE(panel->isBuildingWhole());
    EXPECT_TRUE(print->isEnabled());
    // Gives a cancelled build time to deliver a late result, which would show up as a print job.
    QTest::qWait(50);
    EXPECT_TRUE(printer->jobs.isEmpty());

    print->click();
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return printer->jobs.size() == 1; }, 60000));
    const QByteArray whole = printer->jobs[0].bytes;
    EXPECT_EQ(tavrin::test::pdfPageCount(whole), 34);
    const QString text = tavrin::test::pdfText(whole);
    // The line break after the name matters: "Big Item 1" is also the start of "Big Item 10", so a
    // bare search would find it even if its own card were missing.
    for (const Product& p : products)
        EXPECT_TRUE(text.contains(p.name + QLatin1Char('\n')) || text.contains(p.name + QLatin1Char('\r'))) << p.name.toStdString();
    // After printing, the panel keeps the whole document it built.
    EXPECT_EQ(panel->bytes(), whole);
}

TEST_F(DocumentsTest, ReportDialogsPreviewPrintShareAndError)
{
    auto printer = std::make_shared<tavrin::test::FakePrinter>();
    auto share = std::make_shared<tavrin::test::FakeShare>();
    plugins().setPrinter(printer);
    plugins().setShare(share);

    ShiftPdfReportViewerModal shift(shiftData(true, 0));
    EXPECT_EQ(shift.titleText(), "Shift #7 Report Preview (Maria)");
    auto* panel = shift.previewPanel();
    // Print and share work on the finished bytes, so the preview has to be complete before either
    // is called.
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return !panel->isBusy() && panel->pageCount() > 0; }));
    panel->print();
    panel->share();
    ASSERT_EQ(printer->jobs.size(), 1);
    EXPECT_EQ(printer->jobs[0].name, "Shift_7_Report.pdf");
    EXPECT_EQ(share->fileName, "Shift_7_Report.pdf");
    EXPECT_EQ(share->bytes, panel->bytes());

    PdfReportViewerModal period(OverallReportData{});
    EXPECT_EQ(period.titleText(), "PDF Report Preview");
    EXPECT_EQ(period.previewPanel()->fileName(), "Sales_Report.pdf");

    // A failing producer shows its message instead of pages; print and share do nothing.
    PdfPreviewPanel failing([](const PageFormat&) -> QByteArray { throw AppError("Settings unreadable"); },
                            PageFormat{}, "x.pdf");
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return !failing.isBusy(); }));
    EXPECT_EQ(failing.errorText(), "Settings unreadable");
    EXPECT_EQ(failing.findChild<QLabel*>("pdfStatusLabel")->text(), "Settings unreadable");
    EXPECT_FALSE(failing.findChild<QPushButton*>("pdfPrintButton")->isEnabled());
    // Calls print() directly, past the disabled button. The job count stays at the one from the
    // shift report above.
    failing.print();
    EXPECT_EQ(printer->jobs.size(), 1);
}
