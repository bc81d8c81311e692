/*
 * Lays out and paints the building blocks of a printed page. Widths are handed down from parent to
 * child and heights come back up: measure() takes a width, stores the height it finds and returns
 * it, and paint() draws into a rectangle using those stored values. Containers measure again in
 * paint(), because an element may last have been measured at another width. Columns can also be
 * split in two at a page's end, which is how long content continues on the next page.
 */
#include "pdf_elements.h"

#include "core/qr/qr_encoder.h"

#include "core/theme/palette/kervo_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <tuple>

namespace tavrin::pdf {

// --- Column ----------------------------------------------------------------------------------

qreal Column::measure(qreal width)
{
    // The children are measured even when a fixed height then replaces their sum, so their own
    // stored heights match this width. A negative fixed height means none is set.
    qreal h = 0;
    for (const auto& c : m_children)
        h += c->measure(width);
    if (m_fixedHeight >= 0)
        h = m_fixedHeight;
    return m_height = h;
}

qreal Column::naturalWidth()
{
    // As wide as the widest child, since the children stand one under the other.
    qreal w = 0;
    for (const auto& c : m_children)
        w = std::max(w, c->naturalWidth());
    return w;
}

// Goes over the children twice: first to measure them and count those that expand, then to paint
// them with the spare height shared out equally.
void Column::paint(QPainter& painter, const QRectF& rect)
{
    qreal used = 0;
    int expanders = 0;
    for (const auto& c : m_children) {
        used += c->measure(rect.width());
        if (c->isExpanding())
            ++expanders;
    }
    // In a rectangle 100 high with children using 60, two expanding ones get 20 more each. Content
    // taller than the rectangle leaves nothing to share, and the children simply run past its
    // bottom.
    const qreal extra = expanders > 0 ? std::max<qreal>(0, rect.height() - used) / expanders : 0;
    qreal y = rect.top();
    for (const auto& c : m_children) {
        const qreal h = c->measuredHeight() + (c->isExpanding() ? extra : 0);
        c->paint(painter, QRectF(rect.left(), y, rect.width(), h));
        y += h;
    }
}

// Gives the part that fits in `available` and the part left over. The whole column with null means
// everything fits; null with the whole column means it has to move to the next page. It returns
// itself, so it must be owned by a shared pointer. Its own list of children is not changed.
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
            // The child fits whole, so the walk goes on with the room left under it.
            if (head && !rest) {
                used += head->measure(width);
                continue;
            }
        } else {
            const qreal h = child->measure(width);
            if (used + h <= available + kLengthEpsilon) {
                used += h;
                continue;
            }
            // A child that cannot split goes over whole, so there is no head.
            rest = child;
        }
        const bool headHasChild = bool(head);
        // Refuses a break that would leave the first children without their follower: those up to
        // index m_keepThrough must at least begin on this page. With a title at 0, a table at 1
        // and m_keepThrough at 1, the title alone is refused, while the title with some table rows
        // is accepted. The last condition covers a column of which nothing fits.
        if (i < m_keepThrough || (i == m_keepThrough && !headHasChild) || (i == 0 && !headHasChild))
            return {nullptr, shared_from_this()};
        // The new columns share the child elements by pointer and do not copy them.
        auto first = std::make_shared<Column>(m_children.mid(0, i));
        if (head)
            first->add(head);
        auto second = std::make_shared<Column>();
        if (rest)
            second->add(rest);
        // Children after the break go over unmeasured; the next page deals with them.
        for (int j = i + 1; j < m_children.size(); ++j)
            second->add(m_children[j]);
        return {first, second};
    }
    // Also the answer for a column without children.
    return {shared_from_this(), nullptr};
}

qint64 Column::workUnits() const
{
    qint64 units = 0;
    for (const auto& c : m_children)
        units += c->workUnits();
    // Even an empty column counts as one unit, so painting it moves the progress on.
    return std::max<qint64>(units, 1);
}

// --- Row -------------------------------------------------------------------------------------

Row& Row::fixed(ElementPtr e, qreal width, Qt::Alignment valign)
{
    m_items.push_back({std::move(e), width, 0, valign, 0});
    return *this;
}

// The width of -1 marks the item as not fixed, and the share decides how it is sized. An item with
// neither a width nor a share takes its natural width.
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

