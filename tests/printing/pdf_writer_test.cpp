#include "support/document_text.h"

#include "core/pdf/pdf_elements.h"
#include "core/pdf/pdf_paint_engine.h"

#include <QBuffer>
#include <QFontInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrin;
using namespace tavrin::pdf;

namespace {

constexpr QSizeF kPage(300, 420); // whole points: Qt's writer rounds page boxes to them

using Paint = std::function<void(QPainter&)>;

QByteArray withOurWriter(const Paint& paint, const QSizeF& page = kPage)
{
    PdfPaintDevice device(kDeviceDpi);
    device.setPageSize(page);
    QPainter painter(&device);
    paint(painter);
    painter.end();
    return device.data();
}

QByteArray withQtWriter(const Paint& paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(int(kDeviceDpi));
    writer.setPageLayout(QPageLayout(QPageSize(kPage, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter(&writer);
    paint(painter);
    painter.end();
    return bytes;
}

// Paints elements stacked in a content box the way documents are painted.
Paint elements(QList<ElementPtr> blocks)
{
    return [blocks](QPainter& painter) {
        painter.scale(kDeviceScale, kDeviceScale);
        const QRectF content(12, 12, kPage.width() - 24, kPage.height() - 24);
        painter.setClipRect(content);
        qreal y = content.top();
        for (const ElementPtr& block : blocks) {
            const qreal h = block->measure(content.width());
            block->paint(painter, QRectF(content.left(), y, content.width(), h));
            y += h;
        }
    };
}

// Share of pixels that differ clearly between two renderings of the same size.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 96 || std::abs(p.green() - q.green()) > 96
                || std::abs(p.blue() - q.blue()) > 96)
                ++differing;
        }
    return double(differing) / (qint64(a.width()) * a.height());
}

qint64 inkPixels(const QImage& image, const QRect& area)
{
    qint64 ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

QImage logo()
{
    // A picture with transparent corners and a translucent band.
    QImage image(64, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(QColor(Qt::darkBlue));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4, 2, 56, 36));
    QColor band(Qt::red);
    band.setAlphaF(0.5);
    p.fillRect(QRectF(0, 16, 64, 8), band);
    return image;
}

} // namespace

TEST(PdfWriterTest, DrawsWhatQtsOwnWriterDraws)
{
    // Text of every kind the documents use, rules, boxes, a clipped picture, a QR code, a table.
    auto table = std::make_shared<Table>(QList<qreal>{2, 1}, QStringList{"Item", "Amount"},
                                         QList<Qt::Alignment>{Qt::AlignLeft, Qt::AlignRight}, Table::Style{});
    for (int i = 0; i < 4; ++i)
        table->addRow({{{QStringLiteral("Coffee %1 with a name long enough to wrap in its cell").arg(i)},
                        {QStringLiteral("PHP 1,000,000.0%1").arg(i)}}});
    BoxStyle box;
    box.fill = Qt::yellow;
    box.padding = QMarginsF(4, 4, 4, 4);
    const QList<ElementPtr> blocks{
        text(QStringLiteral("OFFICIAL SALES RECEIPT"), TextStyle{13, true, Qt::black, Qt::AlignHCenter}),
        text(QStringLiteral("Ma. Concepcion Villanueva-Dela Cruz Santos Reyes Bautista II"), TextStyle{8}),
        std::make_shared<Rule>(0.8, true),
        std::make_shared<Box>(text(QStringLiteral("PHP 1,000,000.00"), TextStyle{9, true, Qt::darkRed, Qt::AlignRight}),
                              box),
        std::make_shared<Image>(logo(), 90, 50, Image::Mode::Cover, 8, Qt::lightGray),
        std::make_shared<QrCode>(QStringLiteral("INV-20261215-0042"), 60),
        table,
    };
    const QByteArray ours = withOurWriter(elements(blocks));
    const QByteArray qts = withQtWriter(elements(blocks));
    ASSERT_FALSE(ours.isEmpty());
    const QImage a = test::pdfPageImage(ours, 0, 2);
    const QImage b = test::pdfPageImage(qts, 0, 2);
    ASSERT_FALSE(a.isNull());
    EXPECT_LT(differingShare(a, b), 0.004);
    EXPECT_GT(inkPixels(a, a.rect()), 5000); // not a blank page that matches a blank page
    EXPECT_EQ(test::decodeQrCodes(test::pdfPageImage(ours, 0, 4)), QStringList{"INV-20261215-0042"});
}

