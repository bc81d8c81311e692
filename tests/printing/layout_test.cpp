/*
 * Lays out small documents through PdfDocumentBuilder and checks the outcome on two sides: the
 * page geometry the builder keeps, and the saved PDF read back through the tavrin::test helpers.
 * On a roll format addPage gives one page as tall as its content, while addFlow breaks its
 * elements over pages of a fixed size. Row and Text are also measured directly, since item widths,
 * line counts and cut text are results of measure(). The QR test makes the same round trip, from
 * text to picture and back to text.
 */
#include "support/document_text.h"

#include "core/pdf/page_formats.h"
#include "core/pdf/pdf_document_builder.h"
#include "core/errors.h"
#include "core/qr/qr_encoder.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::pdf;

TEST(LayoutTest, RollPageIsExactlyContentPlusMargins)
{
    auto col = std::make_shared<pdf::Column>();
    col->add(spacer(100.25));
    col->add(std::make_shared<pdf::Rule>(0.8));
    col->add(text("Hello", TextStyle{8, false, Qt::black, Qt::AlignLeft, 0}));
    PdfDocumentBuilder builder;
    builder.addPage(page_formats::roll48mm(), col);
    const QByteArray pdf = builder.save();
    ASSERT_EQ(builder.pages().size(), 1);
    const auto& page = builder.pages().first();
    // The rule takes 16 pt of height in the column, not its 0.8 stroke. The text's height depends
    // on font metrics, so it is read from the element itself, after the builder has measured it.
    EXPECT_NEAR(page.contentHeight, 100.25 + 16 + col->children()[2]->measuredHeight(), 1e-6);
    EXPECT_NEAR(page.size.height(), page.contentHeight + mmToPt(2) + mmToPt(4), 1e-6);
    EXPECT_NEAR(page.contentRect.width(), mmToPt(46), 1e-6);
    // Read from the saved bytes, so a page box that differs from the layout fails here. The width
    // is 48 mm * 72 / 25.4 = 136.06 pt.
    const QSizeF size = tavrin::test::pdfPageSize(pdf);
    EXPECT_NEAR(size.width(), 136.06, 0.01);
    EXPECT_NEAR(size.height(), page.size.height(), 0.01);
}

