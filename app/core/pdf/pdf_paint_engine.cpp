#include "pdf_paint_engine.h"

#include "core/pdf/pdf_file_writer.h"
#include "core/pdf/truetype_font.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextItem>

#include <cmath>
#include <limits>
#include <vector>

namespace tavrin::pdf {

namespace {

constexpr QPaintEngine::Type kEngineType = QPaintEngine::Type(QPaintEngine::User + 21);
// Pictures are kept at no more than this many pixels per inch of the page: enough for any
// printer a shop has, and a large logo does not make every document megabytes.
constexpr double kImageDpi = 300.0;
constexpr qsizetype kPackFontsFrom = 64 * 1024;

quint16 be16(const uchar* p) { return quint16((p[0] << 8) | p[1]); }
quint32 be32(const uchar* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

// Code point of each glyph (the lowest one mapping to it), read from the font's cmap, so
// text drawn as glyphs can be copied and searched as text.
std::vector<char32_t> reverseCmap(const QByteArray& cmap)
{
    std::vector<char32_t> out;
    const auto* d = reinterpret_cast<const uchar*>(cmap.constData());
    const qsizetype n = cmap.size();
    if (n < 4)
        return out;
    auto put = [&](quint32 glyph, char32_t code) {
        if (glyph == 0 || glyph > 0xFFFF)
            return;
        if (out.size() <= glyph)
            out.resize(glyph + 1, 0);
        if (out[glyph] == 0 || code < out[glyph])
            out[glyph] = code;
    };
    // The best subtable: full Unicode (format 12) over the basic plane (format 4).
    qsizetype best = -1;
    int bestRank = 0;
    const int tables = be16(d + 2);
    for (int i = 0; i < tables; ++i) {
        const qsizetype rec = 4 + qsizetype(i) * 8;
        if (rec + 8 > n)
            break;
        const int platform = be16(d + rec), encoding = be16(d + rec + 2);
        const qsizetype offset = be32(d + rec + 4);
        if (offset + 2 > n)
            continue;
        const int format = be16(d + offset);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        const int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
        if (rank > bestRank) {
            bestRank = rank;
            best = offset;
        }
    }
    if (best < 0)
        return out;
    const uchar* t = d + best;
    const qsizetype room = n - best;
    if (bestRank == 2) {
        if (room < 16)
            return out;
        const quint32 groups = be32(t + 12);
        for (quint32 g = 0; g < groups && 16 + qsizetype(g + 1) * 12 <= room; ++g) {
            const uchar* r = t + 16 + qsizetype(g) * 12;
            const quint32 first = be32(r), last = std::min<quint32>(be32(r + 4), 0x10FFFF);
            const quint32 glyph = be32(r + 8);
            for (quint32 c = first; c <= last && c - first < 0x10000; ++c)
                put(glyph + (c - first), c);
        }
        return out;
    }
    if (room < 14)
        return out;
    const int segments = be16(t + 6) / 2;
    const qsizetype ends = 14, starts = 16 + 2 * qsizetype(segments), deltas = starts + 2 * segments,
                    ranges = deltas + 2 * segments;
    if (ranges + 2 * segments > room)
        return out;
    for (int s = 0; s < segments; ++s) {
        const quint32 last = be16(t + ends + 2 * s), first = be16(t + starts + 2 * s);
        const quint16 delta = be16(t + deltas + 2 * s);
        const quint16 rangeOffset = be16(t + ranges + 2 * s);
        for (quint32 c = first; c <= last && c != 0xFFFF; ++c) {
            quint32 glyph;
            if (rangeOffset == 0) {
                glyph = (c + delta) & 0xFFFF;
            } else {
                const qsizetype at = ranges + 2 * s + rangeOffset + 2 * qsizetype(c - first);
                if (at + 2 > room)
                    break;
                glyph = be16(t + at);
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xFFFF;
            }
            put(glyph, c);
        }
    }
    return out;
}

// Reverse cmaps are read once per font for the life of the program (documents are built on
// worker threads, so the cache is locked).
std::shared_ptr<const std::vector<char32_t>> glyphCodes(const QRawFont& raw)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const std::vector<char32_t>>> cache;
    const QString key = raw.familyName() + u'\n' + raw.styleName() + u'\n' + QString::number(raw.weight())
        + u'\n' + QString::number(int(raw.style()));
    QMutexLocker lock(&mutex);
    auto& slot = cache[key];
    if (!slot)
        slot = std::make_shared<const std::vector<char32_t>>(reverseCmap(raw.fontTable("cmap")));
    return slot;
}

// The text a glyph stands for; ligatures read as their letters.
QString glyphText(char32_t code)
{
    switch (code) {
    case 0xFB00: return QStringLiteral("ff");
    case 0xFB01: return QStringLiteral("fi");
    case 0xFB02: return QStringLiteral("fl");
    case 0xFB03: return QStringLiteral("ffi");
    case 0xFB04: return QStringLiteral("ffl");
    case 0xFB06: return QStringLiteral("st");
    default: return code ? QString::fromUcs4(&code, 1) : QString();
    }
}

void appendColor(QByteArray& out, const QColor& color)
{
    appendNumber(out, color.red() / 255.0);
    out.append(' ');
    appendNumber(out, color.green() / 255.0);
    out.append(' ');
    appendNumber(out, color.blue() / 255.0);
}

void appendHex16(QByteArray& out, quint32 v)
{
    static const char hex[] = "0123456789ABCDEF";
    const char four[4] = {hex[(v >> 12) & 15], hex[(v >> 8) & 15], hex[(v >> 4) & 15], hex[v & 15]};
    out.append(four, 4);
}

// Glyph codes are written as two raw bytes in literal strings, half the bytes of hex. Codes
// holding a byte that a literal string would need escaped (parentheses, the backslash, line
// ends, which readers normalise) are never given out, so no code needs escaping.
bool isPlainByte(char b)
{
    return b != '(' && b != ')' && b != '\\' && b != '\r' && b != '\n';
}

bool isPlainCode(quint32 code)
{
    return isPlainByte(char(code >> 8)) && isPlainByte(char(code & 0xFF));
}

void appendCode(QByteArray& out, quint32 code)
{
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    out.append(bytes, 2);
}

QByteArray toUnicodeCMap(const QList<quint32>& glyphs, const std::vector<char32_t>& codes)
{
    QByteArray entries;
    int count = 0;
    QByteArray out("/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                   "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n");
    auto flush = [&] {
        if (count == 0)
            return;
        appendInt(out, count);
        out.append(" beginbfchar\n");
        out.append(entries);
        out.append("endbfchar\n");
        entries.clear();
        count = 0;
    };
    for (qsizetype id = 1; id < glyphs.size(); ++id) {
        const quint32 old = glyphs[id];
        const QString text = old < codes.size() ? glyphText(codes[old]) : QString();
        if (text.isEmpty())
            continue;
        entries.append('<');
        appendHex16(entries, quint32(id));
        entries.append("><");
        for (QChar c : text)
            appendHex16(entries, c.unicode());
        entries.append(">\n");
        if (++count == 100) // the most one block may hold
            flush();
    }
    flush();
    out.append("endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
    return out;
}

// Six capital letters naming a subset, as PDF readers expect before a subset font's name.
QByteArray subsetTag(const QList<quint32>& glyphs)
{
    size_t h = qHashRange(glyphs.begin(), glyphs.end());
    QByteArray tag(6, 'A');
    for (char& c : tag) {
        c = char('A' + h % 26);
        h /= 26;
    }
    return tag + '+';
}

} // namespace

// --- The engine ---------------------------------------------------------------------------------

class PdfPaintEngine : public QPaintEngine {
public:
    explicit PdfPaintEngine(double dpi) : QPaintEngine(AllFeatures), m_dpi(dpi) {}

    double dpi() const { return m_dpi; }
    QSizeF pageSize() const { return m_pageSize; }
    void setPageSize(const QSizeF& points) { m_pageSize = points; }
    void setCreator(const QString& creator) { m_creator = creator; }
    const QByteArray& data() const { return m_data; }

    bool begin(QPaintDevice*) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    void drawPath(const QPainterPath& path) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags flags = Qt::AutoColor) override;
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override;
    Type type() const override { return kEngineType; }

    bool newPage();
    void drawRun(const QPointF& origin, const QGlyphRun& run);

private:
    struct FontUse {
        QRawFont raw;                               // outlines: the font at its size
        std::shared_ptr<const TrueTypeFont> file;   // null: drawn as outlines
        QByteArray name;                            // resource name
        std::vector<int> newId;                     // by glyph of the file, -1 when unused
        QList<quint32> glyphs{0};                   // glyphs of the file by new id
        std::vector<double> widths;                 // by new id, in thousandths of the size
                                                    // (exact: rounding would need corrections)
    };
    struct ImageUse {
        qint64 key;
        QRect source;
        QSize size;
        QByteArray name;
    };

    void startPage();
    void finishPage();
    void writeDocument();
    int fontObject(FontUse& font);

    // Content stream state.
    void beginText();
    void endText();
    void applyClip();
    void setFill(const QColor& color);
    void setStroke(const QPen& pen);
    void setAlpha(int fill, int stroke);
    void writePoint(const QPointF& p);
    void writeDevicePath(const QPainterPath& path);
    // Fill with the brush and stroke with the pen what the content holds as the current path.
    void paintCurrentPath(bool oddEven);
    // Leaves a text object and brings the clip up to date, before a shape or a picture.
    void beginGraphics();
    // beginGraphics(), then the brush's fill and the pen's stroke; false when neither paints.
    bool beginShape();
    double deviceScale() const;

    FontUse* fontFor(const QRawFont& raw);
    quint32 glyphId(FontUse& font, quint32 glyph);
    void drawOutlines(const QPointF& origin, const QGlyphRun& run, FontUse& font);
    QByteArray imageName(const QImage& image, const QRectF& source, const QSizeF& pointsSize);

    double m_dpi;
    QSizeF m_pageSize{595, 842};
    QString m_creator;
    QByteArray m_data;

    std::unique_ptr<PdfFileWriter> m_file;
    int m_pagesId = 0;
    int m_resourcesId = 0;
    QList<int> m_pageIds;
    QByteArray m_content;
    QSizeF m_contentPageSize;
    bool m_pageOpen = false;

    // Painter state as last told.
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    qreal m_opacity = 1;
    QList<QPainterPath> m_clips; // device units
    bool m_clipEnabled = false;
    bool m_clipDirty = true;

    // What the content stream has set since the last restore.
    bool m_inText = false;
    QColor m_fillOut;
    bool m_fillSet = false;
    QByteArray m_strokeOut;
    QByteArray m_alphaOut;
    const FontUse* m_textFont = nullptr;
    double m_textSize = 0;
    bool m_lineSet = false;      // a text line matrix is set in this text object
    QTransform m_lineTransform;  // the transform it was set under
    QPointF m_lineAt;            // its origin, device units

    std::vector<std::unique_ptr<FontUse>> m_fonts;
    QList<std::pair<QRawFont, FontUse*>> m_fontLookup;
    std::vector<ImageUse> m_images;
    QByteArray m_imageResources;
    QHash<QByteArray, QByteArray> m_alphaStates; // "/ca 0.5 /CA 1" -> name
};

bool PdfPaintEngine::begin(QPaintDevice*)
{
    m_file = std::make_unique<PdfFileWriter>();
    m_data.clear();
    m_pageIds.clear();
    m_fonts.clear();
    m_fontLookup.clear();
    m_images.clear();
    m_imageResources.clear();
    m_alphaStates.clear();
    m_pagesId = m_file->reserve();
    m_resourcesId = m_file->reserve();
    startPage();
    setActive(true);
    return true;
}

bool PdfPaintEngine::end()
{
    if (!m_file)
        return false;
    finishPage();
    writeDocument();
    m_file.reset();
    m_fonts.clear();
    m_fontLookup.clear();
    setActive(false);
    return true;
}

bool PdfPaintEngine::newPage()
{
    if (!m_file)
        return false;
    finishPage();
    startPage();
    return true;
}

void PdfPaintEngine::startPage()
{
    // The buffer keeps its room from page to page.
    m_content.resize(0);
    m_content.reserve(64 * 1024);
    m_contentPageSize = m_pageSize;
    // Device units, y down from the top left, as the painter paints; an inner level that a
    // change of clip restores to.
    const double unit = 72.0 / m_dpi;
    m_content.append("q ");
    appendNumber(m_content, unit);
    m_content.append(" 0 0 ");
    appendNumber(m_content, -unit);
    m_content.append(" 0 ");
    appendNumber(m_content, m_pageSize.height());
    m_content.append(" cm\nq\n");
    m_inText = false;
    m_fillSet = false;
    m_strokeOut.clear();
    m_alphaOut.clear();
    m_textFont = nullptr;
    m_clipDirty = true;
    m_pageOpen = true;
}

void PdfPaintEngine::finishPage()
{
    if (!m_pageOpen)
        return;
    endText();
    m_content.append("Q\nQ\n");
    const int contents = m_file->reserve();
    // Page content is mostly repeated operators and glyph codes: the fastest level packs it
    // nearly as well as the default.
    m_file->writeStream(contents, m_content, {}, 1);
    const int page = m_file->reserve();
    m_file->beginObject(page);
    QByteArray& o = m_file->out();
    o.append("<</Type/Page/Parent ");
    appendInt(o, m_pagesId);
    o.append(" 0 R/MediaBox[0 0 ");
    appendNumber(o, m_contentPageSize.width());
    o.append(' ');
    appendNumber(o, m_contentPageSize.height());
    o.append("]/Resources ");
    appendInt(o, m_resourcesId);
    o.append(" 0 R/Contents ");
    appendInt(o, contents);
    o.append(" 0 R>>");
    m_file->endObject();
    m_pageIds.append(page);
    m_content.resize(0);
    m_pageOpen = false;
}

int PdfPaintEngine::fontObject(FontUse& font)
{
    const TrueTypeFont& file = *font.file;
    const double em = 1000.0 / file.unitsPerEm();
    const QByteArray name = subsetTag(font.glyphs) + file.postScriptName();

    const QByteArray program = file.subset(font.glyphs);
    // An empty program (more glyphs than a font holds) is left out: readers then substitute.
    const int fontFile = program.isEmpty() ? 0 : m_file->reserve();
    QByteArray dict("/Length1 ");
    appendInt(dict, program.size());
    // Glyph outlines pack by about a third, which for a receipt's few kilobytes costs more
    // time than the bytes are worth; a large subset (many scripts) is packed.
    if (fontFile)
        m_file->writeStream(fontFile, program, dict, program.size() > kPackFontsFrom ? 1 : 0);

    const int descriptor = m_file->reserve();
    m_file->beginObject(descriptor);
    QByteArray& o = m_file->out();
    o.append("<</Type/FontDescriptor/FontName/" + name + "/Flags ");
    appendInt(o, file.flags());
    o.append("/FontBBox[");
    const TrueTypeFont::Box box = file.bbox();
    for (int v : {box.xMin, box.yMin, box.xMax, box.yMax}) {
        appendNumber(o, std::round(v * em));
        o.append(' ');
    }
    o.append("]/ItalicAngle ");
    appendNumber(o, file.italicAngle());
    o.append("/Ascent ");
    appendNumber(o, std::round(file.ascent() * em));
    o.append("/Descent ");
    appendNumber(o, std::round(file.descent() * em));
    o.append("/CapHeight ");
    appendNumber(o, std::round(file.capHeight() * em));
    o.append("/StemV 80");
    if (fontFile) {
        o.append("/FontFile2 ");
        appendInt(o, fontFile);
        o.append(" 0 R");
    }
    o.append(">>");
    m_file->endObject();

    const int cidFont = m_file->reserve();
    m_file->beginObject(cidFont);
    o.append("<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name
             + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ");
    appendInt(o, descriptor);
    o.append(" 0 R/CIDToGIDMap/Identity/W[0[");
    for (double width : font.widths) {
        appendNumber(o, width);
        o.append(' ');
    }
    o.append("]]>>");
    m_file->endObject();

    const int toUnicode = m_file->reserve();
    m_file->writeStream(toUnicode, toUnicodeCMap(font.glyphs, *glyphCodes(font.raw)), {}, 0);

    const int type0 = m_file->reserve();
    m_file->beginObject(type0);
    o.append("<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts[");
    appendInt(o, cidFont);
    o.append(" 0 R]/ToUnicode ");
    appendInt(o, toUnicode);
    o.append(" 0 R>>");
    m_file->endObject();
    return type0;
}

void PdfPaintEngine::writeDocument()
{
    QByteArray fonts;
    for (auto& font : m_fonts) {
        if (!font->file || font->name.isEmpty())
            continue;
        const int id = fontObject(*font);
        fonts.append('/' + font->name + ' ');
        appendInt(fonts, id);
        fonts.append(" 0 R");
    }
    QByteArray& o = m_file->out();
    m_file->beginObject(m_resourcesId);
    o.append("<</ProcSet[/PDF/Text/ImageB/ImageC]");
    if (!fonts.isEmpty())
        o.append("/Font<<" + fonts + ">>");
    if (!m_imageResources.isEmpty())
        o.append("/XObject<<" + m_imageResources + ">>");
    if (!m_alphaStates.isEmpty()) {
        o.append("/ExtGState<<");
        for (auto it = m_alphaStates.cbegin(); it != m_alphaStates.cend(); ++it)
            o.append('/' + it.value() + "<<" + it.key() + ">>");
        o.append(">>");
    }
    o.append(">>");
    m_file->endObject();

    m_file->beginObject(m_pagesId);
    o.append("<</Type/Pages/Kids[");
    for (int id : std::as_const(m_pageIds)) {
        appendInt(o, id);
        o.append(" 0 R ");
    }
    o.append("]/Count ");
    appendInt(o, m_pageIds.size());
    o.append(">>");
    m_file->endObject();

    const int catalog = m_file->reserve();
    m_file->beginObject(catalog);
    o.append("<</Type/Catalog/Pages ");
    appendInt(o, m_pagesId);
    o.append(" 0 R>>");
    m_file->endObject();

    const int info = m_file->reserve();
    m_file->beginObject(info);
    o.append("<</Creator " + pdfTextString(m_creator) + "/Producer " + pdfTextString(m_creator)
             + "/CreationDate(D:" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss").toLatin1()
             + "Z)>>");
    m_file->endObject();
    m_data = m_file->finish(catalog, info);
}

// --- State ---------------------------------------------------------------------------------------

void PdfPaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags flags = state.state();
    if (flags & DirtyTransform)
        m_transform = state.transform();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyOpacity)
        m_opacity = state.opacity();
    if (flags & DirtyClipEnabled) {
        m_clipEnabled = state.isClipEnabled();
        m_clipDirty = true;
    }
    if (flags & (DirtyClipPath | DirtyClipRegion)) {
        const Qt::ClipOperation op = state.clipOperation();
        m_clipDirty = true;
        if (op == Qt::NoClip) {
            m_clips.clear();
            m_clipEnabled = false;
        } else {
            QPainterPath path;
            if (flags & DirtyClipPath)
                path = state.clipPath();
            else
                path.addRegion(state.clipRegion());
            if (op == Qt::ReplaceClip)
                m_clips.clear();
            m_clips.append(m_transform.map(path));
            m_clipEnabled = true;
        }
    }
}

void PdfPaintEngine::beginText()
{
    if (m_clipDirty)
        applyClip();
    if (!m_inText) {
        m_content.append("BT\n");
        m_inText = true;
        m_textFont = nullptr;
        m_lineSet = false;
    }
}

void PdfPaintEngine::endText()
{
    if (m_inText) {
        m_content.append("ET\n");
        m_inText = false;
    }
}

void PdfPaintEngine::applyClip()
{
    endText();
    // Back to the page's level, where no clip is set, then intersect every clip in force.
    m_content.append("Q q\n");
    m_fillSet = false;
    m_strokeOut.clear();
    m_alphaOut.clear();
    if (m_clipEnabled) {
        for (const QPainterPath& clip : std::as_const(m_clips)) {
            writeDevicePath(clip);
            m_content.append(clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
        }
    }
    m_clipDirty = false;
}

void PdfPaintEngine::setAlpha(int fill, int stroke)
{
    QByteArray key;
    if (fill < 255 || stroke < 255) {
        key = "/ca ";
        appendNumber(key, fill / 255.0);
        key.append("/CA ");
        appendNumber(key, stroke / 255.0);
    }
    if (key == m_alphaOut)
        return;
    QByteArray& name = m_alphaStates[key.isEmpty() ? QByteArray("/ca 1/CA 1") : key];
    if (name.isEmpty())
        name = "GS" + QByteArray::number(m_alphaStates.size());
    m_content.append('/' + name + " gs\n");
    m_alphaOut = key;
}

void PdfPaintEngine::setFill(const QColor& color)
{
    // Alpha goes through the graphics state.
    const QColor opaque(color.red(), color.green(), color.blue());
    if (!m_fillSet || opaque != m_fillOut) {
        appendColor(m_content, opaque);
        m_content.append(" rg\n");
        m_fillOut = opaque;
        m_fillSet = true;
    }
}

double PdfPaintEngine::deviceScale() const
{
    return std::sqrt(std::abs(m_transform.determinant()));
}

void PdfPaintEngine::setStroke(const QPen& pen)
{
    QByteArray s;
    appendColor(s, pen.color());
    s.append(" RG ");
    const double width = pen.isCosmetic() ? pen.widthF() : pen.widthF() * deviceScale();
    appendNumber(s, width);
    s.append(" w ");
    appendInt(s, pen.capStyle() == Qt::RoundCap ? 1 : pen.capStyle() == Qt::SquareCap ? 2 : 0);
    s.append(" J ");
    appendInt(s, pen.joinStyle() == Qt::RoundJoin ? 1 : pen.joinStyle() == Qt::BevelJoin ? 2 : 0);
    s.append(" j [");
    if (pen.style() != Qt::SolidLine) {
        // Dashes are given in pen widths.
        const double unit = std::max(width, 1.0);
        for (qreal d : pen.dashPattern()) {
            appendNumber(s, d * unit);
            s.append(' ');
        }
        s.append("] ");
        appendNumber(s, pen.dashOffset() * unit);
    } else {
        s.append("] 0");
    }
    s.append(" d\n");
    if (s != m_strokeOut) {
        m_content.append(s);
        m_strokeOut = s;
    }
}

void PdfPaintEngine::writePoint(const QPointF& p)
{
    appendNumber(m_content, p.x());
    m_content.append(' ');
    appendNumber(m_content, p.y());
}

void PdfPaintEngine::writeDevicePath(const QPainterPath& path)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            writePoint(e);
            m_content.append(" m\n");
        } else if (e.isLineTo()) {
            writePoint(e);
            m_content.append(" l\n");
        } else if (e.isCurveTo() && i + 2 < count) {
            writePoint(e);
            m_content.append(' ');
            writePoint(path.elementAt(i + 1));
            m_content.append(' ');
            writePoint(path.elementAt(i + 2));
            m_content.append(" c\n");
            i += 2;
        }
    }
}

