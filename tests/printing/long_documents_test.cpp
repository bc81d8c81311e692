#include "support/document_text.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/pdf/page_formats.h"
#include "core/pdf/pdf_document_builder.h"
#include "core/qr/qr_encoder.h"
#include "core/services/thermal_printer_service.h"
#include "core/widgets/pdf_page_printer.h"
#include "features/products/widgets/product_catalog_print_modal.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Amounts a shop records, at the edges where the number of digits grows.
const double kBigAmounts[] = {999.99, 1000.00, 99999.99, 100000.00, 1234567.89};

// "PHP" followed by a line break: an amount split over two lines.
const QRegularExpression kSplitAmount(QStringLiteral("PHP\\s*[\\r\\n]"));

Product product(int i, double price)
{
    Product p;
    p.id = i;
    p.code = QStringLiteral("MENU-%1").arg(i, 3, 10, QLatin1Char('0'));
    p.name = QStringLiteral("Menu Item %1").arg(i);
    p.sellingPrice = price;
    p.category = QStringLiteral("Meals");
    return p;
}

// The first page printed as pictures on a printer of 1200 dpi that writes a PDF file: what the
// print path sends a real printer, read back.
struct PrintedAsPictures {
    PdfPagePrinter::Plan plan;
    QByteArray bytes;
};
PrintedAsPictures printAsPictures(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("paper.pdf"));
    QByteArray data = pdf;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    const QSizeF pt = document.pagePointSize(0);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(pt, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    PrintedAsPictures printed;
    QPainter painter;
    EXPECT_TRUE(painter.begin(&printer));
    printed.plan = PdfPagePrinter::paintPage(document, 0, painter, printer.resolution());
    painter.end();
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    printed.bytes = file.readAll();
    return printed;
}

class LongDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override { tavrin::test::freshSettings(); }
};

} // namespace

TEST_F(LongDocumentsTest, ReceiptAmountsStayWholeOnOneLine)
{
    Sale sale;
    sale.id = 1;
    sale.invoiceNumber = QStringLiteral("INV-20261215-0001");
    sale.shiftId = 1;
    double total = 0;
    for (int i = 0; i < 5; ++i) {
        sale.items.append(SaleItem::line(i + 1, QStringLiteral("C%1").arg(i), QStringLiteral("Item %1").arg(i), 1,
                                         kBigAmounts[i], 1));
        total += kBigAmounts[i];
    }
    sale.subtotal = total;
    sale.totalAmount = total;
    sale.paymentMethod = PaymentMethod::kCash;
    sale.amountTendered = 1500000;
    sale.changeAmount = 1500000 - total;
    sale.createdAt = QDateTime(QDate(2026, 12, 15), QTime(14, 5));

    const QString text = tavrin::test::pdfText(ThermalPrinterService::buildReceiptDocument("Maria", sale));
    for (double amount : kBigAmounts) {
        EXPECT_TRUE(text.contains(QStringLiteral("@ ") + formatMoney(amount))) << amount;
        EXPECT_GE(text.count(formatMoney(amount)), 2) << amount; // unit price and line total
    }
    for (const QString& whole : {QStringLiteral("TOTAL DUE"), formatMoney(total), QStringLiteral("Subtotal"),
                                 formatMoney(1500000), formatMoney(1500000 - total)})
        EXPECT_TRUE(text.contains(whole)) << whole.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(kSplitAmount)) << text.toStdString();

    // The shift slip uses the same rows.
    ShiftReportData report;
    report.id = 3;
    report.cashierName = QStringLiteral("Maria");
    report.openedAt = sale.createdAt;
    report.startingCash = 1000;
    report.cashSales = total;
    report.totalSales = total;
    report.expectedCash = 1000 + total;
    report.actualCash = 1000 + total - 1234567.89;
    report.cashDifference = -1234567.89;
    const QString slip = tavrin::test::pdfText(ThermalPrinterService::buildShiftReportDocument(report));
    for (const QString& whole : {formatMoney(1000 + total), QStringLiteral("PHP -1234567.89"), QStringLiteral("Difference")})
        EXPECT_TRUE(slip.contains(whole)) << whole.toStdString() << "\n" << slip.toStdString();
    EXPECT_FALSE(slip.contains(kSplitAmount));
}

