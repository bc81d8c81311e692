/*
 * Lays out, scrolls, hit-tests and paints a grid of equal tiles by arithmetic on the row number
 * alone. The column count and viewport width give tileSize, and from that tileRect, indexAt,
 * contentHeight and paintTiles each work out positions, so they must agree on the margin and
 * spacing. Tile rectangles are in content coordinates, and the scroll bar's value converts them to
 * the viewport. A change of columns, width or aspect must be followed by updateGeometries, or the
 * scroll range no longer fits the content.
 */
#include "product_grid_view.h"

#include "core/theme/kervo_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace tavrin {

ProductGridView::ProductGridView(QWidget* parent) : QAbstractItemView(parent)
{
    setObjectName(QStringLiteral("productGrid"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Tiles are tapped, not typed into: the keyboard (and a handheld scanner) stays with the
    // code entry, and a tap never scrolls the tile under the finger into view.
    setFocusPolicy(Qt::NoFocus);
    setAutoScroll(false);
    setMouseTracking(true);
    // Mouse events reach the viewport, so tracking must be on there for the hover to follow a
    // pointer with no button pressed.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    KervoTheme::setRole(this, QStringLiteral("productGrid"));
}

void ProductGridView::setColumns(int columns)
{
    m_maxColumns = qMax(1, columns);
    fitColumns();
}

void ProductGridView::setMinimumTileWidth(int width)
{
    m_minTileWidth = qMax(0, width);
    fitColumns();
}

void ProductGridView::fitColumns()
{
    int columns = m_maxColumns;
    const int room = viewport()->width() - 2 * kMargin;
    // Drops columns until a tile is wide enough, but keeps at least one. With a viewport of 500, a
    // minimum of 160 and three columns wanted, the room is 496; (496 - 24) / 3 = 157 is too
    // narrow, so two columns of 242 are shown.
    while (columns > 1 && (room - (columns - 1) * kSpacing) / columns < m_minTileWidth)
        --columns;
    if (columns == m_columns)
        return;
    m_columns = columns;
    updateGeometries();
    viewport()->update();
}

void ProductGridView::setTileAspect(qreal aspect)
{
    // tileSize divides by the aspect, so zero and negative values are ignored.
    if (aspect <= 0 || qFuzzyCompare(aspect, m_aspect))
        return;
    m_aspect = aspect;
    updateGeometries();
    viewport()->update();
}

QSize ProductGridView::tileSize() const
{
    const int available = viewport()->width() - 2 * kMargin - (m_columns - 1) * kSpacing;
    // The floor of 40 keeps the tile usable, and the divisions by its size valid, while the
    // viewport is still tiny. A width of 500 with three columns gives 157, and at an aspect of
    // 1.15 a height of 137.
    const int w = qMax(40, available / m_columns);
    return {w, qMax(40, qRound(w / m_aspect))};
}

int ProductGridView::rowCountSafe() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int ProductGridView::contentHeight() const
{
    const int n = rowCountSafe();
    if (n == 0)
        return 0;
    // Rounds up, so that 7 tiles in 3 columns take 3 lines. The last line has no gap below it,
    // hence the spacing taken off again, and 16 pixels of space end the content.
    const int lines = (n + m_columns - 1) / m_columns;
    return 2 * kMargin + lines * (tileSize().height() + kSpacing) - kSpacing + 16;
}

QRect ProductGridView::tileRect(int row) const
{
    const QSize tile = tileSize();
    const int col = row % m_columns;
    const int line = row / m_columns;
    return {kMargin + col * (tile.width() + kSpacing), kMargin + line * (tile.height() + kSpacing),
            tile.width(), tile.height()};
}

int ProductGridView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect ProductGridView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCountSafe())
        return {};
    return tileRect(index.row()).translated(0, -verticalOffset());
}

QModelIndex ProductGridView::indexAt(const QPoint& point) const
{
    if (!model())
        return {};
    const QSize tile = tileSize();
    const int x = point.x() - kMargin;
    const int y = point.y() + verticalOffset() - kMargin;
    if (x < 0 || y < 0)
        return {};
    const int col = x / (tile.width() + kSpacing);
    const int line = y / (tile.height() + kSpacing);
    // A remainder beyond the tile means the point is in a gap. With tiles 157 wide the step is
    // 169, so x = 160 falls in column 0 but hits nothing.
    if (col >= m_columns || x % (tile.width() + kSpacing) >= tile.width()
        || y % (tile.height() + kSpacing) >= tile.height())
        return {};
    const int row = line * m_columns + col;
    if (row >= rowCountSafe())
        return {};
    return model()->index(row, 0, rootIndex());
}

void ProductGridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const QRect r = tileRect(index.row());
    const int top = verticalOffset();
    const int height = viewport()->height();
    // With EnsureVisible, a tile already fully in view matches no branch and the grid stays put.
    // The scroll bar clamps values outside its range.
    if (hint == PositionAtTop || r.top() < top)
        verticalScrollBar()->setValue(r.top() - kMargin);
    else if (hint == PositionAtBottom || r.bottom() > top + height)
        verticalScrollBar()->setValue(r.bottom() + kMargin - height);
    else if (hint == PositionAtCenter)
        verticalScrollBar()->setValue(r.center().y() - height / 2);
}

QModelIndex ProductGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int n = rowCountSafe();
    if (n == 0)
        return {};
    int row = currentIndex().isValid() ? currentIndex().row() : 0;
    switch (action) {
    case MoveLeft:
    case MovePrevious: row -= 1; break;
    case MoveRight:
    case MoveNext: row += 1; break;
    case MoveUp: row -= m_columns; break;
    case MoveDown: row += m_columns; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = n - 1; break;
    case MovePageUp: row -= m_columns * qMax(1, viewport()->height() / tileSize().height()); break;
    case MovePageDown: row += m_columns * qMax(1, viewport()->height() / tileSize().height()); break;
    }
    // Steps past either end stop at the first or last tile: going up from row 1 with three columns
    // gives -2, which becomes 0.
    return model()->index(qBound(0, row, n - 1), 0, rootIndex());
}

void ProductGridView::updateGeometries()
{
    const int tileH = tileSize().height();
    verticalScrollBar()->setSingleStep(qMax(12, tileH / 4));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, qMax(0, contentHeight() - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void ProductGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    // fitColumns returns early when the column count stays the same, yet the new width has still
    // changed the tile size, so the scroll range is worked out again afterwards.
    fitColumns();
    updateGeometries();
}

void ProductGridView::scrollContentsBy(int, int dy)
{
    // After scrolling, another tile may lie under a resting pointer, so the highlight is dropped
    // until the next mouse move.
    if (m_hoverRow >= 0)
        setHoverRow(-1);
    // Shifts the pixels already painted; only the uncovered strip needs new tiles.
    viewport()->scroll(0, dy);
}

void ProductGridView::dataChanged(const QModelIndex&, const QModelIndex&, const QList<int>&)
{
    viewport()->update();
}

void ProductGridView::paintTiles(QPainter& painter, const QRect& exposed)
{
    const int n = rowCountSafe();
    if (n == 0 || !itemDelegate())
        return;
    const QSize tile = tileSize();
    const int lineHeight = tile.height() + kSpacing;
    const int top = exposed.top() + verticalOffset();
    const int bottom = exposed.bottom() + verticalOffset();
    const int firstLine = qMax(0, (top - kMargin) / lineHeight);
    const int lastLine = qMax(0, (bottom - kMargin) / lineHeight);
    const int first = firstLine * m_columns;
    const int last = qMin(n - 1, (lastLine + 1) * m_columns - 1);

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        // The range covers whole lines, so tiles beside a narrow exposed area are skipped here.
        if (!option.rect.intersects(exposed))
            continue;
        // The option is reused for the whole loop, so the state is set afresh or the hover flag
        // would carry over to later tiles.
        option.state = QStyle::State_Enabled;
        if (row == m_hoverRow)
            option.state |= QStyle::State_MouseOver;
        itemDelegate()->paint(&painter, option, index);
    }
}

void ProductGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    paintTiles(painter, event->rect());
}

void ProductGridView::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    // The list may have shrunk since the hover was set, so the old row is checked before its tile
    // is repainted. Only the old and new tiles are refreshed, each with 2 extra pixels around it.
    if (m_hoverRow >= 0 && model() && m_hoverRow < rowCountSafe())
        viewport()->update(visualRect(model()->index(m_hoverRow, 0, rootIndex())).adjusted(-2, -2, 2, 2));
    m_hoverRow = row;
    if (m_hoverRow >= 0)
        viewport()->update(visualRect(model()->index(m_hoverRow, 0, rootIndex())).adjusted(-2, -2, 2, 2));
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ProductGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    setHoverRow(index.isValid() ? index.row() : -1);
    QAbstractItemView::mouseMoveEvent(event);
}

void ProductGridView::leaveEvent(QEvent* event)
{
    setHoverRow(-1);
    QAbstractItemView::leaveEvent(event);
}

} // namespace tavrin
