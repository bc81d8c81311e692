// The table element: rows measured once each, split across pages by walking their heights.
#include "pdf_elements.h"

#include "core/theme/palette/kervo_colors.h"

#include <QPainter>

#include <algorithm>

namespace tavrin::pdf {

// --- Table -----------------------------------------------------------------------------------

Table::Table(QList<qreal> shares, QStringList headers, QList<Qt::Alignment> alignments, Style style)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->shares = std::move(shares);
    m_shared->headers = std::move(headers);
    m_shared->alignments = std::move(alignments);
    m_shared->style = std::move(style);
    // layRow() indexes the alignments by column without a check, so there must be at least one for
    // each share.
    while (m_shared->alignments.size() < m_shared->shares.size())
        m_shared->alignments.append(Qt::AlignLeft);
}

// Makes a piece covering rows begin up to, but not including, end. Both count from the start of
// the shared rows, not from the table being split.
Table::Table(std::shared_ptr<Shared> shared, size_t begin, size_t end)
    : m_shared(std::move(shared)), m_begin(begin), m_end(end)
{
}

void Table::addRow(TableRow row)
{
    // Pieces of a split table share the rows: adding is for the whole table before any split.
    Q_ASSERT(m_end == m_shared->rows.size());
    m_shared->rows.push_back(std::move(row));
    // Layouts already made stay as they are; layThrough() continues after them, so the new row is
    // laid out at the next measure().
    m_end = m_shared->rows.size();
}

void Table::reserveRows(qsizetype count)
{
    m_shared->rows.reserve(size_t(std::max<qsizetype>(0, count)));
}

// Shares are relative: 2, 1 and 1 across a width of 400 give 200, 100 and 100. If they sum to
// zero, each column gets width 0 instead of a division by zero.
QList<qreal> Table::columnWidths(qreal width) const
{
    qreal total = 0;
    for (qreal s : m_shared->shares)
        total += s;
    QList<qreal> widths;
    for (qreal s : m_shared->shares)
        widths.append(total > 0 ? width * s / total : 0);
    return widths;
}

// The alignments set the number of texts: missing cells become empty texts and surplus cells are
// ignored.
std::vector<std::shared_ptr<Text>> Table::cellTexts(const QList<Cell>& cells, qreal size, bool bold,
                                                    const QList<Qt::Alignment>& alignments)
{
    std::vector<std::shared_ptr<Text>> texts;
    texts.reserve(size_t(alignments.size()));
    for (int c = 0; c < alignments.size(); ++c) {
        const bool hasCell = c < cells.size();
        TextStyle st;
        st.size = size;
        st.bold = bold || (hasCell && cells[c].bold);
        st.align = alignments[c];
        texts.push_back(std::make_shared<Text>(hasCell ? cells[c].text : QString(), st));
    }
    return texts;
}

