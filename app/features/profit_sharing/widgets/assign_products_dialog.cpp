/*
 * Shows a partner's products as a searchable list of ticks and saves the ticked ones as that
 * partner's links. The model holds the products, the row numbers that pass the search text, and a
 * selection of product ids that is independent of both. Clicks, the space key and the bulk buttons
 * change the selection through the model, whose signal makes the dialog renew its counter. Typing
 * in the search box rebuilds the visible rows and leaves the selection alone. Saving passes the
 * selected ids to the repository through submit.
 */
#include "assign_products_dialog.h"

#include "core/format.h"
#include "core/platform/async.h"
#include "core/theme/back_office_icons.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/error_box.h"
#include "core/widgets/state_pages.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
QColor color(QRgb rgb) { return kervoColor(rgb); }
constexpr int kRowHeight = 52;
} // namespace

// --- Model ------------------------------------------------------------------------------------

AssignProductsModel::AssignProductsModel(QList<Product> products, const QSet<qint64>& linked, QObject* parent)
    : QAbstractListModel(parent), m_products(std::move(products))
{
    // m_haystacks runs parallel to m_products, while m_visible maps a view row to an index in
    // both. With no filter the mapping is the identity.
    m_haystacks.reserve(m_products.size());
    m_visible.reserve(m_products.size());
    for (int i = 0; i < m_products.size(); ++i) {
        const Product& p = m_products.at(i);
        // The line feeds keep the fields apart, so a one-line search text cannot match across a
        // border: with name "Cola" and code "A1", "colaa1" finds nothing.
        m_haystacks << (p.name + QLatin1Char('\n') + p.code + QLatin1Char('\n') + p.category).toLower();
        m_visible << i;
    }
    // The partner's links in a stable order (the set has none of its own).
    QList<qint64> ids(linked.begin(), linked.end());
    // Sorted by id, so the same set gives the same selection order each time the dialog is opened.
    // The ids are not looked up in m_products, so a link to a product that is not listed stays
    // selected and is saved again.
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids)
        add(id);
}

// Rebuilds m_visible by a linear scan over the prepared lower-cased texts. m_selected and m_order
// are untouched, so a ticked product that is filtered out keeps its tick.
void AssignProductsModel::setFilter(const QString& text)
{
    const QString needle = text.trimmed().toLower();
    // Row numbers get a new meaning here, so the change must lie between beginResetModel and
    // endResetModel; otherwise the view would keep indexes that point at other products or past
    // the end.
    beginResetModel();
    m_visible.clear();
    for (int i = 0; i < m_products.size(); ++i)
        if (needle.isEmpty() || m_haystacks.at(i).contains(needle))
            m_visible << i;
    endResetModel();
}

int AssignProductsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_visible.size());
}

// Translates the view row through productAt, so the answers follow the current filter. The
// delegate draws the name from DisplayRole, the second line from UserRole and the box from
// CheckStateRole.
QVariant AssignProductsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const Product& p = productAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return p.name;
    case Qt::ToolTipRole:
        return p.name;
    case Qt::CheckStateRole:
        // A product without an id cannot be in the selection, so it shows as unchecked.
        return p.id && m_selected.contains(*p.id) ? Qt::Checked : Qt::Unchecked;
    case Qt::UserRole:
        return p.category + QStringLiteral("  \u2022  ") + formatMoney(p.sellingPrice);
    default:
        return {};
    }
}

// The single-row way to change a tick, also used by toggle. It reports to the view with
// dataChanged and to the dialog with selectionChanged; add and remove emit nothing themselves.
bool AssignProductsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    const Product& p = productAt(index.row());
    // Links are stored by product id, so a product without one cannot be ticked and the call
    // reports failure.
    if (!p.id)
        return false;
    if (value.toInt() == Qt::Checked)
        add(*p.id);
    else
        remove(*p.id);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT selectionChanged();
    return true;
}