TEST(PdfWriterTest, TextCopiesAsWritten)
{
    // Ligature-prone words, accents, the peso sign and a mark the main font lacks (drawn from
    // a fallback font, embedded as a second font).
    // Enough distinct characters that glyph codes take the bytes a literal string escapes.
    const QString lines[] = {QStringLiteral("Office waffle fluffy Profit"), QStringLiteral("Señora Niño café"),
                             QStringLiteral("₱ 1,000,000.00"), QStringLiteral("Paid ✓"),
                             QStringLiteral("ABCDEFGHIJKLM NOPQRSTUVWXYZ"), QStringLiteral("bdghjkmpqsvxz 23456789"),
                             QStringLiteral("!#$%&*+-./:;<=>?@"), QStringLiteral("[]^_{|}~()\\ \"'`")};
    QList<ElementPtr> blocks;
    for (const QString& line : lines)
        blocks.append(text(line, TextStyle{10}));
    const QByteArray pdf = withOurWriter(elements(blocks));
    const QString extracted = test::pdfText(pdf);
    QString expected;
    for (const QString& line : lines)
        expected += line + u' ';
    EXPECT_EQ(extracted.simplified(), expected.simplified());
    EXPECT_TRUE(pdf.contains("/FontFile2"));
}

TEST(PdfWriterTest, FontsThatCannotBeEmbeddedAreDrawnAsShapes)
{
    // A Type 1 face has no TrueType tables to subset.
    QFont type1(QStringLiteral("Nimbus Sans"));
    type1.setPointSizeF(14);
    if (!QFontInfo(type1).family().startsWith(QLatin1String("Nimbus Sans"))
        || !QRawFont::fromFont(type1).fontTable("cmap").isEmpty())
        GTEST_SKIP() << "no Type 1 font here";
    const QByteArray pdf = withOurWriter([&](QPainter& p) {
        p.setFont(type1);
        p.setPen(Qt::black);
        p.drawText(QPointF(200, 1000), QStringLiteral("Hello"));
    });
    EXPECT_FALSE(pdf.contains("/FontFile2"));
    const QImage page = test::pdfPageImage(pdf, 0, 2);
    // Baseline at 60 pt, 14 pt letters: rows 92-120 of a rendering at twice the size.
    EXPECT_GT(inkPixels(page, QRect(0, 80, 240, 45)), 40);
}

TEST(PdfWriterTest, PagesKeepTheirOwnExactSizes)
{
    const QList<QSizeF> sizes{QSizeF(136.063, 61.4), QSizeF(595.276, 841.89), QSizeF(136.063, 2000.5)};
    PdfPaintDevice device(kDeviceDpi);
    device.setPageSize(sizes[0]);
    QPainter painter(&device);
    for (int i = 0; i < sizes.size(); ++i) {
        if (i > 0) {
            device.setPageSize(sizes[i]);
            ASSERT_TRUE(device.newPage());
        }
        if (i != 1) // the middle page stays empty
            painter.fillRect(QRectF(0, 0, 100, 100), Qt::black);
    }
    painter.end();
    const QByteArray pdf = device.data();
    ASSERT_EQ(test::pdfPageCount(pdf), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        EXPECT_NEAR(test::pdfPageSize(pdf, i).width(), sizes[i].width(), 0.01) << i;
        EXPECT_NEAR(test::pdfPageSize(pdf, i).height(), sizes[i].height(), 0.01) << i;
    }
    // The square is painted at the top left of its page (device units: y runs down).
    const QImage last = test::pdfPageImage(pdf, 2, 1);
    EXPECT_LT(qGray(last.pixel(2, 2)), 64);
    EXPECT_GT(qGray(last.pixel(2, last.height() - 3)), 192);
}