// The tallest text sets the row's height, with padding above and below: 12 high with padding 4
// gives 20. A null row means the header, which never uses the shared layouts.
Table::LaidRow Table::layRow(const TableRow* row, const QList<Cell>& cells, qreal size, qreal padding, bool bold,
                             bool header, const QList<qreal>& widths)
{
    constexpr qsizetype kShortText = 32;
    constexpr qsizetype kRepeatedPerColumn = 1024;
    LaidRow laid;
    laid.padding = padding;
    laid.header = header;
    // Only body cells in the table's own style can share a layout.
    const bool shareable = row && row->fontSize <= 0 && row->padding < 0 && !bold;
    if (shareable && m_shared->repeated.size() != size_t(widths.size()))
        m_shared->repeated.assign(size_t(widths.size()), {});
    laid.texts.reserve(size_t(widths.size()));
    qreal h = 0;
    for (int c = 0; c < widths.size(); ++c) {
        const bool hasCell = c < cells.size();
        const qreal inner = std::max<qreal>(0, widths[c] - 2 * padding);
        std::shared_ptr<Text> t;
        Shared::Repeated* repeated = nullptr;
        if (shareable && hasCell && !cells[c].bold && cells[c].text.size() <= kShortText) {
            repeated = &m_shared->repeated[size_t(c)];
            // Kept layouts are only valid for the inner width they were measured at, so another
            // width discards the column's. Adding 1 to both sides is needed because qFuzzyCompare
            // does not work against zero.
            if (!qFuzzyCompare(repeated->width + 1, inner + 1)) {
                repeated->width = inner;
                repeated->texts.clear();
            }
            if (!repeated->texts.isEmpty())
                t = repeated->texts.value(cells[c].text);
        }
        if (!t) {
            TextStyle st;
            st.size = size;
            st.bold = bold || (hasCell && cells[c].bold);
            st.align = m_shared->alignments[c];
            t = std::make_shared<Text>(hasCell ? cells[c].text : QString(), st);
            // The cap on kept layouts bounds the memory of a column whose values hardly repeat;
            // once it is reached, those already kept are still reused.
            t->measure(inner);
            // A simple line costs less to set again than to look up; layouts are kept.
            if (repeated && !t->isSimpleLine() && repeated->texts.size() < kRepeatedPerColumn)
                repeated->texts.insert(cells[c].text, t);
        }
        h = std::max(h, t->measuredHeight());
        laid.texts.push_back(std::move(t));
    }
    laid.height = h + 2 * padding;
    return laid;
}

// Makes sure the header and the first `count` rows of this piece are laid out at `width`,
// continuing after those already done. A new width discards them all, and a negative m_laidWidth
// means nothing has been laid out yet. A count of 0 prepares just the header.
void Table::layThrough(qreal width, size_t count)
{
    const Style& style = m_shared->style;
    if (m_laidWidth < 0 || !qFuzzyCompare(m_laidWidth + 1, width + 1)) {
        m_laidWidth = width;
        m_widths = columnWidths(width);
        m_laid.clear();
        QList<Cell> head;
        for (const QString& h : m_shared->headers)
            head.append(Cell{h, true});
        m_header = layRow(nullptr, head, style.headerSize, style.headerPadding, true, true, m_widths);
    }
    count = std::min(count, m_end - m_begin);
    while (m_laid.size() < count) {
        const TableRow& r = m_shared->rows[m_begin + m_laid.size()];
        m_laid.push_back(layRow(&r, r.cells, r.fontSize > 0 ? r.fontSize : style.bodySize,
                                r.padding >= 0 ? r.padding : style.bodyPadding, r.bold, false, m_widths));
    }
}

// Entry 0 of m_rowHeights is the header and entry i + 1 is row i of this piece. Each piece counts
// the header again, because it is repeated on every page.
qreal Table::measure(qreal width)
{
    layThrough(width, m_end - m_begin);
    m_rowHeights.clear();
    m_rowHeights.reserve(qsizetype(m_laid.size()) + 1);
    m_rowHeights.append(m_header.height);
    qreal h = m_header.height;
    for (const LaidRow& r : m_laid) {
        m_rowHeights.append(r.height);
        h += r.height;
    }
    return m_height = h;
}

