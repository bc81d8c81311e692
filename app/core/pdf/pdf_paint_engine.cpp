/*
 * Records QPainter calls as PDF page content and assembles the finished file in memory. QPainter
 * reports state changes through updateState(), which only stores them; the drawing methods then
 * apply transform, clip, alpha and colours as they write operators. Shapes go through beginShape()
 * and paintCurrentPath(), while glyph runs are written as text or, without an embeddable font
 * file, as outlines. Each page is written out when it ends, but the resources and page tree it
 * refers to follow in end(), under ids reserved in begin(). The free functions at the bottom
 * bypass QPainter to keep a layout's exact glyphs.
 */
#include "pdf_paint_engine.h"

#include "core/pdf/pdf_content.h"
#include "core/pdf/pdf_file_writer.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_to_unicode.h"

#include <QDateTime>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextItem>

#include <cmath>
#include <limits>

namespace tavrin::pdf {

namespace {

// A number in the range Qt leaves to custom engines; currentPdfEngine() compares it before
// casting, so no other engine in the program may use the same one.
constexpr QPaintEngine::Type kEngineType = QPaintEngine::Type(QPaintEngine::User + 21);

} // namespace

// --- The engine ---------------------------------------------------------------------------------

// Keeps the painter's state and turns each drawing call into content-stream operators; the
// document's fonts, pictures and transparencies are written once, at the end.
class PdfPaintEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating them, so this class must itself apply
    // the transform, the opacity and the clip to what it writes.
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
    void startPage();
    void finishPage();
    void writeDocument();

    // Leaves a text object and brings the clip up to date, before a shape or a picture.
    void beginGraphics();
    // beginGraphics(), then the brush's fill and the pen's stroke; false when neither paints.
    bool beginShape();
    // Fill with the brush and stroke with the pen what the content holds as the current path.
    void paintCurrentPath(bool oddEven);
    void setAlpha(int fill, int stroke) { m_content.setAlpha(fill, stroke, m_alphaStates); }
    void applyClip();
    double deviceScale() const;
    void drawOutlines(const QPointF& origin, const QGlyphRun& run, const PdfFonts::Use& font);

    double m_dpi;
    QSizeF m_pageSize{595, 842};
    QString m_creator;
    QByteArray m_data;

    // Set only between begin() and end(); newPage() and end() take null to mean that no document
    // is being painted and return false.
    std::unique_ptr<PdfFileWriter> m_file;
    int m_pagesId = 0;
    int m_resourcesId = 0;
    QList<int> m_pageIds;
    PdfContent m_content;
    // The size startPage() took for the open page. setPageSize() may already have stored the next
    // page's size when finishPage() writes the MediaBox, so that must not read m_pageSize.
    QSizeF m_contentPageSize;
    bool m_pageOpen = false;

    // Painter state as last told.
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    qreal m_opacity = 1;
    // One entry per clip that was combined; a replacing clip empties the list first.
    QList<QPainterPath> m_clips; // device units
    bool m_clipEnabled = false;
    // Set when the content no longer reflects m_clips and m_clipEnabled; the next drawing call
    // then rewrites the clip, so several clip changes in a row cost one rewrite.
    bool m_clipDirty = true;

    PdfFonts m_fonts;
    PdfImages m_images;
    PdfAlphaStates m_alphaStates;
};

// Drops everything that belongs to an earlier document, since names and object ids are valid in
// one file only. The page tree and resources get their ids here because every page refers to them
// before they are written.
bool PdfPaintEngine::begin(QPaintDevice*)
{
    m_file = std::make_unique<PdfFileWriter>();
    m_data.clear();
    m_pageIds.clear();
    m_fonts.clear();
    m_images.clear();
    m_alphaStates.clear();
    m_pagesId = m_file->reserve();
    m_resourcesId = m_file->reserve();
    startPage();
    setActive(true);
    return true;
}

// The open page must be finished before the document is written, or it would be absent from the
// page list. m_data outlives the writer, so data() can be read after painting ends.
bool PdfPaintEngine::end()
{
    if (!m_file)
        return false;
    finishPage();
    writeDocument();
    m_file.reset();
    m_fonts.clear();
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
    m_contentPageSize = m_pageSize;
    // Device units, y down from the top left, as the painter paints.
    m_content.startPage(72.0 / m_dpi, m_pageSize.height());
    // A new content stream starts with no clip, while the painter's clip carries over from page to
    // page without being reported again.
    m_clipDirty = true;
    m_pageOpen = true;
}