Qt::ItemFlags AssignProductsModel::flags(const QModelIndex& index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

// Searches the filtered rows only and compares the code exactly, case included. The first match
// wins; -1 means that no visible row has the code.
int AssignProductsModel::rowOfCode(const QString& code) const
{
    for (int r = 0; r < m_visible.size(); ++r)
        if (productAt(r).code == code)
            return r;
    return -1;
}

void AssignProductsModel::toggle(int row)
{
    // productAt does no range check of its own, so a row outside the filtered list has to be
    // stopped here.
    if (row < 0 || row >= m_visible.size())
        return;
    const QModelIndex i = index(row);
    // Going through setData instead of add or remove keeps the signals and the id check in one
    // place.
    setData(i, data(i, Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
            Qt::CheckStateRole);
}

// m_selected answers membership quickly and m_order keeps the entry order. Both must always hold
// the same ids, so a duplicate is dropped before either is touched.
void AssignProductsModel::add(qint64 id)
{
    if (m_selected.contains(id))
        return;
    m_selected.insert(id);
    m_order << id;
}

void AssignProductsModel::remove(qint64 id)
{
    // One removeOne is enough because add never lets an id into m_order twice. An id that was not
    // selected leaves both containers as they are.
    if (m_selected.remove(id))
        m_order.removeOne(id);
}

void AssignProductsModel::selectAllVisible()
{
    // Calls add directly, so a long list causes one repaint signal and one count update instead of
    // one per product. Ids already selected keep their place in the order.
    for (int i : std::as_const(m_visible))
        if (m_products.at(i).id)
            add(*m_products.at(i).id);
    // With no visible rows index(0) would be invalid and the range would end at -1, so the view is
    // told only when there is something to repaint.
    if (!m_visible.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_visible.size()) - 1), {Qt::CheckStateRole});
    Q_EMIT selectionChanged();
}

void AssignProductsModel::clearSelection()
{
    m_selected.clear();
    m_order.clear();
    if (!m_visible.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_visible.size()) - 1), {Qt::CheckStateRole});
    // Sent even when no row is visible, since hidden ids may have been dropped and the counter
    // must follow.
    Q_EMIT selectionChanged();
}

// --- Delegate ---------------------------------------------------------------------------------

QSize AssignProductDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The height does not depend on the index, which the list view's uniform item sizes rely on.
    return {option.rect.width(), kRowHeight};
}

void AssignProductDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The painter is shared by the whole view, so pen, brush, font and render hint are put back by
    // restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, color(KervoColors::hoverFill));
    p->fillRect(QRect(r.left() + 12, r.bottom(), r.width() - 24, 1), color(KervoColors::border));
    // Centred vertically: in a 52 pixel row the 18 pixel box starts 17 pixels down.
    const QRectF box(r.left() + 12, r.top() + (r.height() - 18) / 2.0, 18, 18);
    if (checked) {
        p->setPen(Qt::NoPen);
        p->setBrush(color(KervoColors::brandBlue));
        p->drawRoundedRect(box, 4, 4);
        // Taking 2 pixels off each side of the 18 pixel box leaves 14 by 14, the size the tick is
        // requested in, so it is not scaled.
        p->drawPixmap(box.toRect().adjusted(2, 2, -2, -2), kervoIconPixmap(KervoIcon::BoldTick, color(KervoColors::surface), 14));
    } else {
        p->setPen(QPen(color(KervoColors::secondaryText), 2));
        p->setBrush(color(KervoColors::surface));
        // The 2 pixel pen is centred on its path. Moving the path in by 1 pixel makes the outline
        // end at the same 18 pixels as the filled box.
        p->drawRoundedRect(box.adjusted(1, 1, -1, -1), 3.5, 3.5);
    }
    const int left = int(box.right()) + 14;
    // The text starts 44 pixels from the row's left edge (12 margin, 18 box, 14 gap) and stops 12
    // before its right edge; both lines are elided to this width.
    const int width = r.right() - 12 - left;
    const QFont nameFont = KervoTheme::font(14, QFont::DemiBold);
    const QFont subFont = KervoTheme::font(12);
    p->setFont(nameFont);
    p->setPen(color(KervoColors::primaryText));
    p->drawText(QRect(left, r.top() + 7, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    p->setFont(subFont);
    p->setPen(color(KervoColors::secondaryText));
    p->drawText(QRect(left, r.top() + 27, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(subFont).elidedText(index.data(Qt::UserRole).toString(), Qt::ElideRight, width));
    p->restore();
}

// --- Dialog -----------------------------------------------------------------------------------

namespace {
// Clicking anywhere on a row toggles it.
class AssignListView : public QListView {
public:
    using QListView::QListView;

protected:
    // The base class is not called, so a press neither moves the current item nor starts a
    // selection; the toggle happens on release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mouseReleaseEvent(event); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // indexAt is invalid below the last row, so releasing over empty space changes nothing.
        const QModelIndex index = indexAt(event->position().toPoint());
        // The cast relies on the dialog's constructor giving this view an AssignProductsModel.
        if (event->button() == Qt::LeftButton && index.isValid())
            static_cast<AssignProductsModel*>(model())->toggle(index.row());
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Space toggles the current row; other keys, such as the arrows that move the current row,
        // go to the base class.
        if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
            static_cast<AssignProductsModel*>(model())->toggle(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(event);
    }
};
} // namespace

AssignProductsDialog::AssignProductsDialog(const Partner& partner, const QList<Product>& products,
                                           const QSet<qint64>& linked, std::function<void()> onSaved,
                                           QWidget* parent)
    : KervoDialog({.title = kTitlePrefix + partner.name}, parent), m_partner(partner), m_onSaved(std::move(onSaved)),
      m_model(new AssignProductsModel(products, linked, this))
{
    setWidthLimit(488);
    setObjectName(QStringLiteral("assignProductsDialog"));
    QWidget* page = body()->parentWidget();
    // A fixed content area, so the dialog does not jump while the list is filtered.
    auto* content = new QWidget(page);
    content->setFixedSize(440, 420);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("assignSearch"));
    m_search->setPlaceholderText(kSearchHint);
    m_search->addAction(backOfficeIcon(BackOfficeIcon::Search, color(KervoColors::secondaryText), 18), QLineEdit::LeadingPosition);
    col->addWidget(m_search);

    auto* line = new QHBoxLayout;
    m_count = DialogParts::label(QString(), QStringLiteral("section"), content);
    m_count->setObjectName(QStringLiteral("selectedCount"));
    auto* selectAll = new QPushButton(kSelectAll, content);
    selectAll->setObjectName(QStringLiteral("selectAllButton"));
    KervoTheme::setRole(selectAll, QStringLiteral("dialogTextButton"));
    // Push buttons in a dialog are auto-default, so Enter in the search box could otherwise press
    // this one and change the selection.
    selectAll->setAutoDefault(false);
    auto* clear = new QPushButton(kClear, content);
    clear->setObjectName(QStringLiteral("clearButton"));
    KervoTheme::setRole(clear, QStringLiteral("dialogTextButton"));
    clear->setAutoDefault(false);
    line->addWidget(m_count, 1);
    line->addWidget(selectAll);
    line->addWidget(clear);
    col->addLayout(line);

    m_stack = new StatePages(content);
    m_list = new AssignListView(m_stack);
    m_list->setObjectName(QStringLiteral("assignList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AssignProductDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    // Ticks are the only marking in this list, so the view's own selection and editing are both
    // switched off.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* empty = DialogParts::label(kNoProducts, QStringLiteral("caption"), m_stack);
    empty->setObjectName(QStringLiteral("noProducts"));
    empty->setAlignment(Qt::AlignCenter);
    m_stack->setContentPage(m_list);
    m_stack->setEmptyPage(empty);
    col->addWidget(m_stack, 1);
    body()->addWidget(content, 0, Qt::AlignHCenter);
    setBodyScrolls(false);
    m_search->setFocus();

    auto* cancel = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Outlined);
    m_saveButton = addAction(kSave, QStringLiteral("saveButton"), ActionRole::Primary);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &AssignProductsDialog::save);
    // setFilter does not emit selectionChanged, so refresh is called here to swap between the list
    // and the "no products" page.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setFilter(text);
        refresh();
    });
    connect(selectAll, &QPushButton::clicked, m_model, &AssignProductsModel::selectAllVisible);
    connect(clear, &QPushButton::clicked, m_model, &AssignProductsModel::clearSelection);
    connect(m_model, &AssignProductsModel::selectionChanged, this, &AssignProductsDialog::refresh);
    refresh();
}

void AssignProductsDialog::refresh()
{
    // Counts the whole selection, not the visible ticks: with 5 linked products and a search that
    // shows 2 of them, the text is still "5 selected".
    m_count->setText(QString::number(m_model->selection().size()) + kSelectedSuffix);
    m_stack->showContentOrEmpty(m_model->rowCount() == 0);
}

// An empty selection is passed on like any other, which is how a partner's links are cleared.
void AssignProductsDialog::save()
{
    if (isBusy() || !m_partner.id)
        return;
    // Copies are taken so that the submitted function uses neither the dialog nor its model.
    const qint64 partnerId = *m_partner.id;
    const QList<qint64> ids = m_model->selection();
    submit(m_saveButton, [partnerId, ids] { ProfitSharingRepository().setPartnerProducts(partnerId, ids); },
           m_onSaved);
}

} // namespace tavrin