void Table::paint(QPainter& painter, const QRectF& rect)
{
    // Fills m_widths, m_header and m_laid, which everything below reads; rows already laid out at
    // this width are not set again.
    measure(rect.width());
    const Style& style = m_shared->style;
    qreal tableWidth = 0;
    for (qreal w : m_widths)
        tableWidth += w;
    // Header shading first, then every text in one painter state (device units, one pen).
    {
        qreal x = rect.left();
        for (qreal w : m_widths) {
            painter.fillRect(QRectF(x, rect.top(), w, m_header.height), style.headerFill);
            x += w;
        }
    }
    painter.save();
    painter.scale(1 / kDeviceScale, 1 / kDeviceScale);
    // Follows the colour the painter holds, so that setPen() is called only when a text's colour
    // differs from the one before.
    QColor pen = kervoColor(KervoColors::ink);
    painter.setPen(pen);
    qreal y = rect.top();
    auto paintRow = [&](const LaidRow& r) {
        qreal x = rect.left();
        for (size_t c = 0; c < r.texts.size(); ++c) {
            Text& t = *r.texts[c];
            if (t.color() != pen) {
                pen = t.color();
                painter.setPen(pen);
            }
            const QRectF cell(x, y, m_widths[int(c)], r.height);
            t.paintInDeviceUnits(painter, cell.adjusted(r.padding, r.padding, -r.padding, -r.padding));
            x += m_widths[int(c)];
        }
        y += r.height;
    };
    paintRow(m_header);
    for (const LaidRow& r : m_laid)
        paintRow(r);
    painter.restore();

    // Cell lines over the fills: every row and column edge as one set of lines (the same
    // strokes as a rectangle around each cell, written as a few long lines).
    QList<QLineF> lines;
    // There are rows + 2 horizontal and columns + 1 vertical lines: 10 rows and 4 columns make 12
    // + 5 = 17.
    lines.reserve(qsizetype(m_laid.size()) + m_widths.size() + 3);
    y = rect.top();
    lines.append(QLineF(rect.left(), y, rect.left() + tableWidth, y));
    y += m_header.height;
    lines.append(QLineF(rect.left(), y, rect.left() + tableWidth, y));
    for (const LaidRow& r : m_laid) {
        y += r.height;
        lines.append(QLineF(rect.left(), y, rect.left() + tableWidth, y));
    }
    qreal x = rect.left();
    // By now y has reached the table's bottom edge, so the vertical lines run its full height.
    lines.append(QLineF(x, rect.top(), x, y));
    for (qreal w : m_widths) {
        x += w;
        lines.append(QLineF(x, rect.top(), x, y));
    }
    painter.save();
    painter.setPen(QPen(style.lineColor, style.lineWidth));
    painter.drawLines(lines);
    painter.restore();
}

// Returns the part that fits and the rest; null first means no row fits, null second that nothing
// is left over. With a header of 20, rows of 15 and 60 available, two rows fit (50) and a third
// would reach 65.
std::pair<ElementPtr, ElementPtr> Table::split(qreal width, qreal available)
{
    // Walk the rows from the top, laying each out only when reached.
    layThrough(width, 0);
    qreal used = m_header.height;
    size_t fit = 0;
    const size_t count = m_end - m_begin;
    while (fit < count) {
        layThrough(width, fit + 1);
        if (used + m_laid[fit].height > available + kLengthEpsilon)
            break;
        used += m_laid[fit].height;
        ++fit;
    }
    // A table without rows also ends here. The measuring brings height and row heights up to date
    // for the caller, as the walk above only made layouts.
    if (fit == count) {
        measure(width);
        return {shared_from_this(), nullptr};
    }
    // A header is never left alone at the foot of a page: unless one row fits under it, the whole
    // table moves on.
    if (fit == 0)
        return {nullptr, shared_from_this()};
    // Both pieces take the layouts made here; this table keeps its own (the caller may still
    // discard the split and ask again on the next page).
    auto piece = [&](size_t from, size_t to) {
        // Adding m_begin turns positions within this piece into positions in the shared rows, so a
        // remainder can be split again.
        auto t = std::shared_ptr<Table>(new Table(m_shared, m_begin + from, m_begin + to));
        t->m_laidWidth = m_laidWidth;
        t->m_widths = m_widths;
        t->m_header = m_header;
        // The walk also laid out the first row that did not fit; the remainder takes that layout
        // over and makes the others when it is asked to.
        const size_t laidTo = std::min(to, m_laid.size());
        if (laidTo > from)
            t->m_laid.assign(m_laid.begin() + qsizetype(from), m_laid.begin() + qsizetype(laidTo));
        return t;
    };
    auto head = piece(0, fit);
    head->measure(width);
    return {head, piece(fit, count)};
}

} // namespace tavrin::pdf