// Writes the content stream first and then the page object that points to it. The page id joins
// m_pageIds here, so pages appear in the order they were finished.
void PdfPaintEngine::finishPage()
{
    if (!m_pageOpen)
        return;
    m_content.finishPage();
    const int contents = m_file->reserve();
    // Page content is mostly repeated operators and glyph codes: the fastest level packs it
    // nearly as well as the default.
    m_file->writeStream(contents, m_content.bytes(), {}, 1);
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
    m_content.clear();
    m_pageOpen = false;
}

// Runs once all pages are written, when the fonts, pictures and alpha states in use are known. The
// resources and page tree fill the ids reserved in begin(); the catalog and info ids are new and
// go to finish(), which yields the file's bytes.
void PdfPaintEngine::writeDocument()
{
    // The fonts write objects of their own, so this has to happen before the resources object is
    // opened; otherwise they would land inside it.
    const QByteArray fonts = m_fonts.write(*m_file);
    QByteArray& o = m_file->out();
    m_file->beginObject(m_resourcesId);
    o.append("<</ProcSet[/PDF/Text/ImageB/ImageC]");
    if (!fonts.isEmpty())
        o.append("/Font<<" + fonts + ">>");
    if (!m_images.resources().isEmpty())
        o.append("/XObject<<" + m_images.resources() + ">>");
    if (!m_alphaStates.isEmpty()) {
        o.append("/ExtGState<<");
        // The key is the body of the state's dictionary and the value its resource name.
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
    // Count has to equal the number of kids; both come from m_pageIds.
    o.append("]/Count ");
    appendInt(o, m_pageIds.size());
    o.append(">>");
    m_file->endObject();

    const int catalog = m_file->reserve();
    m_file->beginObject(catalog);
    o.append("<</Type/Catalog/Pages ");
    appendInt(o, m_pagesId);
    // OpenType font programs came with PDF 1.6; the header says 1.4 for every other file.
    o.append(m_fonts.embedsOpenType() ? " 0 R/Version/1.6>>" : " 0 R>>");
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
    // Only the flagged parts are taken over. The transform comes first because a clip arriving in
    // the same update is mapped with it below.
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
        // NoClip forgets the stored paths, unlike merely disabling the clip, which keeps them for
        // when it is enabled again.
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
            // Mapped to device units at once, so that a later change of the painter's transform
            // does not move a clip already set.
            m_clips.append(m_transform.map(path));
            m_clipEnabled = true;
        }
    }
}

// With clipping disabled an empty list is passed, which leaves m_clips untouched.
void PdfPaintEngine::applyClip()
{
    m_content.restartClip(m_clipEnabled ? m_clips : QList<QPainterPath>());
    m_clipDirty = false;
}

// The square root of the area factor gives one scale for both axes: scaling by 2 and 8 gives
// sqrt(16) = 4. Rotation leaves it at 1, and the absolute value covers mirrored transforms.
double PdfPaintEngine::deviceScale() const
{
    return std::sqrt(std::abs(m_transform.determinant()));
}

// PDF does not allow path operators inside a text object, so any open one has to end before a
// shape is written.
void PdfPaintEngine::beginGraphics()
{
    if (m_clipDirty)
        applyClip(); // leaves any text object too
    else
        m_content.endText();
}

// Must be called before any path operator is written, as PDF permits no colour or state operators
// between building a path and painting it. On false nothing has been written, and the caller must
// not add a path.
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
        m_content.setFill(m_brush.color());
    // Paths are written already transformed, so the pen's width needs the transform's scale handed
    // over separately.
    if (stroke)
        m_content.setStroke(m_pen, deviceScale());
    return true;
}

// A colour with alpha 0 counts as not painting, even though beginShape() went by the styles alone.
void PdfPaintEngine::paintCurrentPath(bool oddEven)
{
    m_content.paintPath(m_brush.style() != Qt::NoBrush && m_brush.color().alpha() > 0,
                        m_pen.style() != Qt::NoPen && m_pen.color().alpha() > 0, oddEven);
}