TEST_F(LongDocumentsTest, CataloguePricesStayWholeOnOneLine)
{
    QList<Product> products;
    for (int i = 0; i < 5; ++i)
        products.append(product(i + 1, kBigAmounts[i]));
    for (const QString& paper : {ProductCatalogPrintModal::kPaperA4, ProductCatalogPrintModal::kPaper80mm}) {
        for (int perRow : {1, 2, 3, 4}) {
            const QString text =
                tavrin::test::pdfText(ProductCatalogPrintModal::generate(products, paper, perRow));
            for (double amount : kBigAmounts)
                EXPECT_TRUE(text.contains(formatMoney(amount))) << paper.toStdString() << " " << perRow << " " << amount;
            EXPECT_FALSE(text.contains(kSplitAmount)) << paper.toStdString() << " " << perRow;
            if (paper == ProductCatalogPrintModal::kPaper80mm)
                break; // one layout
        }
    }
}

TEST_F(LongDocumentsTest, A120ProductRollMenuHoldsAndPrintsEveryProduct)
{
    QList<Product> products;
    for (int i = 1; i <= 120; ++i)
        products.append(product(i, 25 + i));
    const QByteArray pdf = ProductCatalogPrintModal::generate(products, ProductCatalogPrintModal::kPaper80mm, 3);
    ASSERT_EQ(tavrin::test::pdfPageCount(pdf), 1);
    const QString text = tavrin::test::pdfText(pdf);
    int named = 0;
    for (const Product& p : products)
        named += text.contains(p.name + QChar(u'\r')) || text.contains(p.name + QChar(u'\n')) || text.endsWith(p.name)
                     ? 1
                     : 0;
    EXPECT_EQ(named, 120);
    EXPECT_EQ(text.count(QStringLiteral("Code: MENU-")), 120);

    // Printed as a picture on a (PDF) printer: far more rows than one image may hold, so it goes
    // at a lower resolution and in bands; the last product is on the paper.
    const PrintedAsPictures onPrinter = printAsPictures(pdf);
    const PdfPagePrinter::Plan& plan = onPrinter.plan;
    EXPECT_GT(tavrin::test::pdfPageSize(pdf).height() * PdfPagePrinter::kMaxDpi / 72.0, 65535.0); // would not fit at full resolution
    EXPECT_LE(plan.pictureSize.height(), PdfPagePrinter::kMaxPictureHeight);
    EXPECT_GE(plan.dpi, 150.0); // still sharp enough for a 203 dpi thermal head
    EXPECT_GT(plan.bands, 1);

    const QByteArray printed = onPrinter.bytes;
    ASSERT_EQ(tavrin::test::pdfPageCount(printed), 1);
    // The printed paper matches the menu: its last product's QR code is there, near the end.
    const QImage paper = tavrin::test::pdfPageImage(printed, 0, 1.5);
    const QImage tail = paper.copy(0, paper.height() - paper.height() / 60, paper.width(), paper.height() / 60);
    EXPECT_TRUE(tavrin::test::decodeQrCodes(tail).contains(QStringLiteral("MENU-120")));
    const QImage head = paper.copy(0, 0, paper.width(), paper.height() / 40);
    EXPECT_TRUE(tavrin::test::decodeQrCodes(head).contains(QStringLiteral("MENU-001")));
}

namespace {

// Ink (any painted pixel) and mid-grey pixels (text edges, frames, pictures) in each strip of
// `stripPt` points down a page picture of `scale` pixels per point.
QList<std::pair<qint64, qint64>> inkPerStrip(const QImage& page, qreal scale, qreal stripPt)
{
    QList<std::pair<qint64, qint64>> strips;
    const int step = qMax(1, int(stripPt * scale));
    for (int top = 0; top + step <= page.height(); top += step) {
        qint64 ink = 0, grey = 0;
        for (int y = top; y < top + step; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
            for (int x = 0; x < page.width(); ++x) {
                const int g = qGray(row[x]);
                ink += g < 230;
                grey += g > 60 && g < 230;
            }
        }
        strips.append({ink, grey});
    }
    return strips;
}

QList<Product> rollMenu(int count)
{
    QList<Product> products;
    for (int i = 1; i <= count; ++i)
        products.append(product(i, 25 + i));
    return products;
}

} // namespace