void PdfPaintEngine::beginGraphics()
{
    if (m_clipDirty)
        applyClip(); // leaves any text object too
    else
        endText();
}

bool PdfPaintEngine::beginShape()
{
    const bool fill = m_brush.style() != Qt::NoBrush;
    const bool stroke = m_pen.style() != Qt::NoPen;
    if (!fill && !stroke)
        return false;
    beginGraphics();
    // Anything but a solid brush (gradients, patterns) is painted in its colour.
    setAlpha(fill ? qRound(m_brush.color().alpha() * m_opacity) : 255,
             stroke ? qRound(m_pen.color().alpha() * m_opacity) : 255);
    if (fill)
        setFill(m_brush.color());
    if (stroke)
        setStroke(m_pen);
    return true;
}

void PdfPaintEngine::paintCurrentPath(bool oddEven)
{
    const bool fill = m_brush.style() != Qt::NoBrush && m_brush.color().alpha() > 0;
    const bool stroke = m_pen.style() != Qt::NoPen && m_pen.color().alpha() > 0;
    if (fill && stroke)
        m_content.append(oddEven ? "B*\n" : "B\n");
    else if (fill)
        m_content.append(oddEven ? "f*\n" : "f\n");
    else if (stroke)
        m_content.append("S\n");
    else
        m_content.append("n\n");
}