void PdfPaintEngine::drawPath(const QPainterPath& path)
{
    // currentPdfEngine() depends on this early return: its empty path brings the state up to date
    // and leaves no operators behind.
    if (path.isEmpty())
        return;
    if (!beginShape())
        return;
    m_content.writePath(m_transform.map(path));
    paintCurrentPath(path.fillRule() == Qt::OddEvenFill);
}

void PdfPaintEngine::drawRects(const QRectF* rects, int count)
{
    // The re operator can only describe upright rectangles. Rotated or sheared ones go through
    // drawPath(), which maps their corners one by one.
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
        m_content.writePoint(r.topLeft());
        m_content.append(' ');
        m_content.appendNumber(r.width());
        m_content.append(' ');
        m_content.appendNumber(r.height());
        m_content.append(" re\n");
    }
    paintCurrentPath(false);
}

// Lines have no inside, so the brush is ignored. All of them form one path with a single stroke at
// the end, so a translucent pen does not darken where lines cross.
void PdfPaintEngine::drawLines(const QLineF* lines, int count)
{
    if (m_pen.style() == Qt::NoPen || count <= 0)
        return;
    beginGraphics();
    setAlpha(255, qRound(m_pen.color().alpha() * m_opacity));
    m_content.setStroke(m_pen, deviceScale());
    for (int i = 0; i < count; ++i) {
        m_content.writePoint(m_transform.map(lines[i].p1()));
        m_content.append(" m ");
        m_content.writePoint(m_transform.map(lines[i].p2()));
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
    // A polyline stays open and is never filled. drawPath() reads m_brush, so the brush is taken
    // away for that call and put back afterwards, as the painter would not report it again.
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

void PdfPaintEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags)
{
    if (image.isNull() || r.isEmpty() || sr.isEmpty())
        return;
    // Besides leaving the text object this settles the clip before the picture is placed.
    beginGraphics();
    // Gives the printed size that limits the stored pixels. At 144 dpi and scale 1 a unit is half
    // a point, so a target 288 units wide is 144 points and keeps at most 600 pixels.
    const double pointsPerUnit = 72.0 / m_dpi * deviceScale();
    const QByteArray name = m_images.nameFor(*m_file, image, sr, r.size() * pointsPerUnit);
    // Pictures are painted with the fill alpha, so the opacity goes there; the picture's own
    // transparency is in its soft mask.
    setAlpha(qRound(255 * m_opacity), 255);
    // The unit square of image space onto the target, upside down as device units run.
    const QTransform& t = m_transform;
    // The four numbers are the images of the unit square's x and y edges, and the point is its
    // origin. Untransformed, a target at (10, 20) sized 100 by 50 gives 100, 0, 0, -50 from (10,
    // 70), so the square's top edge lands on y = 20.
    m_content.drawImage(name,
                        {r.width() * t.m11(), r.width() * t.m12(), -r.height() * t.m21(), -r.height() * t.m22()},
                        t.map(QPointF(r.left(), r.bottom())));
}

void PdfPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr)
{
    drawImage(r, pm.toImage(), sr);
}

// --- Text ---------------------------------------------------------------------------------------