// Every card of a roll menu of any length reaches the paper: printed to a PDF file through the
// print path, each name and price is in its text; printed as pictures, every stretch of the
// paper carries what the menu has there, not only its QR codes.
TEST_F(LongDocumentsTest, ARollMenuOfAnyLengthPrintsEveryCardWhole)
{
    for (int count : {35, 45, 120}) {
        const QList<Product> products = rollMenu(count);
        const QByteArray pdf = ProductCatalogPrintModal::generate(products, ProductCatalogPrintModal::kPaper80mm, 3);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("menu.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setFullPage(true);
        PdfPagePrinter::printPdf(printer, pdf);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << count;
        const QString text = tavrin::test::pdfText(file.readAll());
        QStringList cards;
        for (const Product& p : products)
            cards << p.name << QStringLiteral("Code: ") + p.code << formatMoney(p.sellingPrice);
        EXPECT_TRUE(tavrin::test::inOrder(text, cards)) << count << " products";
    }

    // On a printer the page goes as pictures, in bands, at the device's resolution (lowered
    // for a long roll); the printed paper is compared with the menu strip by strip.
    for (int count : {35, 120}) {
        const QByteArray pdf = ProductCatalogPrintModal::generate(rollMenu(count), ProductCatalogPrintModal::kPaper80mm, 3);
        const PrintedAsPictures paper = printAsPictures(pdf);
        EXPECT_GT(paper.plan.pictureSize.height(), 32767) << count; // past what one picture renders whole
        const qreal scale = 1.0;
        const auto printed = inkPerStrip(tavrin::test::pdfPageImage(paper.bytes, 0, scale), scale, 250);
        const auto menu = inkPerStrip(tavrin::test::pdfPageImage(pdf, 0, scale), scale, 250);
        ASSERT_EQ(printed.size(), menu.size());
        for (int i = 0; i < menu.size(); ++i) {
            EXPECT_NEAR(double(printed[i].first), double(menu[i].first), menu[i].first * 0.15 + 50)
                << count << " products, ink from " << i * 250 << " pt";
            EXPECT_NEAR(double(printed[i].second), double(menu[i].second), menu[i].second * 0.25 + 50)
                << count << " products, grey from " << i * 250 << " pt";
        }
    }
}

TEST_F(LongDocumentsTest, ABlankPageIsRefusedNotPrinted)
{
    pdf::PdfDocumentBuilder builder;
    builder.addPage(page_formats::roll80mm(), pdf::spacer(200));
    QByteArray data = builder.save();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QImage device(100, 100, QImage::Format_ARGB32);
    QPainter painter(&device);
    try {
        PdfPagePrinter::paintPage(document, 0, painter, 72);
        FAIL() << "a blank page was printed";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The page came out blank and was not printed"));
    }
}

TEST(QrEncoding, TextBeyondAsciiIsMarkedAsUtf8AndAsciiStaysAsItWas)
{
    const auto read = [](const QString& text) {
        QrStyle style;
        style.quietZone = 40;
        const QImage image = QrEncoder::render(text, 400, style).convertToFormat(QImage::Format_Grayscale8);
        ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                              int(image.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        return ZXing::ReadBarcode(view, hints);
    };
    const ZXing::Result pina = read(QStringLiteral("PI\u00D1A-JUICE-1L"));
    ASSERT_TRUE(pina.isValid());
    EXPECT_TRUE(pina.hasECI());
    const std::wstring pinaText = pina.text();
    EXPECT_EQ(QString::fromStdWString(pinaText), QStringLiteral("PI\u00D1A-JUICE-1L"));

    const ZXing::Result plain = read(QStringLiteral("BEV-001"));
    ASSERT_TRUE(plain.isValid());
    EXPECT_FALSE(plain.hasECI());
    const std::wstring plainText = plain.text();
    EXPECT_EQ(QString::fromStdWString(plainText), QStringLiteral("BEV-001"));
    // Plain ASCII is encoded exactly as before: the smallest symbol.
    EXPECT_EQ(QrEncoder::encode(QStringLiteral("BEV-001"), QrErrorCorrection::L).size(), 21);
}
