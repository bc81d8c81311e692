/*
 * Checks how OpenType fonts are subset and embedded in PDFs, for a CFF font and for a variable
 * TrueType font. Each test loads a font file, gets its embeddable form from TrueTypeFont::forFont
 * and compares glyph outlines between the subset and the font Qt draws with. documentWith writes
 * lines of text to a PDF, which is then searched for its font entries and read back as text, by
 * poppler too where pdftotext is installed. Tests skip when their font is not on the machine, so a
 * pass there may mean that nothing was checked.
 */
#include "support/document_text.h"

#include "core/pdf/pdf_elements.h"
#include "core/pdf/pdf_paint_engine.h"
#include "core/pdf/truetype_font.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::pdf;

namespace {

const QString kCffFont = QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
const QString kVariableFont = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf");
// Every printable ASCII character: glyph ids of a Latin CFF font cover the bytes a literal
// string must escape (parentheses, backslash, line ends).
const QString kAscii = [] {
    QString s;
    // Runs from "!" to "~", 94 characters. The space is left out, so each half of 47 reads back as
    // one unbroken word.
    for (char16_t c = 0x21; c < 0x7F; ++c)
        s += QChar(c);
    return s;
}();

QRawFont fontFile(const QString& path, qreal pixelSize = 100)
{
    // A missing file gives an invalid font, which the tests take as the sign to skip. Hinting is
    // off because it would shift outline points and spoil the comparisons.
    return QFile::exists(path) ? QRawFont(path, pixelSize, QFont::PreferNoHinting) : QRawFont();
}

// Each line in `font`, drawn as a glyph run the way documents draw text.
QByteArray documentWith(const QRawFont& font, const QStringList& lines)
{
    PdfPaintDevice device(kDeviceDpi);
    device.setPageSize(QSizeF(595, 300));
    QPainter painter(&device);
    painter.setPen(Qt::black);
    qreal y = 600;
    for (const QString& line : lines) {
        QGlyphRun run;
        run.setRawFont(font);
        // Maps characters to glyphs one by one without shaping, so "ffi" stays three glyphs and no
        // ligature is formed.
        const QList<quint32> glyphs = font.glyphIndexesForString(line);
        run.setGlyphIndexes(glyphs);
        QList<QPointF> positions;
        qreal x = 0;
        // Each glyph is placed at the sum of the advances before it: with advances 60 and 50, the
        // glyphs start at 0, 60 and 110. Design metrics keep these advances free of rounding to
        // whole pixels.
        for (const QPointF& a : font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics)) {
            positions.append(QPointF(x, 0));
            x += a.x();
        }
        run.setPositions(positions);
        EXPECT_TRUE(drawGlyphRun(painter, QPointF(200, y), run));
        y += 600;
    }
    // The painter has to end before data() is read, since ending it is what finishes the document.
    painter.end();
    return device.data();
}

// The text poppler reads out of a PDF.
QString popplerText(const QByteArray& pdf)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(pdf);
    // Another process reads the file by name, so the bytes must have left Qt's buffer before it
    // starts. The file is deleted when this function returns.
    file.flush();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file.fileName(),
                                          QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The same outline but for rounding far below a printer's dot (HarfBuzz and FreeType apply a
// variable font's instance each in their own arithmetic).
bool samePath(const QPainterPath& a, const QPainterPath& b)
{
    if (a.elementCount() != b.elementCount())
        return false;
    // Curve control points are elements as well, so curves are compared and not only their end
    // points. At 240 pixels per em, 0.25 is about a thousandth of the em.
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element p = a.elementAt(i), q = b.elementAt(i);
        if (p.type != q.type || std::abs(p.x - q.x) > 0.25 || std::abs(p.y - q.y) > 0.25)
            return false;
    }
    return true;
}

bool hasPdftotext() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

} // namespace

TEST(OpenTypeFontTest, CffSubsetKeepsEachGlyphAtItsId)
{
    const QRawFont original = fontFile(kCffFont);
    if (!original.isValid())
        GTEST_SKIP() << "Nimbus Sans (CFF) is not installed";
    const auto font = TrueTypeFont::forFont(original);
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->isCff());
    EXPECT_EQ(font->postScriptName(), "NimbusSans-Regular");
    // Glyph 0, the font's missing-glyph shape, goes first, and each further id is added once: the
    // two spaces in the text give one entry.
    QList<quint32> glyphs{0};
    for (quint32 g : original.glyphIndexesForString(QStringLiteral("Tavrin 12,50 é")))
        if (!glyphs.contains(g))
            glyphs.append(g);
    const QByteArray bytes = font->subset(glyphs);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.startsWith("OTTO"));
    const QRawFont subset(bytes, 100, QFont::PreferNoHinting);
    ASSERT_TRUE(subset.isValid());
    for (quint32 g : glyphs) {
        SCOPED_TRACE(testing::Message() << "glyph " << g);
        // The same id is used on both sides, because a CFF subset keeps its glyph numbering. The
        // outlines must match exactly, as subsetting has no reason to alter them.
        EXPECT_EQ(subset.pathForGlyph(g), original.pathForGlyph(g));
    }
    // Glyphs left out are empty, so the program stays small.
    const quint32 zed = original.glyphIndexesForString(QStringLiteral("Z")).value(0);
    EXPECT_TRUE(subset.pathForGlyph(zed).isEmpty());
    EXPECT_LT(bytes.size(), QFile(kCffFont).size() / 3);
}