void PdfPaintEngine::drawRun(const QPointF& origin, const QGlyphRun& run)
{
    // Positions are relative to origin, in logical units. The two lists are walked by one index
    // below, so a run whose lists differ in length is not drawn.
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.isEmpty() || positions.size() != glyphs.size() || m_pen.style() == Qt::NoPen)
        return;
    const QRawFont raw = run.rawFont();
    PdfFonts::Use& font = *m_fonts.fontFor(raw);
    if (!font.file) {
        drawOutlines(origin, run, font);
        return;
    }
    // beginGraphics() is not used here because it would close the text object; consecutive runs
    // can share one unless the clip has changed.
    if (m_clipDirty)
        applyClip();
    m_content.beginText();
    // Glyphs are filled shapes in PDF, so the pen's colour and alpha go into the fill settings.
    setAlpha(qRound(m_pen.color().alpha() * m_opacity), 255);
    m_content.setFill(m_pen.color());
    const double size = raw.pixelSize();
    if (size <= 0)
        return;
    m_content.setFont(font.name, size);
    // TJ adjustments and glyph widths count in thousandths of the font size. At size 20 one unit
    // is 50 thousandths, and a width of 500 advances by 10 units.
    const double unitsPerThousandth = size / 1000.0, thousandthsPerUnit = 1000.0 / size;
    qsizetype i = 0;
    // Each pass takes at least one glyph, since the first one always lies on its own baseline; the
    // inner loop stops at the glyph that starts the next.
    while (i < glyphs.size()) {
        // One positioned string per baseline.
        const QPointF start = origin + positions[i];
        m_content.moveTextTo(m_transform, m_transform.map(start));
        m_content.append("[(");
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
                m_content.appendNumber(shift);
                m_content.append('(');
                open = true;
                x = p.x();
            }
            // The code must be asked for first, because both the string and the width table go by
            // it and not by the glyph's number in the font.
            const quint32 id = PdfFonts::glyphId(font, glyphs[i]);
            m_content.appendGlyphCode(id);
            x += font.widths[id] * unitsPerThousandth;
        }
        m_content.append(")]TJ\n");
    }
}

void PdfPaintEngine::drawOutlines(const QPointF& origin, const QGlyphRun& run, const PdfFonts::Use& font)
{
    // A font that cannot be embedded: its glyphs as shapes, with the text they stand for
    // attached so it still copies as text.
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const auto codes = glyphCodes(font.raw);
    QString text;
    QPainterPath path;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Every glyph adds its shape, but one beyond the end of the code table adds no text.
        path.addPath(font.raw.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
        if (glyphs[i] < codes->size())
            text += glyphText((*codes)[glyphs[i]]);
    }
    // With winding fill, glyphs that overlap do not cut holes into each other.
    path.setFillRule(Qt::WindingFill);
    // Has to come before the marked content opens: leaving a text object or restarting the clip
    // between BDC and EMC would break their nesting. When drawPath() calls it again, both are
    // already settled.
    beginGraphics();
    m_content.append("/Span<</ActualText " + pdfTextString(text) + ">>BDC\n");
    const QBrush brush = m_brush;
    const QPen pen = m_pen;
    // drawPath() fills with the brush, whereas text takes its colour from the pen, so the two are
    // swapped for this one call and restored after it.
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
    // Glyph 0 marks a missing character. A single one sends the whole string to Qt's default,
    // which draws the text as a path.
    if (glyphs.isEmpty() || glyphs.contains(0u)) {
        // Characters the font lacks come from fallback fonts, which only the layout knows.
        QPaintEngine::drawTextItem(p, textItem);
        return;
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    // Running sum of the advances: 5, 6 and 4 place the glyphs at 0, 5 and 11, and the last
    // advance is not needed.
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

// Defined here because the header only declares the engine, and unique_ptr needs the full type to
// delete it.
PdfPaintDevice::~PdfPaintDevice() = default;

void PdfPaintDevice::setCreator(const QString& creator)
{
    m_engine->setCreator(creator);
}

// metric() reports the new size at once, while the open page keeps the size it was started with.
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

// Derives pixels and millimetres from the page size in points. A width of 595 points is 1190
// pixels at 144 dpi, and 595 / 72 * 25.4 rounds to 210 mm.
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
    // Qt expects this ratio as a fixed-point number, so a ratio of 1 is the scale factor itself.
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

// The engine is called directly, behind QPainter's back, which is why the pending state has to be
// flushed first. The pointer converts to the result: null gives false.
bool drawGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run)
{
    PdfPaintEngine* pdf = currentPdfEngine(painter);
    if (pdf)
        pdf->drawRun(origin, run);
    return pdf;
}

// One flush serves all runs, since nothing changes the painter between them. On a PDF device the
// result is true even for an empty list.
bool drawGlyphRuns(QPainter& painter, const QPointF& origin, const QList<QGlyphRun>& runs)
{
    PdfPaintEngine* pdf = currentPdfEngine(painter);
    if (pdf)
        for (const QGlyphRun& run : runs)
            pdf->drawRun(origin, run);
    return pdf;
}

} // namespace tavrin::pdf