// --- Shapes -------------------------------------------------------------------------------------

void PdfPaintEngine::drawPath(const QPainterPath& path)
{
    if (path.isEmpty())
        return;
    if (!beginShape())
        return;
    writeDevicePath(m_transform.map(path));
    paintCurrentPath(path.fillRule() == Qt::OddEvenFill);
}

void PdfPaintEngine::drawRects(const QRectF* rects, int count)
{
    if (m_transform.type() > QTransform::TxScale) {
        QPainterPath path;
        for (int i = 0; i < count; ++i)
            path.addRect(rects[i]);
        drawPath(path);
        return;
    }
    if (!beginShape())
        return;
    for (int i = 0; i < count; ++i) {
        const QRectF r = m_transform.mapRect(rects[i]);
        writePoint(r.topLeft());
        m_content.append(' ');
        appendNumber(m_content, r.width());
        m_content.append(' ');
        appendNumber(m_content, r.height());
        m_content.append(" re\n");
    }
    paintCurrentPath(false);
}

void PdfPaintEngine::drawLines(const QLineF* lines, int count)
{
    if (m_pen.style() == Qt::NoPen || count <= 0)
        return;
    beginGraphics();
    setAlpha(255, qRound(m_pen.color().alpha() * m_opacity));
    setStroke(m_pen);
    for (int i = 0; i < count; ++i) {
        writePoint(m_transform.map(lines[i].p1()));
        m_content.append(" m ");
        writePoint(m_transform.map(lines[i].p2()));
        m_content.append(" l\n");
    }
    m_content.append("S\n");
}

void PdfPaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode)
{
    if (count < 2)
        return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    if (mode == PolylineMode) {
        const QBrush brush = m_brush;
        m_brush = Qt::NoBrush;
        drawPath(path);
        m_brush = brush;
        return;
    }
    path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    drawPath(path);
}

// --- Pictures -----------------------------------------------------------------------------------

QByteArray PdfPaintEngine::imageName(const QImage& image, const QRectF& source, const QSizeF& pointsSize)
{
    const QRect rect = source.toAlignedRect().intersected(image.rect());
    // Not more pixels than the printed size needs.
    const QSize most(std::max(1, int(std::ceil(pointsSize.width() / 72.0 * kImageDpi))),
                     std::max(1, int(std::ceil(pointsSize.height() / 72.0 * kImageDpi))));
    QSize size = rect.size();
    if (size.width() > most.width() || size.height() > most.height())
        size = size.boundedTo(most);
    for (const ImageUse& use : m_images)
        if (use.key == image.cacheKey() && use.source == rect && use.size == size)
            return use.name;

    QImage picture = rect == image.rect() ? image : image.copy(rect);
    if (picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    QByteArray pixels(qsizetype(w) * h * 3, Qt::Uninitialized);
    QByteArray alpha;
    bool translucent = false, gray = true;
    if (picture.hasAlphaChannel())
        alpha.resize(qsizetype(w) * h);
    char* c = pixels.data();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            *c++ = char(qRed(p));
            *c++ = char(qGreen(p));
            *c++ = char(qBlue(p));
            gray = gray && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            if (!alpha.isEmpty()) {
                alpha[qsizetype(y) * w + x] = char(qAlpha(p));
                translucent = translucent || qAlpha(p) != 255;
            }
        }
    }
    if (gray) {
        // One channel is a third of the bytes (logos and codes are often black and white).
        for (qsizetype i = 0, n = qsizetype(w) * h; i < n; ++i)
            pixels[i] = pixels[i * 3];
        pixels.truncate(qsizetype(w) * h);
    }
    QByteArray dict("/Type/XObject/Subtype/Image/Width ");
    appendInt(dict, w);
    dict.append("/Height ");
    appendInt(dict, h);
    dict.append("/BitsPerComponent 8/Interpolate true");
    if (translucent) {
        const int mask = m_file->reserve();
        QByteArray maskDict("/Type/XObject/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8/Width ");
        appendInt(maskDict, w);
        maskDict.append("/Height ");
        appendInt(maskDict, h);
        m_file->writeStream(mask, alpha, maskDict);
        dict.append("/SMask ");
        appendInt(dict, mask);
        dict.append(" 0 R");
    }
    dict.append(gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB");
    const int id = m_file->reserve();
    m_file->writeStream(id, pixels, dict);
    const QByteArray name = "Im" + QByteArray::number(m_images.size() + 1);
    m_images.push_back(ImageUse{image.cacheKey(), rect, size, name});
    m_imageResources.append('/' + name + ' ');
    appendInt(m_imageResources, id);
    m_imageResources.append(" 0 R");
    return name;
}

void PdfPaintEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags)
{
    if (image.isNull() || r.isEmpty() || sr.isEmpty())
        return;
    beginGraphics();
    const double pointsPerUnit = 72.0 / m_dpi * deviceScale();
    const QByteArray name = imageName(image, sr, r.size() * pointsPerUnit);
    setAlpha(qRound(255 * m_opacity), 255);
    // The unit square of image space onto the target, upside down as device units run.
    const QTransform& t = m_transform;
    const QPointF origin = t.map(QPointF(r.left(), r.bottom()));
    m_content.append("q ");
    for (double v : {r.width() * t.m11(), r.width() * t.m12(), -r.height() * t.m21(), -r.height() * t.m22()}) {
        appendNumber(m_content, v);
        m_content.append(' ');
    }
    writePoint(origin);
    m_content.append(" cm /" + name + " Do Q\n");
}

void PdfPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr)
{
    drawImage(r, pm.toImage(), sr);
}

// --- Text ---------------------------------------------------------------------------------------

PdfPaintEngine::FontUse* PdfPaintEngine::fontFor(const QRawFont& raw)
{
    for (const auto& [known, use] : std::as_const(m_fontLookup))
        if (known == raw)
            return use;
    std::shared_ptr<const TrueTypeFont> file = TrueTypeFont::forFont(raw);
    FontUse* use = nullptr;
    if (file) {
        for (const auto& f : m_fonts)
            if (f->file == file)
                use = f.get();
    }
    if (!use) {
        auto made = std::make_unique<FontUse>();
        made->raw = raw;
        made->file = file;
        if (file) {
            made->name = "F" + QByteArray::number(m_fonts.size() + 1);
            made->newId.assign(size_t(file->glyphCount()), -1);
            made->newId[0] = 0;
            made->widths.push_back(file->advance(0) * 1000.0 / file->unitsPerEm());
        }
        use = made.get();
        m_fonts.push_back(std::move(made));
    }
    m_fontLookup.append({raw, use});
    return use;
}

