#include "pdf_elements.h"

#include "core/pdf/pdf_paint_engine.h"
#include "core/qr/qr_encoder.h"

#include "core/theme/palette/kervo_colors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tavrin::pdf {

namespace {

constexpr qreal kEpsilon = 0.01;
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
    if (natural <= width + kEpsilon || natural <= 0)
        return sizePt;
    // Widths grow about linearly with the size: start near the answer, then step down.
    qreal size = std::max(kSmallest, std::floor(sizePt * width / natural / kStep) * kStep);
    while (size > kSmallest && textWidth(text, size, bold) > width + kEpsilon)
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
    if (m_style.shrinkToFit && naturalWidth() > width + 2 * kEpsilon)
        m_fittedSize = sizeToFit(m_text, m_style.size, m_style.bold, width);
    const qreal lineWidth = std::max<qreal>(0, width) * kDeviceScale;
    // Simple text on one line needs no layout: its glyphs straight from the font.
    m_useSimple = false;
    if (simple(m_fittedSize) && m_simple.width <= lineWidth + kEpsilon * kDeviceScale) {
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
        m_naturalWidth = m_simple.width / kDeviceScale + kEpsilon;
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
        m_naturalWidth = widest / kDeviceScale + kEpsilon;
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

// --- Column ----------------------------------------------------------------------------------

qreal Column::measure(qreal width)
{
    qreal h = 0;
    for (const auto& c : m_children)
        h += c->measure(width);
    if (m_fixedHeight >= 0)
        h = m_fixedHeight;
    return m_height = h;
}

qreal Column::naturalWidth()
{
    qreal w = 0;
    for (const auto& c : m_children)
        w = std::max(w, c->naturalWidth());
    return w;
}

void Column::paint(QPainter& painter, const QRectF& rect)
{
    qreal used = 0;
    int expanders = 0;
    for (const auto& c : m_children) {
        used += c->measure(rect.width());
        if (c->isExpanding())
            ++expanders;
    }
    const qreal extra = expanders > 0 ? std::max<qreal>(0, rect.height() - used) / expanders : 0;
    qreal y = rect.top();
    for (const auto& c : m_children) {
        const qreal h = c->measuredHeight() + (c->isExpanding() ? extra : 0);
        c->paint(painter, QRectF(rect.left(), y, rect.width(), h));
        y += h;
    }
}

std::pair<ElementPtr, ElementPtr> Column::split(qreal width, qreal available)
{
    qreal used = 0;
    for (int i = 0; i < m_children.size(); ++i) {
        const ElementPtr& child = m_children[i];
        ElementPtr head, rest;
        if (child->canSplit()) {
            // Asked to split rather than measured whole: a long table is then measured only
            // as far as this page reaches.
            std::tie(head, rest) = child->split(width, available - used);
            if (head && !rest) {
                used += head->measure(width);
                continue;
            }
        } else {
            const qreal h = child->measure(width);
            if (used + h <= available + kEpsilon) {
                used += h;
                continue;
            }
            rest = child;
        }
        const bool headHasChild = bool(head);
        if (i < m_keepThrough || (i == m_keepThrough && !headHasChild) || (i == 0 && !headHasChild))
            return {nullptr, shared_from_this()};
        auto first = std::make_shared<Column>(m_children.mid(0, i));
        if (head)
            first->add(head);
        auto second = std::make_shared<Column>();
        if (rest)
            second->add(rest);
        for (int j = i + 1; j < m_children.size(); ++j)
            second->add(m_children[j]);
        return {first, second};
    }
    return {shared_from_this(), nullptr};
}

qint64 Column::workUnits() const
{
    qint64 units = 0;
    for (const auto& c : m_children)
        units += c->workUnits();
    return std::max<qint64>(units, 1);
}

// --- Row -------------------------------------------------------------------------------------

Row& Row::fixed(ElementPtr e, qreal width, Qt::Alignment valign)
{
    m_items.push_back({std::move(e), width, 0, valign, 0});
    return *this;
}

Row& Row::flex(ElementPtr e, qreal share, Qt::Alignment valign)
{
    m_items.push_back({std::move(e), -1, share, valign, 0});
    return *this;
}

Row& Row::natural(ElementPtr e, Qt::Alignment valign)
{
    m_items.push_back({std::move(e), -1, 0, valign, 0});
    return *this;
}

qreal Row::measure(qreal width)
{
    qreal left = width;
    qreal shares = 0;
    for (auto& it : m_items) {
        if (it.fixedWidth >= 0) {
            it.width = std::min(it.fixedWidth, std::max<qreal>(0, left));
            left -= it.width;
        }
    }
    for (auto& it : m_items) {
        if (it.fixedWidth < 0 && it.flex <= 0) {
            it.width = std::min(it.element->naturalWidth(), std::max<qreal>(0, left));
            left -= it.width;
        }
        if (it.flex > 0)
            shares += it.flex;
    }
    for (auto& it : m_items)
        if (it.flex > 0)
            it.width = std::max<qreal>(0, left) * it.flex / shares;
    qreal h = 0;
    for (auto& it : m_items)
        h = std::max(h, it.element->measure(it.width));
    return m_height = h;
}

qreal Row::naturalWidth()
{
    qreal w = 0;
    for (auto& it : m_items)
        w += it.fixedWidth >= 0 ? it.fixedWidth : it.element->naturalWidth();
    return w;
}

void Row::paint(QPainter& painter, const QRectF& rect)
{
    measure(rect.width());
    qreal x = rect.left();
    for (auto& it : m_items) {
        const qreal h = it.element->measuredHeight();
        qreal y = rect.top();
        if (it.valign & Qt::AlignBottom)
            y = rect.top() + m_height - h;
        else if (it.valign & Qt::AlignVCenter)
            y = rect.top() + (m_height - h) / 2;
        it.element->paint(painter, QRectF(x, y, it.width, h));
        x += it.width;
    }
}

// --- Center, Padding -------------------------------------------------------------------------

qreal Center::measure(qreal width)
{
    const qreal natural = m_child->naturalWidth();
    m_childWidth = natural > 0 ? std::min(natural, width) : width;
    return m_height = m_child->measure(m_childWidth);
}

void Center::paint(QPainter& painter, const QRectF& rect)
{
    measure(rect.width());
    const qreal x = rect.left() + (rect.width() - m_childWidth) / 2;
    m_child->paint(painter, QRectF(x, rect.top(), m_childWidth, m_child->measuredHeight()));
}

qreal Padding::measure(qreal width)
{
    const qreal inner = std::max<qreal>(0, width - m_margins.left() - m_margins.right());
    return m_height = m_child->measure(inner) + m_margins.top() + m_margins.bottom();
}

qreal Padding::naturalWidth()
{
    return m_child->naturalWidth() + m_margins.left() + m_margins.right();
}

void Padding::paint(QPainter& painter, const QRectF& rect)
{
    measure(rect.width());
    m_child->paint(painter, QRectF(rect.left() + m_margins.left(), rect.top() + m_margins.top(),
                                   std::max<qreal>(0, rect.width() - m_margins.left() - m_margins.right()),
                                   m_child->measuredHeight()));
}

// --- Rule ------------------------------------------------------------------------------------

void Rule::paint(QPainter& painter, const QRectF& rect)
{
    painter.save();
    QPen pen(m_color, m_thickness);
    pen.setCapStyle(Qt::FlatCap);
    if (m_dashed)
        pen.setDashPattern({3.0 / m_thickness, 3.0 / m_thickness}); // in units of the width
    painter.setPen(pen);
    const qreal y = rect.top() + m_strip / 2;
    painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    painter.restore();
}

// --- Box -------------------------------------------------------------------------------------

qreal Box::measure(qreal width)
{
    m_width = m_style.fixedWidth >= 0 ? std::min(m_style.fixedWidth, width) : width;
    const qreal bw = m_style.borderWidth;
    const qreal inner = std::max<qreal>(0, m_width - 2 * bw - m_style.padding.left() - m_style.padding.right());
    const qreal childHeight = m_child ? m_child->measure(inner) : 0;
    if (m_style.fixedHeight >= 0)
        return m_height = m_style.fixedHeight;
    return m_height = childHeight + 2 * bw + m_style.padding.top() + m_style.padding.bottom();
}

qreal Box::naturalWidth()
{
    if (m_style.fixedWidth >= 0)
        return m_style.fixedWidth;
    return (m_child ? m_child->naturalWidth() : 0) + 2 * m_style.borderWidth
        + m_style.padding.left() + m_style.padding.right();
}

void Box::paint(QPainter& painter, const QRectF& rect)
{
    measure(rect.width());
    const qreal bw = m_style.borderWidth;
    const QRectF outer(rect.left(), rect.top(), m_width, m_height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_style.fill.alpha() > 0 ? QBrush(m_style.fill) : QBrush(Qt::NoBrush));
    painter.setPen(bw > 0 ? QPen(m_style.borderColor, bw) : QPen(Qt::NoPen));
    const QRectF frame = outer.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    if (m_style.radius > 0)
        painter.drawRoundedRect(frame, m_style.radius, m_style.radius);
    else
        painter.drawRect(frame);
    painter.restore();
    if (m_child) {
        const QRectF inner = outer.adjusted(bw + m_style.padding.left(), bw + m_style.padding.top(),
                                            -bw - m_style.padding.right(), -bw - m_style.padding.bottom());
        m_child->paint(painter, QRectF(inner.left(), inner.top(), inner.width(),
                                       std::max(inner.height(), m_child->measuredHeight())));
    }
}

// --- Image -----------------------------------------------------------------------------------

void Image::paint(QPainter& painter, const QRectF& rect)
{
    const qreal w = m_fixedWidth >= 0 ? std::min(m_fixedWidth, rect.width()) : rect.width();
    const QRectF box(rect.left() + (rect.width() - w) / 2, rect.top(), w, m_boxHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        painter.setClipPath(clip, Qt::IntersectClip);
    } else {
        painter.setClipRect(box, Qt::IntersectClip);
    }
    if (m_background.alpha() > 0)
        painter.fillRect(box, m_background);
    if (!m_image.isNull() && box.width() > 0 && box.height() > 0) {
        const QSizeF img = m_image.size();
        if (m_mode == Mode::Fit) {
            const QSizeF s = img.scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.left() + (box.width() - s.width()) / 2,
                                box.top() + (box.height() - s.height()) / 2, s.width(), s.height());
            painter.drawImage(target, m_image);
        } else {
            // Crop the picture to the box's proportions, centred.
            const qreal boxRatio = box.width() / box.height();
            QRectF source(QPointF(0, 0), img);
            if (img.width() / img.height() > boxRatio) {
                const qreal sw = img.height() * boxRatio;
                source = QRectF((img.width() - sw) / 2, 0, sw, img.height());
            } else {
                const qreal sh = img.width() / boxRatio;
                source = QRectF(0, (img.height() - sh) / 2, img.width(), sh);
            }
            painter.drawImage(box, m_image, source);
        }
    }
    painter.restore();
}

// --- QR code ---------------------------------------------------------------------------------

void QrCode::paint(QPainter& painter, const QRectF& rect)
{
    const QrMatrix matrix = QrEncoder::encode(m_text, QrErrorCorrection::L);
    const QRectF target(rect.left() + (rect.width() - m_side) / 2, rect.top(), m_side, m_side);
    QrStyle style;
    style.background = kervoColor(KervoColors::paper);
    QrEncoder::paint(painter, target, matrix, style);
}

} // namespace tavrin::pdf
