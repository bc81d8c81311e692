/*
 * Builds receipts from one sample sale, then reads the finished PDF back and compares its text
 * order, page size, ink and QR code with what the sale calls for. The store's details are not
 * passed to buildReceiptDocument; they come from the saved settings, so a test that needs them
 * saves them before building. The last test follows a receipt on to a fake printer, where the
 * outcome arrives through a callback.
 */
#include "support/document_text.h"
#include "support/fake_printer.h"

#include "core/pdf/page_formats.h"
#include "core/services/store_settings_service.h"
#include "core/services/thermal_printer_service.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavrin;

using tavrin::test::inOrder;

namespace {

Sale sampleSale(std::optional<qint64> priority, std::optional<QString> customer, double discount)
{
    Sale s;
    s.id = 5;
    s.invoiceNumber = QStringLiteral("INV-20261215-0042");
    s.shiftId = 7;
    s.customerName = customer;
    s.priorityNumber = priority;
    // The last two arguments are unit price and quantity, so the lines come to 90.00, 65.50 and
    // 62.50, which is the subtotal of 218.00 worked out again below.
    s.items = {SaleItem::line(1, "C1", "Iced Coffee", 20, 45, 2),
               SaleItem::line(2, "C2", "Ham and Cheese Sandwich", 30, 65.5, 1),
               SaleItem::line(3, "C3", "Cookie", 5, 12.5, 5)};
    s.subtotal = 45 * 2 + 65.5 + 12.5 * 5;
    s.discountAmount = discount;
    s.totalAmount = s.subtotal - discount;
    s.paymentMethod = PaymentMethod::kCash;
    s.amountTendered = 300;
    s.changeAmount = 300 - s.totalAmount;
    // An afternoon time shows that the receipt uses a 12-hour clock: 14:05 must print as 02:05 PM.
    s.createdAt = QDateTime(QDate(2026, 12, 15), QTime(14, 5));
    return s;
}

// Normalises blanks so that line breaks of the extraction do not matter.
QString flat(const QString& s) { return s.simplified(); }

class ReceiptTest : public ::testing::Test {
protected:
    // Settings saved by one test would otherwise show up in the next; the test without a priority
    // number counts on the default heading and on no phone being set.
    void SetUp() override { tavrin::test::freshSettings(); }
};

} // namespace

TEST_F(ReceiptTest, WithPriorityNumberHasClaimBoxAndStub)
{
    StoreSettingsService::save({.storeName = "Kape Corner", .tagline = "Fresh every day", .logoPath = {}, .phone = "0917 555 0101", .address = "12 Rizal Street, Quezon City", .priorityResetLimit = 0, .currentPriorityNumber = 0});
    // The customer here is two blanks, not absent: the upper part keeps its "Customer:" label,
    // while the stub names a walk-in.
    const QByteArray pdf = ThermalPrinterService::buildReceiptDocument("Maria", sampleSale(12, QString("  "), 12.5));
    const QString t = flat(tavrin::test::pdfText(pdf));
    // Each string must follow the one before it, so the repeated claim and invoice numbers after
    // the tear line have to come from the stub. "Total Items: 8" adds the quantities 2 + 1 + 5; it
    // does not count the three lines.
    EXPECT_TRUE(inOrder(t, {"KAPE CORNER", "Fresh every day", "12 Rizal Street, Quezon City", "Tel: 0917 555 0101",
                            "OFFICIAL SALES RECEIPT", "Claim No.", "12", "Inv #:", "INV-20261215-0042",
                            "Date:", "2026-12-15 02:05 PM", "Cashier:", "Maria", "Customer:", "ITEM", "QTY", "TOTAL",
                            "Iced Coffee", "@ PHP 45.00", "2", "PHP 90.00", "Ham and Cheese Sandwich",
                            "@ PHP 65.50", "1", "PHP 65.50", "Cookie", "@ PHP 12.50", "5", "PHP 62.50",
                            "Subtotal", "PHP 218.00", "Discount", "-PHP 12.50", "TOTAL DUE", "PHP 205.50",
                            "Payment (CASH)", "PHP 300.00", "Change", "PHP 94.50",
                            "Thank you for your purchase!", "Tavrin by Kervo Tech",
                            "- - - -", "TEAR HERE", "Claim No.", "12", "Inv #:", "INV-20261215-0042",
                            "Customer:", "Walk-in", "Time:", "2026-12-15 02:05 PM", "ITEM", "QTY",
                            "Iced Coffee", "x2", "Ham and Cheese Sandwich", "x1", "Cookie", "x5",
                            "Total Items: 8"}));
}