quint32 PdfPaintEngine::glyphId(FontUse& font, quint32 glyph)
{
    if (glyph >= font.newId.size())
        return 0;
    int& id = font.newId[glyph];
    if (id < 0) {
        // Codes are two bytes: a document past that many glyphs of one font shows the rest
        // as .notdef rather than wrong glyphs.
        if (font.glyphs.size() >= 0xFFFF)
            return 0;
        // Codes that would need escaping hold .notdef.
        while (!isPlainCode(quint32(font.glyphs.size()))) {
            font.glyphs.append(0);
            font.widths.push_back(font.widths.front());
        }
        id = int(font.glyphs.size());
        font.glyphs.append(glyph);
        font.widths.push_back(font.file->advance(glyph) * 1000.0 / font.file->unitsPerEm());
    }
    return quint32(id);
}

void PdfPaintEngine::drawRun(const QPointF& origin, const QGlyphRun& run)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.isEmpty() || positions.size() != glyphs.size() || m_pen.style() == Qt::NoPen)
        return;
    const QRawFont raw = run.rawFont();
    FontUse& font = *fontFor(raw);
    if (!font.file) {
        drawOutlines(origin, run, font);
        return;
    }
    beginText();
    setAlpha(qRound(m_pen.color().alpha() * m_opacity), 255);
    setFill(m_pen.color());
    const double size = raw.pixelSize();
    if (size <= 0)
        return;
    if (&font != m_textFont || size != m_textSize) {
        m_content.append('/');
        m_content.append(font.name);
        m_content.append(' ');
        appendNumber(m_content, size);
        m_content.append(" Tf\n");
        m_textFont = &font;
        m_textSize = size;
    }
    const QTransform& t = m_transform;
    const double unitsPerThousandth = size / 1000.0, thousandthsPerUnit = 1000.0 / size;
    qsizetype i = 0;
    while (i < glyphs.size()) {
        // One positioned string per baseline: text space is the font's, y up. Under the same
        // upright transform the next string moves from the last one (shorter than a matrix).
        const QPointF start = origin + positions[i];
        const QPointF at = t.map(start);
        if (m_lineSet && t.m12() == 0 && t.m21() == 0 && t.m11() == m_lineTransform.m11()
            && t.m22() == m_lineTransform.m22() && m_lineTransform.m12() == 0 && m_lineTransform.m21() == 0) {
            appendNumber(m_content, (at.x() - m_lineAt.x()) / t.m11());
            m_content.append(' ');
            appendNumber(m_content, (at.y() - m_lineAt.y()) / -t.m22());
            m_content.append(" Td[(");
        } else {
            for (double v : {t.m11(), t.m12(), -t.m21(), -t.m22()}) {
                appendNumber(m_content, v);
                m_content.append(' ');
            }
            writePoint(at);
            m_content.append(" Tm[(");
            m_lineTransform = t;
            m_lineSet = true;
        }
        m_lineAt = at;
        double x = start.x();
        bool open = true;
        for (; i < glyphs.size(); ++i) {
            const QPointF p = origin + positions[i];
            if (std::abs(p.y() - start.y()) > 1e-3)
                break;
            // Where the glyph stands against where the previous advance left the pen.
            double shift = (x - p.x()) * thousandthsPerUnit;
            if (std::abs(shift) >= 0.5) {
                shift = std::round(shift);
                if (open)
                    m_content.append(')');
                appendNumber(m_content, shift);
                m_content.append('(');
                open = true;
                x = p.x();
            }
            const quint32 id = glyphId(font, glyphs[i]);
            appendCode(m_content, id);
            x += font.widths[id] * unitsPerThousandth;
        }
        m_content.append(")]TJ\n");
    }
}

