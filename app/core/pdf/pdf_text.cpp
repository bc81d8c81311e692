#include "pdf_elements.h"

#include "core/pdf/pdf_paint_engine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace tavrin::pdf {

namespace {

// A line width no document reaches (device units: 80 m).
constexpr qreal kUnboundedLine = 4.0e6;

// Text is measured against a device of the document's resolution so that measuring and
// painting agree.
QPaintDevice* metricsDevice()
{
    thread_local QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dpm = qRound(kDeviceDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

Qt::Alignment horizontal(Qt::Alignment a) { return a & Qt::AlignHorizontal_Mask; }

} // namespace

std::pair<ElementPtr, ElementPtr> Element::split(qreal, qreal)
{
    return {nullptr, shared_from_this()};
}

QFont pdfFont(qreal sizePt, bool bold)
{
    // A compact sans-serif (Arial metrics) so that a 48 mm roll holds its columns. TrueType
    // faces first: they are embedded as text; other outlines are drawn as shapes. The
    // platform's default font is the last resort.
    static const QStringList families{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans")};
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(sizePt);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

// The document font at a size, resolved for the document's device once per thread: a font
// made anew is looked up in the font database again by every layout that uses it.
struct DeviceFont {
    QFont font;
    QFontMetricsF metrics;
    QRawFont raw;
    qreal ascent = 0;
    qreal lineHeight = 0; // as a layout's line: ascent and descent, rounded up
};

const DeviceFont& deviceFont(qreal sizePt, bool bold)
{
    thread_local QHash<QPair<int, bool>, std::shared_ptr<DeviceFont>> fonts;
    const QPair<int, bool> key(qRound(sizePt * 1000), bold);
    auto& slot = fonts[key];
    if (!slot) {
        QFont font(pdfFont(sizePt, bold), metricsDevice());
        const QRawFont raw = QRawFont::fromFont(font);
        slot = std::make_shared<DeviceFont>(DeviceFont{font, QFontMetricsF(font, metricsDevice()), raw, raw.ascent(),
                                                       std::ceil(raw.ascent() + raw.descent())});
    }
    return *slot;
}

// Characters that need neither shaping nor a line break rule beyond the line's end: Latin
// letters with their accents as single characters, digits, punctuation and currency signs.
bool isSimple(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0x24F && u != 0xAD) || (u >= 0x2010 && u <= 0x2027)
        || (u >= 0x2030 && u <= 0x203A) || (u >= 0x20A0 && u <= 0x20CF) || u == 0x2122;
}

} // namespace

bool simpleLine(const QString& text, qreal sizePt, bool bold, SimpleLine& line)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isSimple))
        return false;
    const DeviceFont& font = deviceFont(sizePt, bold);
    QList<quint32> glyphs = font.raw.glyphIndexesForString(text);
    // A character the font lacks comes from a fallback font, which only a layout finds.
    if (glyphs.size() != text.size() || glyphs.contains(0u))
        return false;
    const QList<QPointF> advances = font.raw.advancesForGlyphIndexes(
        glyphs, QRawFont::LayoutFlags(QRawFont::UseDesignMetrics | QRawFont::KernedAdvances));
    line.run = QGlyphRun();
    line.run.setRawFont(font.raw);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qreal x = 0;
    line.width = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        positions.append(QPointF(x, 0));
        x += advances[i].x();
        if (text[i] != u' ')
            line.width = x; // trailing spaces hang past the line, as in a layout
    }
    line.run.setGlyphIndexes(glyphs);
    line.run.setPositions(positions);
    line.ascent = font.ascent;
    line.height = font.lineHeight;
    line.size = sizePt;
    return true;
}

qreal textWidth(const QString& text, qreal sizePt, bool bold)
{
    SimpleLine simple;
    if (simpleLine(text, sizePt, bold, simple))
        return simple.width / kDeviceScale;
    const QFontMetricsF& fm = deviceFont(sizePt, bold).metrics;
    qreal w = 0;
    for (const QString& line : text.split(u'\n'))
        w = std::max(w, fm.horizontalAdvance(line));
    return w / kDeviceScale;
}

qreal sizeToFit(const QString& text, qreal sizePt, bool bold, qreal width)
{
    constexpr qreal kSmallest = 3.0;
    constexpr qreal kStep = 0.25;
    const qreal natural = textWidth(text, sizePt, bold);
    if (natural <= width + kLengthEpsilon || natural <= 0)
        return sizePt;
    // Widths grow about linearly with the size: start near the answer, then step down.
    qreal size = std::max(kSmallest, std::floor(sizePt * width / natural / kStep) * kStep);
    while (size > kSmallest && textWidth(text, size, bold) > width + kLengthEpsilon)
        size -= kStep;
    return std::max(kSmallest, size);
}

// --- Text ------------------------------------------------------------------------------------