// Hands out the width in order of claim, whatever the items' positions: fixed widths first, then
// natural ones, then shares of what is left. In a row 300 wide with a fixed 100, a natural 50 and
// shares of 1 and 2, the last two get 50 and 100.
qreal Row::measure(qreal width)
{
    qreal left = width;
    qreal shares = 0;
    for (auto& it : m_items) {
        if (it.fixedWidth >= 0) {
            // An item gets no more than is left, so when room runs out the later ones shrink, down
            // to 0.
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
    // Items with a share count at their natural width here, because there is no row width to
    // divide yet.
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
    // A child that reports no natural width gets the full width, and centring then has no effect.
    m_childWidth = natural > 0 ? std::min(natural, width) : width;
    return m_height = m_child->measure(m_childWidth);
}

void Center::paint(QPainter& painter, const QRectF& rect)
{
    measure(rect.width());
    // A child 120 wide in a rectangle 200 wide starts 40 from the left.
    const qreal x = rect.left() + (rect.width() - m_childWidth) / 2;
    m_child->paint(painter, QRectF(x, rect.top(), m_childWidth, m_child->measuredHeight()));
}

qreal Padding::measure(qreal width)
{
    // Margins wider than the space leave the child a width of 0 rather than a negative one.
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
    // The inner width is worked out as in measure(), so the child is painted at the width its
    // height was measured for.
    m_child->paint(painter, QRectF(rect.left() + m_margins.left(), rect.top() + m_margins.top(),
                                   std::max<qreal>(0, rect.width() - m_margins.left() - m_margins.right()),
                                   m_child->measuredHeight()));
}

// --- Rule ------------------------------------------------------------------------------------

void Rule::paint(QPainter& painter, const QRectF& rect)
{
    painter.save();
    QPen pen(m_color, m_thickness);
    // Flat caps end the line exactly at the rectangle's edges and keep the dashes from growing
    // into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    // Dividing by the thickness makes dashes and gaps 3 points long for any line: at 0.5 thick the
    // pattern is 6 widths. A dashed rule therefore needs a thickness above zero.
    if (m_dashed)
        pen.setDashPattern({3.0 / m_thickness, 3.0 / m_thickness}); // in units of the width
    painter.setPen(pen);
    // The line runs through the middle of the strip the rule takes up.
    const qreal y = rect.top() + m_strip / 2;
    painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    painter.restore();
}

// --- Box -------------------------------------------------------------------------------------

qreal Box::measure(qreal width)
{
    // Fixed sizes are outer sizes, with border and padding inside them, and a fixed width still
    // yields to a narrower space.
    m_width = m_style.fixedWidth >= 0 ? std::min(m_style.fixedWidth, width) : width;
    const qreal bw = m_style.borderWidth;
    const qreal inner = std::max<qreal>(0, m_width - 2 * bw - m_style.padding.left() - m_style.padding.right());
    // Measured even when the height is fixed, because paint() reads the child's stored height.
    const qreal childHeight = m_child ? m_child->measure(inner) : 0;
    if (m_style.fixedHeight >= 0)
        return m_height = m_style.fixedHeight;
    // A child 40 high with a border of 1 and padding of 5 above and below gives 52.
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
    // Uses the measured size, so a box with a fixed width stays at the left of a wider rectangle.
    const QRectF outer(rect.left(), rect.top(), m_width, m_height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_style.fill.alpha() > 0 ? QBrush(m_style.fill) : QBrush(Qt::NoBrush));
    painter.setPen(bw > 0 ? QPen(m_style.borderColor, bw) : QPen(Qt::NoPen));
    // A pen draws half its width on each side of the path. Moving the path in by half the border
    // keeps the stroke inside the box: with a border of 2 it runs at 1 and covers 0 to 2.
    const QRectF frame = outer.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    if (m_style.radius > 0)
        painter.drawRoundedRect(frame, m_style.radius, m_style.radius);
    else
        painter.drawRect(frame);
    painter.restore();
    if (m_child) {
        const QRectF inner = outer.adjusted(bw + m_style.padding.left(), bw + m_style.padding.top(),
                                            -bw - m_style.padding.right(), -bw - m_style.padding.bottom());
        // A child taller than the inside of a fixed box keeps its full height and may run past the
        // border, since the box sets no clip.
        m_child->paint(painter, QRectF(inner.left(), inner.top(), inner.width(),
                                       std::max(inner.height(), m_child->measuredHeight())));
    }
}

// --- Image -----------------------------------------------------------------------------------

void Image::paint(QPainter& painter, const QRectF& rect)
{
    // A fixed width is limited to the rectangle, and the picture's box is centred in it.
    const qreal w = m_fixedWidth >= 0 ? std::min(m_fixedWidth, rect.width()) : rect.width();
    const QRectF box(rect.left() + (rect.width() - w) / 2, rect.top(), w, m_boxHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        // Intersecting keeps the clip already set for the page; replacing it would let the picture
        // show outside the content area.
        painter.setClipPath(clip, Qt::IntersectClip);
    } else {
        painter.setClipRect(box, Qt::IntersectClip);
    }
    if (m_background.alpha() > 0)
        painter.fillRect(box, m_background);
    // Without a picture only the background is painted. The size test also protects the division
    // by the box height below.
    if (!m_image.isNull() && box.width() > 0 && box.height() > 0) {
        const QSizeF img = m_image.size();
        if (m_mode == Mode::Fit) {
            // A picture of 200 x 100 in a box of 100 x 100 becomes 100 x 50, placed 25 below the
            // top, and the background shows around it.
            const QSizeF s = img.scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.left() + (box.width() - s.width()) / 2,
                                box.top() + (box.height() - s.height()) / 2, s.width(), s.height());
            painter.drawImage(target, m_image);
        } else {
            // Crop the picture to the box's proportions, centred.
            const qreal boxRatio = box.width() / box.height();
            QRectF source(QPointF(0, 0), img);
            // The picture is wider in proportion than the box, so its sides are cut. A picture of
            // 400 x 200 for a square box uses the middle 200 columns, starting at 100.
            if (img.width() / img.height() > boxRatio) {
                const qreal sw = img.height() * boxRatio;
                source = QRectF((img.width() - sw) / 2, 0, sw, img.height());
            } else {
                // Otherwise the full width is used and the top and bottom are cut equally.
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
    // Encoded anew at each painting. Level L is the lowest error correction of the QR standard and
    // leaves the most room for text.
    const QrMatrix matrix = QrEncoder::encode(m_text, QrErrorCorrection::L);
    // Centred across the rectangle and set at its top. The side is not reduced to fit a narrower
    // rectangle.
    const QRectF target(rect.left() + (rect.width() - m_side) / 2, rect.top(), m_side, m_side);
    QrStyle style;
    style.background = kervoColor(KervoColors::paper);
    QrEncoder::paint(painter, target, matrix, style);
}

} // namespace tavrin::pdf
