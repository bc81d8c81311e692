/*
 * Turns mouse, key and tooltip events on the product list into hover painting and two signals,
 * leaving the ticks to whoever receives them. Moves, clicks and tooltips go through hitTest, which
 * uses the delegate's own rectangles, so what is clicked matches what is painted. A press only
 * records its row; a release on that same row makes it current and sends actionTriggered or
 * toggleRequested. The hover state is kept here to find the rows to repaint, and copied to the
 * delegate for drawing.
 */
#include "product_list_view.h"

#include "core/theme/kervo_theme.h"

#include "features/products/widgets/product_list_model.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <utility>

namespace tavrin {

ProductListView::ProductListView(QWidget* parent)
    : QListView(parent), m_delegate(new ProductRowDelegate(this))
{
    setObjectName(QStringLiteral("productList"));
    setItemDelegate(m_delegate);
    // Lets the view measure one row for all, which holds because the delegate's row height depends
    // on the mode alone.
    setUniformItemSizes(true);
    // Ticks live in the model's id set, so Qt's own selection stays off; the current index still
    // moves and serves the Space key.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // Without tracking, Qt sends move events only while a button is held, so the hover would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMode(ProductRowDelegate::Mode::Wide);
}

void ProductListView::setMode(ProductRowDelegate::Mode mode)
{
    // The delegate changes first, because the layout scheduled below asks it for the new row
    // height.
    m_delegate->setMode(mode);
    setProperty("listMode", mode == ProductRowDelegate::Mode::Wide ? QStringLiteral("table")
                                                                   : QStringLiteral("cards"));
    // Wide: one framed table. Narrow: bare cards on the screen's background.
    setFrameShape(mode == ProductRowDelegate::Mode::Wide ? QFrame::StyledPanel : QFrame::NoFrame);
    KervoTheme::setRole(this, mode == ProductRowDelegate::Mode::Wide ? QString() : QStringLiteral("productCards"));
    verticalScrollBar()->setSingleStep(mode == ProductRowDelegate::Mode::Wide ? 26 : 40);
    // Item sizes changed: lay the rows out again.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QRect ProductListView::actionRect(int row, ProductRowDelegate::Action action) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    const QRect item = visualRect(model()->index(row, 0));
    if (item.isEmpty())
        return {};
    return m_delegate->actionRects(item)[int(action)];
}

QRect ProductListView::checkboxRect(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    const QRect item = visualRect(model()->index(row, 0));
    return item.isEmpty() ? QRect() : m_delegate->checkboxRect(item);
}

std::pair<int, int> ProductListView::hitTest(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {-1, -1};
    const QRect item = visualRect(index);
    // A narrow item is kCardHeight plus kCardGap tall and indexAt accepts the whole of it, so a
    // point in the strip below the card has to be turned away here.
    if (m_delegate->mode() == ProductRowDelegate::Mode::Narrow
        && pos.y() >= item.top() + ProductRowDelegate::kCardHeight)
        return {-1, -1}; // the gap between cards
    const auto rects = m_delegate->actionRects(item);
    for (int i = 0; i < ProductRowDelegate::kActionCount; ++i)
        if (rects[i].contains(pos))
            return {index.row(), i};
    return {index.row(), -1};
}

void ProductListView::setHover(int row, int action)
{
    if (row == m_hoverRow && action == m_hoverAction)
        return;
    const int oldRow = m_hoverRow;
    m_hoverRow = row;
    m_hoverAction = action;
    m_delegate->setHover(row, action);
    if (model()) {
        // The list may have shrunk since the old row was hovered, so its number is checked before
        // it is used.
        if (oldRow >= 0 && oldRow < model()->rowCount())
            viewport()->update(visualRect(model()->index(oldRow, 0)));
        if (row >= 0)
            viewport()->update(visualRect(model()->index(row, 0)));
    }
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ProductListView::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, action] = hitTest(event->position().toPoint());
    setHover(row, action);
    QListView::mouseMoveEvent(event);
}

void ProductListView::leaveEvent(QEvent* event)
{
    setHover(-1, -1);
    QListView::leaveEvent(event);
}

void ProductListView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons store -1, which no release can match, since a release outside the rows is
    // dropped as well.
    m_pressRow = event->button() == Qt::LeftButton ? hitTest(event->position().toPoint()).first : -1;
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

// Qt sends a double click in place of the second press. The first release has already reset
// m_pressRow to -1, so without recording the row again the second release would be ignored.
void ProductListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click is another toggle, not an edit.
    mousePressEvent(event);
}

void ProductListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [row, action] = hitTest(event->position().toPoint());
    const int pressed = m_pressRow;
    m_pressRow = -1;
    // Pressing on one row and letting go on another, or in a gap, cancels the click.
    if (row < 0 || row != pressed)
        return;
    setCurrentIndex(model()->index(row, 0));
    if (action >= 0)
        Q_EMIT actionTriggered(row, ProductRowDelegate::Action(action));
    else
        Q_EMIT toggleRequested(row);
    event->accept();
}

void ProductListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
        Q_EMIT toggleRequested(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

bool ProductListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, action] = hitTest(help->pos());
        if (row >= 0 && action >= 0)
            QToolTip::showText(help->globalPos(),
                               ProductRowDelegate::actionTooltip(ProductRowDelegate::Action(action)), viewport(),
                               actionRect(row, ProductRowDelegate::Action(action)));
        else if (auto* products = qobject_cast<ProductListModel*>(model()); products && row >= 0)
            // The row cuts a long name; its whole text (and code) shows on hover, escaped: a
            // tooltip would read a name with tags in it as markup.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<html>") + products->productAt(row).name.toHtmlEscaped()
                                   + QStringLiteral("<br>") + products->productAt(row).code.toHtmlEscaped()
                                   + QStringLiteral("</html>"),
                               viewport(), visualRect(model()->index(row, 0)));
        else
            QToolTip::hideText();
        // Reported as handled in each case, so QListView does not go on to look for a tooltip of
        // its own.
        return true;
    }
    return QListView::viewportEvent(event);
}

void ProductListView::paintRows(QPainter& painter)
{
    if (!model())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = viewport()->rect();
    // Starts at the row under the viewport's top left corner, so a long list scrolled far down
    // costs only the rows in sight. Where no row lies there, painting starts at row 0.
    QModelIndex index = indexAt(QPoint(1, 1));
    int row = index.isValid() ? index.row() : 0;
    for (; row < model()->rowCount(); ++row) {
        const QModelIndex i = model()->index(row, 0);
        option.rect = visualRect(i);
        if (option.rect.top() > area.bottom())
            break;
        m_delegate->paint(&painter, option, i);
    }
}

} // namespace tavrin