void PdfPaintEngine::drawOutlines(const QPointF& origin, const QGlyphRun& run, FontUse& font)
{
    // A font that cannot be embedded: its glyphs as shapes, with the text they stand for
    // attached so it still copies as text.
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const auto codes = glyphCodes(font.raw);
    QString text;
    QPainterPath path;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.raw.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
        if (glyphs[i] < codes->size())
            text += glyphText((*codes)[glyphs[i]]);
    }
    path.setFillRule(Qt::WindingFill);
    beginGraphics();
    m_content.append("/Span<</ActualText " + pdfTextString(text) + ">>BDC\n");
    const QBrush brush = m_brush;
    const QPen pen = m_pen;
    m_brush = QBrush(pen.color());
    m_pen = Qt::NoPen;
    drawPath(path);
    m_brush = brush;
    m_pen = pen;
    m_content.append("EMC\n");
}

void PdfPaintEngine::drawTextItem(const QPointF& p, const QTextItem& textItem)
{
    // Text that did not come through a layout's glyph runs: the font's own glyphs and
    // advances for the string (no shaping; what the register's documents never need).
    const QString text = textItem.text();
    const QRawFont raw = QRawFont::fromFont(textItem.font());
    if (text.isEmpty() || !raw.isValid())
        return;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.isEmpty() || glyphs.contains(0u)) {
        // Characters the font lacks come from fallback fonts, which only the layout knows.
        QPaintEngine::drawTextItem(p, textItem);
        return;
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    QPointF at;
    for (const QPointF& a : advances) {
        positions.append(at);
        at += a;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    drawRun(p, run);
}

// --- The device ---------------------------------------------------------------------------------

PdfPaintDevice::PdfPaintDevice(double dpi) : m_engine(std::make_unique<PdfPaintEngine>(dpi)) {}

PdfPaintDevice::~PdfPaintDevice() = default;

void PdfPaintDevice::setCreator(const QString& creator)
{
    m_engine->setCreator(creator);
}

void PdfPaintDevice::setPageSize(const QSizeF& points)
{
    m_engine->setPageSize(points);
}

bool PdfPaintDevice::newPage()
{
    return m_engine->newPage();
}

QByteArray PdfPaintDevice::data() const
{
    return m_engine->data();
}

QPaintEngine* PdfPaintDevice::paintEngine() const
{
    return m_engine.get();
}

int PdfPaintDevice::metric(PaintDeviceMetric metric) const
{
    const double dpi = m_engine->dpi();
    const QSizeF page = m_engine->pageSize();
    switch (metric) {
    case PdmWidth: return qRound(page.width() / 72.0 * dpi);
    case PdmHeight: return qRound(page.height() / 72.0 * dpi);
    case PdmWidthMM: return qRound(page.width() / 72.0 * 25.4);
    case PdmHeightMM: return qRound(page.height() / 72.0 * 25.4);
    case PdmNumColors: return std::numeric_limits<int>::max();
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return qRound(dpi);
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

namespace {

// Our engine behind the painter, brought up to date: the painter hands its state over lazily,
// before its own drawing calls, and an empty path draws nothing but does that. Null for any
// other device.
PdfPaintEngine* currentPdfEngine(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != kEngineType)
        return nullptr;
    painter.drawPath(QPainterPath());
    return static_cast<PdfPaintEngine*>(engine);
}

} // namespace

bool drawGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run)
{
    PdfPaintEngine* pdf = currentPdfEngine(painter);
    if (pdf)
        pdf->drawRun(origin, run);
    return pdf;
}

bool drawGlyphRuns(QPainter& painter, const QPointF& origin, const QList<QGlyphRun>& runs)
{
    PdfPaintEngine* pdf = currentPdfEngine(painter);
    if (pdf)
        for (const QGlyphRun& run : runs)
            pdf->drawRun(origin, run);
    return pdf;
}

} // namespace tavrin::pdf