TEST(LayoutTest, RowSharesAndTextLimits)
{
    pdf::Row row;
    auto a = text("a", TextStyle{});
    auto b = text("b", TextStyle{});
    auto c = text("c", TextStyle{});
    row.flex(a, 5).fixed(b, 24).flex(c, 4);
    // Fixed items are taken off first and the rest is split by weight: 114 - 24 = 90, over 5 + 4 =
    // 9 shares is 10 each, so the flexible items get 50 and 40.
    row.measure(114);
    EXPECT_NEAR(row.items()[0].width, 50, 1e-9);
    EXPECT_NEAR(row.items()[1].width, 24, 1e-9);
    EXPECT_NEAR(row.items()[2].width, 40, 1e-9);

    const QString longText = QStringLiteral("word ").repeated(60);
    // The last TextStyle field limits the number of lines; 0 sets no limit, so the second element
    // shows how tall the same text is uncut.
    pdf::Text two(longText, TextStyle{8, true, Qt::black, Qt::AlignLeft, 2});
    pdf::Text all(longText, TextStyle{8, true, Qt::black, Qt::AlignLeft, 0});
    const qreal h2 = two.measure(100);
    EXPECT_EQ(two.lineCount(), 2);
    EXPECT_GT(all.measure(100), 4 * h2);
    // Cut text ends with an ellipsis on its last line; text that fits is shown as it is.
    EXPECT_TRUE(two.shownText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(two.shownText().startsWith(QStringLiteral("word word")));
    EXPECT_EQ(all.shownText(), longText);
    pdf::Text cashier(QStringLiteral("Ma. Concepcion Villanueva-Dela Cruz Santos Reyes Bautista II"),
                      TextStyle{8, true, Qt::black, Qt::AlignLeft, 1});
    cashier.measure(90);
    EXPECT_EQ(cashier.lineCount(), 1);
    EXPECT_TRUE(cashier.shownText().startsWith(QStringLiteral("Ma. Concepcion")));
    EXPECT_TRUE(cashier.shownText().endsWith(QChar(0x2026)));
    // One unbreakable word wider than the column is broken, never drawn past it.
    pdf::Text word(QStringLiteral("X").repeated(80), TextStyle{8, false, Qt::black, Qt::AlignLeft, 1});
    word.measure(50);
    EXPECT_EQ(word.lineCount(), 1);
}

TEST(LayoutTest, FlowBreaksTablesAndRepeatsHeader)
{
    auto table = std::make_shared<pdf::Table>(QList<qreal>{1, 1}, QStringList{"Left", "Right"},
                                              QList<Qt::Alignment>{Qt::AlignLeft, Qt::AlignRight}, pdf::Table::Style{});
    for (int i = 0; i < 120; ++i)
        table->addRow(pdf::Table::TableRow{{{QStringLiteral("row %1").arg(i)}, {QStringLiteral("v%1").arg(i)}}});
    PdfDocumentBuilder builder;
    builder.addFlow(page_formats::reportA4(), {spacer(50), table});
    const QByteArray pdf = builder.save();
    ASSERT_GE(builder.pages().size(), 3);
    for (const auto& p : builder.pages())
        EXPECT_LE(p.contentHeight, 841.89 - 64 + 0.01);
    const int pages = tavrin::test::pdfPageCount(pdf);
    EXPECT_EQ(pages, builder.pages().size());
    // Starts at the second page, where the header can only come from being repeated. Its text has
    // to come before that page's first row.
    for (int p = 1; p < pages; ++p)
        EXPECT_TRUE(tavrin::test::pdfText(pdf, p).simplified().startsWith("Left Right")) << p;
    EXPECT_TRUE(tavrin::test::pdfText(pdf).contains("row 119"));
}

TEST(LayoutTest, LongTableKeepsEveryRowOnceInOrderAndReportsProgress)
{
    // Rows of different heights (some wrap to two lines), in a section kept with its title.
    auto table = std::make_shared<pdf::Table>(QList<qreal>{1, 3}, QStringList{"No", "Text"},
                                              QList<Qt::Alignment>{Qt::AlignLeft, Qt::AlignLeft}, pdf::Table::Style{});
    const int rows = 700;
    // One row in seven, 100 of the 700, gets 132 characters, so page breaks fall at uneven row
    // heights. The full stop ends the label, so that "r1." is not found inside "r12.".
    for (int i = 0; i < rows; ++i)
        table->addRow(pdf::Table::TableRow{{{QStringLiteral("r%1.").arg(i)},
                                            {i % 7 == 0 ? QStringLiteral("long words ").repeated(12) : QStringLiteral("x")}}});
    auto title = text("Title", TextStyle{13, true});
    auto section = std::make_shared<pdf::Column>(QList<ElementPtr>{title, spacer(8), table});
    section->keepHeadThrough(2);
    PdfDocumentBuilder builder;
    QList<std::pair<qint64, qint64>> reports;
    builder.setProgress([&](qint64 done, qint64 total) { reports.append({done, total}); });
    // The first page has room for the title and its space, not for the table's header too.
    const PageFormat a4 = page_formats::reportA4();
    const qreal room = a4.sizePt.height() - a4.marginsPt.top() - a4.marginsPt.bottom();
    // Measured at the width between the margins, as the title's height depends on where it wraps.
    const qreal titleHeight = title->measure(a4.sizePt.width() - a4.marginsPt.left() - a4.marginsPt.right());
    // Leaves titleHeight + 9 pt at the foot of the first page: the title and its 8 pt space would
    // fit there with 1 pt to spare, too little for a header row.
    builder.addFlow(a4, {spacer(room - titleHeight - 8 - 1), section});
    const QByteArray pdf = builder.save();

    const int pages = tavrin::test::pdfPageCount(pdf);
    EXPECT_EQ(pages, builder.pages().size());
    ASSERT_GE(pages, 10);
    // The title moved to the second page with the table's first rows: no title alone at the bottom.
    EXPECT_FALSE(tavrin::test::pdfText(pdf, 0).contains("Title"));
    QString all;
    for (int p = 0; p < pages; ++p) {
        EXPECT_LE(builder.pages()[p].contentHeight, 841.89 - 64 + 0.01) << p;
        all += tavrin::test::pdfText(pdf, p);
    }
    // Each search starts at the previous label, so a row out of order is not found. The second
    // search must find nothing, which catches a row drawn again after a page break.
    qsizetype from = 0;
    for (int i = 0; i < rows; ++i) {
        const QString label = QStringLiteral("r%1.").arg(i);
        const qsizetype at = all.indexOf(label, from);
        ASSERT_GE(at, 0) << i;
        EXPECT_EQ(all.indexOf(label, at + 1), -1) << i;
        from = at;
    }

    ASSERT_GE(reports.size(), 2);
    // The total must be known at the first report and stay fixed, so done / total never runs
    // backwards. It may exceed the row count, but the last report has to reach it exactly.
    const qint64 total = reports.first().second;
    EXPECT_GE(total, rows);
    for (int i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].first, reports[i - 1].first);
        EXPECT_EQ(reports[i].second, total);
    }
    EXPECT_EQ(reports.last().first, total);
}

TEST(LayoutTest, QrEncoderKeepsTextExactly)
{
    // Covers outer and double spaces, which must not be trimmed, letters outside ASCII, and a text
    // long enough to need a much denser symbol.
    for (const QString& code : {QStringLiteral("abc 123"), QStringLiteral("  Mixed Case  "),
                                QStringLiteral("ÑANDU-ü"), QStringLiteral("x").repeated(300)}) {
        const QrMatrix m = QrEncoder::encode(code);
        EXPECT_FALSE(m.isNull());
        QrStyle style;
        style.quietZone = 20;
        style.finderColor = QColor(0x0D, 0x47, 0xA1);
        const QImage img = QrEncoder::render(m, 400, style);
        EXPECT_EQ(tavrin::test::decodeQrCodes(img), QStringList{code});
    }
    EXPECT_THROW(QrEncoder::encode(QString()), AppError);
    // Lower-case letters need byte mode, where the largest QR symbol holds 2953 bytes, so 4000
    // cannot fit and encode must throw rather than cut the text.
    EXPECT_THROW(QrEncoder::encode(QStringLiteral("y").repeated(4000)), AppError);
}