TEST(PdfWriterTest, SimpleLinesMatchTheLayoutEngine)
{
    // Simple text is set from the font's glyphs and kerned advances without a layout engine;
    // its width and line height must be the engine's, or measured pages would change.
    QImage device(1, 1, QImage::Format_ARGB32);
    const int dpm = qRound(kDeviceDpi / 0.0254);
    device.setDotsPerMeterX(dpm);
    device.setDotsPerMeterY(dpm);
    const QString texts[] = {QStringLiteral("PHP 1,000,000.00"), QStringLiteral("AVAWAY To Wa"),
                             QStringLiteral("Ma. Concepción Niño – “Ñ”"), QStringLiteral("Total Sales")};
    for (const QString& t : texts)
        for (qreal size : {7.0, 8.5, 13.0})
            for (bool bold : {false, true}) {
                SimpleLine line;
                if (!simpleLine(t, size, bold, line)) {
                    ADD_FAILURE() << t.toStdString();
                    continue;
                }
                QTextLayout layout(t, QFont(pdfFont(size, bold), &device), &device);
                layout.beginLayout();
                QTextLine l = layout.createLine();
                l.setLineWidth(1e6);
                layout.endLayout();
                EXPECT_NEAR(line.width, l.naturalTextWidth(), l.naturalTextWidth() * 0.002) << t.toStdString();
                EXPECT_DOUBLE_EQ(line.height, l.height()) << t.toStdString();
            }
    // What needs shaping, a fallback font or a line break is left to the layout engine.
    SimpleLine line;
    const bool hasPeso = QRawFont::fromFont(QFont(pdfFont(8, false), &device)).supportsCharacter(QChar(0x20B1));
    EXPECT_EQ(simpleLine(QStringLiteral("₱ 5.00"), 8, false, line), hasPeso);
    for (const QString& t : {QStringLiteral("漢字"), QStringLiteral("e\u0301"), QStringLiteral("a\tb"),
                             QStringLiteral("co\u00ADop"), QStringLiteral("two\nlines"), QString()})
        EXPECT_FALSE(simpleLine(t, 8, false, line)) << t.toStdString();
}

TEST(PdfWriterTest, SimpleLinesAlignInTheirBox)
{
    // Right-aligned and centred amounts end where their box ends or sit in its middle.
    const QString amount = QStringLiteral("PHP 1,000,000.00");
    auto right = text(amount, TextStyle{10, true, Qt::black, Qt::AlignRight});
    auto centre = text(amount, TextStyle{10, true, Qt::black, Qt::AlignHCenter});
    const QByteArray pdf = withOurWriter(elements({right, centre}));
    const QImage page = test::pdfPageImage(pdf, 0, 2);
    auto inkSpan = [&](int top, int bottom) {
        int first = page.width(), last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair(first, last);
    };
    const qreal boxRight = (kPage.width() - 12) * 2, boxMiddle = kPage.width(); // at twice the size
    const qreal lineHeight = right->measuredHeight() * 2;
    const auto [rFirst, rLast] = inkSpan(24, int(24 + lineHeight));
    EXPECT_NEAR(rLast, boxRight, 4);
    const auto [cFirst, cLast] = inkSpan(int(24 + lineHeight), int(24 + 2 * lineHeight));
    EXPECT_NEAR((cFirst + cLast) / 2.0, boxMiddle, 4);
    EXPECT_NEAR(cLast - cFirst, rLast - rFirst, 1);
}