qreal Text::measure(qreal width)
{
    if (m_measured && qFuzzyCompare(m_width + 1, width + 1))
        return m_height;
    m_measured = true;
    m_width = width;
    QString shown = m_text;
    shown.replace(u'\n', QChar::LineSeparator);
    m_fittedSize = m_style.size;
    // Text that fits keeps its size; the natural width comes from the layout kept for it.
    if (m_style.shrinkToFit && naturalWidth() > width + 2 * kLengthEpsilon)
        m_fittedSize = sizeToFit(m_text, m_style.size, m_style.bold, width);
    const qreal lineWidth = std::max<qreal>(0, width) * kDeviceScale;
    // Simple text on one line needs no layout: its glyphs straight from the font.
    m_useSimple = false;
    if (simple(m_fittedSize) && m_simple.width <= lineWidth + kLengthEpsilon * kDeviceScale) {
        m_useSimple = true;
        m_visibleLines = 1;
        m_shown = m_text;
        return m_height = m_simple.height / kDeviceScale;
    }
    const QFont& font = deviceFont(m_fittedSize, m_style.bold).font;
    qreal y = layOut(shown, font, lineWidth);
    // Text cut by the line limit ends its last line with an ellipsis, so a cut name does not
    // read as a whole one.
    if (m_style.maxLines > 0 && m_visibleLines == m_style.maxLines && m_layout->lineCount() > 0) {
        const QTextLine last = m_layout->lineAt(m_visibleLines - 1);
        if (last.textStart() + last.textLength() < shown.size()) {
            const QString rest = shown.mid(last.textStart()).simplified();
            const QString elided = QFontMetricsF(font, metricsDevice()).elidedText(rest, Qt::ElideRight, lineWidth);
            shown = shown.left(last.textStart()) + elided;
            y = layOut(shown, font, lineWidth);
        }
    }
    m_shown = shown;
    return m_height = y / kDeviceScale;
}

QTextLayout& Text::prepareLayout(const QString& shown, const QFont& font)
{
    // Laying the same text out again at another width reuses its shaping.
    if (!m_layout || m_layout->text() != shown || m_layout->font() != font) {
        m_layout = std::make_unique<QTextLayout>(shown, font, metricsDevice());
        // Keep the shaped glyphs after the layout: painting draws them without shaping again.
        m_layout->setCacheEnabled(true);
    }
    return *m_layout;
}

qreal Text::layOut(const QString& shown, const QFont& font, qreal lineWidth)
{
    prepareLayout(shown, font);
    QTextOption option;
    option.setWrapMode(m_style.shrinkToFit ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(horizontal(m_style.align) ? horizontal(m_style.align) : Qt::AlignLeft);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    qreal y = 0;
    m_visibleLines = 0;
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++m_visibleLines;
        if (m_style.maxLines > 0 && m_visibleLines >= m_style.maxLines)
            break;
    }
    m_layout->endLayout();
    return y;
}

qreal Text::naturalWidth()
{
    // Rows ask on every measure; the text never changes. Each paragraph on one line, in the
    // layout that measure() then lays out again without shaping anew.
    if (m_naturalWidth < 0 && simple(m_style.size))
        m_naturalWidth = m_simple.width / kDeviceScale + kLengthEpsilon;
    if (m_naturalWidth < 0) {
        QString shown = m_text;
        shown.replace(u'\n', QChar::LineSeparator);
        QTextLayout& layout = prepareLayout(shown, deviceFont(m_style.size, m_style.bold).font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(kUnboundedLine);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        m_width = -1; // these lines belong to no measured width
        m_naturalWidth = widest / kDeviceScale + kLengthEpsilon;
    }
    return m_naturalWidth;
}

bool Text::simple(qreal size)
{
    if (m_simpleState == SimpleState::Unknown || m_simple.size != size)
        m_simpleState = simpleLine(m_text, size, m_style.bold, m_simple) ? SimpleState::Yes : SimpleState::No;
    return m_simpleState == SimpleState::Yes;
}

void Text::paint(QPainter& painter, const QRectF& rect)
{
    if (!m_measured || !qFuzzyCompare(m_width + 1, rect.width() + 1))
        measure(rect.width());
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(1 / kDeviceScale, 1 / kDeviceScale);
    painter.setPen(m_style.color);
    drawLines(painter, QPointF(0, 0));
    painter.restore();
}

void Text::paintInDeviceUnits(QPainter& painter, const QRectF& rect)
{
    if (!m_measured || !qFuzzyCompare(m_width + 1, rect.width() + 1))
        measure(rect.width());
    drawLines(painter, rect.topLeft() * kDeviceScale);
}

void Text::drawLines(QPainter& painter, const QPointF& at)
{
    if (m_useSimple) {
        const qreal room = std::max<qreal>(0, m_width) * kDeviceScale - m_simple.width;
        const Qt::Alignment h = horizontal(m_style.align);
        const qreal x = h & Qt::AlignRight ? room : h & Qt::AlignHCenter ? room / 2 : 0;
        const QPointF origin = at + QPointF(x, m_simple.ascent);
        if (!drawGlyphRun(painter, origin, m_simple.run))
            painter.drawGlyphRun(origin, m_simple.run);
        return;
    }
    for (int i = 0; i < m_visibleLines && i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        // A PDF keeps the layout's own glyphs; other devices draw the line themselves.
        if (!drawGlyphRuns(painter, at, line.glyphRuns()))
            line.draw(&painter, at);
    }
}


} // namespace tavrin::pdf