TEST_F(ReceiptTest, WithoutPriorityNumberEndsAfterFooter)
{
    const QByteArray pdf = ThermalPrinterService::buildReceiptDocument("Jo", sampleSale(std::nullopt, std::nullopt, 0));
    const QString t = flat(tavrin::test::pdfText(pdf));
    EXPECT_TRUE(inOrder(t, {"TAVRIN", "by Kervo Tech", "OFFICIAL SALES RECEIPT", "Inv #:", "Cashier:", "Jo", "ITEM",
                            "Subtotal", "TOTAL DUE", "Thank you for your purchase!", "Tavrin by Kervo Tech"}));
    // Each missing label goes back to an absent value: no priority number, no customer, a discount
    // of 0 and no phone in the fresh settings.
    EXPECT_FALSE(t.contains("Claim No."));
    EXPECT_FALSE(t.contains("TEAR HERE"));
    EXPECT_FALSE(t.contains("Customer:"));
    EXPECT_FALSE(t.contains("Discount"));
    EXPECT_FALSE(t.contains("Tel:"));
    // Catches any text after the footer, including text that the checks above do not name.
    EXPECT_TRUE(t.endsWith("Tavrin by Kervo Tech"));
}

TEST_F(ReceiptTest, NamedCustomerAppearsInBothParts)
{
    // The priority number is what adds the stub; without it there would be no second part to carry
    // the name.
    const QByteArray pdf = ThermalPrinterService::buildReceiptDocument("Jo", sampleSale(3, QString(" Ann "), 0));
    const QString t = flat(tavrin::test::pdfText(pdf));
    EXPECT_TRUE(inOrder(t, {"Customer:", "Ann", "TEAR HERE", "Customer:", "Ann", "Time:"}));
    EXPECT_FALSE(t.contains("Walk-in"));
}

TEST_F(ReceiptTest, PageIsRollWidthAndAsTallAsContent)
{
    for (const bool stub : {false, true}) {
        const QByteArray pdf = ThermalPrinterService::buildReceiptDocument(
            "Jo", sampleSale(stub ? std::optional<qint64>(4) : std::nullopt, std::nullopt, 0));
        ASSERT_EQ(tavrin::test::pdfPageCount(pdf), 1);
        const QSizeF size = tavrin::test::pdfPageSize(pdf);
        // In millimetres this is 48: 48 / 25.4 * 72 = 136.06 points.
        EXPECT_NEAR(size.width(), 136.06, 0.01);
        EXPECT_GT(size.height(), stub ? 600 : 350);
        // The white space at the bottom is the 10 pt end space plus the 4 mm margin, no more.
        const QImage img = tavrin::test::pdfPageImage(pdf, 0, 4);
        // Rows are searched from the bottom up, and the first one with a dark pixel ends the
        // search. On a blank page the value stays -1, the whole height counts as blank, and the
        // upper limit below fails.
        int lastInk = -1;
        for (int y = img.height() - 1; y >= 0 && lastInk < 0; --y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    lastInk = y;
                    break;
                }
        // Four rows make one point at this scale. With 1600 rows and the last ink in row 1512, 87
        // rows are blank, or 21.75 pt, which lies between the limits of about 21.34 and 29.34.
        const qreal blankPt = (img.height() - 1 - lastInk) / 4.0;
        EXPECT_GT(blankPt, 10 + mmToPt(4));
        EXPECT_LT(blankPt, 10 + mmToPt(4) + 8); // the descent of the last text line at most
    }
}

TEST_F(ReceiptTest, LongNameIsCutAfterTwoLinesAndNothingPassesTheWidth)
{
    Sale s = sampleSale(std::nullopt, std::nullopt, 0);
    // The last word marks the end of the name: it must be gone after the cut, while the opening
    // words must still be there.
    s.items = {SaleItem::line(1, "X", "Extra large premium caramel macchiato with oat milk and a double shot "
                                      "of espresso and whipped cream ENDWORD", 20, 45, 1)};
    const QByteArray pdf = ThermalPrinterService::buildReceiptDocument(
        "A cashier with a remarkably long name that would not fit", s);
    const QString t = flat(tavrin::test::pdfText(pdf));
    EXPECT_TRUE(t.contains("Extra large"));
    EXPECT_FALSE(t.contains("ENDWORD"));
    // No ink in the 1 mm side margins.
    const QImage img = tavrin::test::pdfPageImage(pdf, 0, 4);
    // 1 mm is 2.83 pt, or 11.3 pixels at this scale, which gives 11 - 1 = 10. Taking one off keeps
    // the probes clear of a pixel that the margin covers only in part.
    const int margin = int(mmToPt(1) * 4) - 1;
    // Both edges of each side margin are probed in every row. The limit of 200 is stricter than
    // the 128 used for ink elsewhere, so faint grey counts too, and the assertion stops at the
    // first hit instead of reporting every row.
    for (int y = 0; y < img.height(); ++y)
        for (int x : {0, margin - 1, img.width() - margin, img.width() - 1})
            ASSERT_GT(qGray(img.pixel(x, y)), 200) << "ink at " << x << "," << y;
}