TEST(OpenTypeFontTest, CffTextIsEmbeddedAsTextThatCopies)
{
    const QRawFont font = fontFile(kCffFont, 240); // device units: 14 pt
    if (!font.isValid())
        GTEST_SKIP() << "Nimbus Sans (CFF) is not installed";
    const QStringList lines{QStringLiteral("Kape Corner Receipt"), kAscii.left(47), kAscii.mid(47)};
    const QByteArray pdf = documentWith(font, lines);
    // These searches run on the raw bytes, so they rely on the writer leaving font dictionaries
    // uncompressed and putting no space between key and value. An OpenType program in FontFile3
    // needs PDF 1.6, hence the version check.
    EXPECT_TRUE(pdf.contains("/FontFile3")) << "drawn as shapes, not embedded";
    EXPECT_TRUE(pdf.contains("/Subtype/OpenType"));
    EXPECT_TRUE(pdf.contains("/CIDFontType0"));
    EXPECT_TRUE(pdf.contains("/Version/1.6"));
    // ActualText would override what readers extract. Without it, the text compared below has to
    // come from the font's own mapping of glyphs to characters.
    EXPECT_FALSE(pdf.contains("/ActualText"));
    // Both readers: QtPdf (the preview) and poppler.
    EXPECT_EQ(test::pdfText(pdf).simplified(), lines.join(u' '));
    if (hasPdftotext()) {
        EXPECT_EQ(popplerText(pdf).simplified(), lines.join(u' '));
    }
    // And the letters are drawn (not blank boxes of a missing program).
    const QImage page = test::pdfPageImage(pdf, 0, 1);
    qint64 ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 2000);
    // Keeps the PDF for looking at by hand when the variable names a path; no check depends on it.
    if (qEnvironmentVariableIsSet("TAVRIN_SAVE_PDF")) {
        QFile out(qEnvironmentVariable("TAVRIN_SAVE_PDF"));
        if (out.open(QIODevice::WriteOnly))
            out.write(pdf);
    }
}

TEST(OpenTypeFontTest, VariableFontEmbedsItsDefaultInstance)
{
    const QRawFont font = fontFile(kVariableFont, 240);
    // The fvar table is what makes a font variable; a static font at this path would not exercise
    // the making of an instance.
    if (!font.isValid() || font.fontTable("fvar").isEmpty())
        GTEST_SKIP() << "no variable TrueType font here (fonts-inter-variable)";
    const auto file = TrueTypeFont::forFont(font);
    ASSERT_TRUE(file) << "the default instance was not made";
    EXPECT_FALSE(file->isCff());
    const QStringList lines{QStringLiteral("Office waffle 1,000,000.00"), QStringLiteral("Señora Niño café")};
    const QByteArray pdf = documentWith(font, lines);
    EXPECT_TRUE(pdf.contains("/FontFile2"));
    EXPECT_FALSE(pdf.contains("/ActualText"));
    EXPECT_EQ(test::pdfText(pdf).simplified(), lines.join(u' '));
    if (hasPdftotext()) {
        EXPECT_EQ(popplerText(pdf).simplified(), lines.join(u' '));
    }
    // The default instance holds the glyphs Qt draws.
    QList<quint32> glyphs{0};
    for (quint32 g : font.glyphIndexesForString(lines.join(u' ')))
        if (!glyphs.contains(g))
            glyphs.append(g);
    const QRawFont subset(file->subset(glyphs), 240, QFont::PreferNoHinting);
    ASSERT_TRUE(subset.isValid());
    // Unlike the CFF subset, this one renumbers glyphs by their place in the list: "O" is the
    // first glyph added, so it becomes glyph 1 in the subset and is compared with glyphs[1] of the
    // original.
    for (int i = 1; i < glyphs.size(); ++i)
        EXPECT_TRUE(samePath(subset.pathForGlyph(quint32(i)), font.pathForGlyph(glyphs[i]))) << "glyph " << glyphs[i];

    // Another instance (the bold one) is either embedded with the advances Qt lays out, or
    // drawn as shapes: never the default instance in its place.
    QFont boldFont(QStringLiteral("Inter"));
    boldFont.setPixelSize(240);
    boldFont.setWeight(QFont::Bold);
    const QRawFont bold = QRawFont::fromFont(boldFont);
    // Qt may answer a request for Inter with another family or a static bold file, so the bold
    // checks run only on a variable font that really is Inter.
    if (bold.isValid() && bold.familyName() == QLatin1String("Inter") && !bold.fontTable("fvar").isEmpty()) {
        const QByteArray boldPdf = documentWith(bold, lines);
        if (const auto boldFile = TrueTypeFont::forFont(bold)) {
            EXPECT_EQ(test::pdfText(boldPdf).simplified(), lines.join(u' '));
            // Qt's advance in pixels at size 240 is turned into font units: with 2048 units per
            // em, 120 pixels would be 1024. A default instance put in place of the bold one would
            // show here as wrong widths.
            for (quint32 g : glyphs)
                EXPECT_NEAR(bold.advancesForGlyphIndexes({g}, QRawFont::UseDesignMetrics).value(0).x()
                                * boldFile->unitsPerEm() / 240,
                            boldFile->advance(g), 1.5);
        } else {
            EXPECT_FALSE(boldPdf.contains("/FontFile2"));
        }
    }
}