TEST_F(ReceiptTest, QrCodeReadsTheInvoiceNumber)
{
    const QByteArray pdf = ThermalPrinterService::buildReceiptDocument("Jo", sampleSale(9, std::nullopt, 0));
    const QImage img = tavrin::test::pdfPageImage(pdf, 0, 4);
    // Reading the code from rendered pixels also fails if it is clipped or blurred, and comparing
    // the whole list fails on a second, different code.
    EXPECT_EQ(tavrin::test::decodeQrCodes(img), QStringList{"INV-20261215-0042"});
}

TEST_F(ReceiptTest, UnreadableLogoIsLeftOut)
{
    const QString bogus = QDir(tavrin::test::testHome()).filePath("not-an-image.png");
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but holds no picture, so it is the decoding that fails and not the lookup.
    f.write("garbage");
    f.close();
    StoreSettingsService::save({.storeName = "Shop", .tagline = {}, .logoPath = bogus, .phone = {}, .address = {}, .priorityResetLimit = 0, .currentPriorityNumber = 0});
    const QByteArray withBogus = ThermalPrinterService::buildReceiptDocument("Jo", sampleSale(std::nullopt, std::nullopt, 0));
    StoreSettingsService::save({.storeName = "Shop", .tagline = {}, .logoPath = {}, .phone = {}, .address = {}, .priorityResetLimit = 0, .currentPriorityNumber = 0});
    const QByteArray without = ThermalPrinterService::buildReceiptDocument("Jo", sampleSale(std::nullopt, std::nullopt, 0));
    // Equal heights mean that no gap is kept for a logo that cannot be drawn.
    EXPECT_NEAR(tavrin::test::pdfPageSize(withBogus).height(), tavrin::test::pdfPageSize(without).height(), 0.01);

    StoreSettingsService::save({.storeName = "Shop", .tagline = {}, .logoPath = ":/images/logo.png", .phone = {}, .address = {}, .priorityResetLimit = 0, .currentPriorityNumber = 0});
    const QString logoFile = QDir(tavrin::test::testHome()).filePath("logo.png");
    // QFile::copy does not overwrite, so a file left from an earlier run would make both copies
    // below fail.
    QFile::remove(logoFile);
    ASSERT_TRUE(QFile::copy(":/images/logo.png", logoFile) || QFile::copy(":/assets/images/logo.png", logoFile));
    StoreSettingsService::save({.storeName = "Shop", .tagline = {}, .logoPath = logoFile, .phone = {}, .address = {}, .priorityResetLimit = 0, .currentPriorityNumber = 0});
    const QByteArray withLogo = ThermalPrinterService::buildReceiptDocument("Jo", sampleSale(std::nullopt, std::nullopt, 0));
    // A readable logo must add exactly 41 pt, which also shows that the equal heights above do not
    // come from logos being ignored altogether.
    EXPECT_NEAR(tavrin::test::pdfPageSize(withLogo).height() - tavrin::test::pdfPageSize(without).height(), 41, 0.01);
}

TEST_F(ReceiptTest, PrintReceiptSendsJobNameAndBytes)
{
    auto printer = std::make_shared<tavrin::test::FakePrinter>();
    // printReceipt takes no printer argument and reaches it through plugins(), so the fake has to
    // be registered before the call.
    plugins().setPrinter(printer);
    bool completed = false;
    // The callback writes to locals of this test, so each call is waited for before the next one
    // starts.
    ThermalPrinterService::printReceipt("Jo", sampleSale(std::nullopt, std::nullopt, 0),
                                        [&](bool printed, const QString& error) {
                                            completed = printed && error.isEmpty();
                                        });
    // Built off the interface thread first: nothing is printed before the bytes are ready.
    EXPECT_TRUE(printer->jobs.isEmpty());
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return completed; }));
    ASSERT_EQ(printer->jobs.size(), 1);
    EXPECT_TRUE(completed);
    EXPECT_EQ(printer->jobs[0].name, "Receipt_INV-20261215-0042");
    EXPECT_TRUE(printer->jobs[0].format.roll);
    EXPECT_TRUE(tavrin::test::pdfText(printer->jobs[0].bytes).contains("OFFICIAL SALES RECEIPT"));

    printer->cancel = true;
    bool called = false;
    // Only an outcome of "not printed" sets the flag, so a cancelled job reported as printed would
    // run into the timeout.
    ThermalPrinterService::printReceipt("Jo", sampleSale(std::nullopt, std::nullopt, 0),
                                        [&](bool printed, const QString&) { called = !printed; });
    EXPECT_TRUE(tavrin::test::waitUntil([&] { return called; }));

    // No printer: the failure reaches the callback instead of being thrown.
    plugins().clear();
    QString error;
    ThermalPrinterService::printReceipt("Jo", sampleSale(std::nullopt, std::nullopt, 0),
                                        [&](bool, const QString& e) { error = e; });
    EXPECT_TRUE(tavrin::test::waitUntil([&] { return !error.isEmpty(); }));
}
