/*
 * Loads the shifts of a range of days, or one fixed shift, in the background and shows the chosen
 * one in full beside a chooser. setRange() and showOnly() lead to reload(), whose result reaches
 * loaded(); that replaces the list, finds the earlier choice again by id, refreshes both choosers
 * and calls showSelected(). The tile list and the drop-down both go through selectShift(), which
 * needs no query because the loaded records already carry their details. applyWidth() runs after
 * content or size changes, since the layout depends on both. The list model and its delegate read
 * the view's own list through a pointer.
 */
#include "shift_sales_reports_view.h"

#include "core/format.h"
#include "core/widgets/state_pages.h"
#include "core/wording.h"
#include "core/platform/async.h"
#include "core/services/thermal_printer_service.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "features/shifts/repositories/shift_report_repository.h"
#include "features/reports/widgets/metric_card.h"
#include "features/reports/widgets/sale_manage_dialog.h"
#include "features/reports/widgets/sales_transaction_row.h"
#include "features/reports/widgets/shift_pdf_report_viewer_modal.h"

#include <QAbstractListModel>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyledItemDelegate>

namespace tavrin {

namespace {

// Compared with the record's status exactly, including case.
const QString kStatusOpen = QStringLiteral("OPEN");
const QString kStatusClosed = QStringLiteral("CLOSED");
const QString kBullet = QStringLiteral(" • ");
const QString kSaleWord = QStringLiteral("sale");
const QString kSalesWord = QStringLiteral("sales");

// Plain text is forced because cashier names and closing notes pass through here: a name such as
// "<b>Ana</b>" is shown as typed, not rendered as markup.
QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty())
        l->setObjectName(name);
    KervoTheme::setRole(l, role);
    return l;
}

// Shift 12 of Ana with status CLOSED gives "Shift #12 • Ana (CLOSED)". The drop-down and the list
// model's display and accessible texts share this form.
QString comboText(const ShiftReportData& s)
{
    return ShiftSalesReportsView::kShiftPrefix + QString::number(s.id) + kBullet + s.cashierName
           + QStringLiteral(" (") + s.status + QStringLiteral(")");
}

} // namespace

// The shifts of the range for the chooser panel.
class ShiftListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Borrowed from the view, which sets it right after creating the model and changes the list
    // behind it; the model never modifies or frees it.
    const QList<ShiftReportData>* shifts = nullptr;
    // Row the delegate draws as chosen, or -1 for none. It is separate from Qt's own selection,
    // which is switched off for this list.
    int selected = -1;
    // The list is replaced outside the model, so nothing happens between the two calls; they only
    // make attached views drop their old indexes and read all rows again. Call it after every
    // replacement of the list.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // A valid parent has no children because the list is flat; answering with the full count there
    // would describe a tree.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !shifts ? 0 : int(shifts->size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // isValid() already rules out negative rows, so only the upper end needs a check, for an
        // index that is older than the present list.
        if (!shifts || !index.isValid() || index.row() >= shifts->size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return comboText(shifts->at(index.row()));
        // The click handler reads the shift id from this role, which spares it from mapping rows
        // to shifts itself.
        if (role == Qt::UserRole)
            return shifts->at(index.row()).id;
        return {};
    }
};

// One shift tile: status dot, "Shift #id", status badge, cashier, opening time, sales and total.
class ShiftTileDelegate : public QStyledItemDelegate {
public:
    // Takes the concrete model because paint() needs whole records and the chosen row, which the
    // model's roles do not offer.
    ShiftTileDelegate(ShiftListModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}
    // The 4 px inset and 10 px padding at top and bottom leave 118 - 8 - 20 = 90 px for content.
    // The last text line spans 72 to 94, so it runs 4 px into the bottom padding; another line of
    // text needs a larger height and new offsets in paint().
    static constexpr int kHeight = 118;

    // The list stretches every tile to its viewport; asking for no width keeps a tile from
    // outgrowing the viewport once the vertical scroll bar takes its room.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(1, kHeight);
    }

    // Draws the whole tile itself without calling the base class, so Qt's default item background,
    // text and focus frame do not appear. Every position is an offset from the inner rectangle,
    // and the row must exist in the model's list.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ShiftReportData& s = m_model->shifts->at(index.row());
        const bool selected = index.row() == m_model->selected;
        const bool open = s.status == kStatusOpen;
        // An inset of 4 px on each side leaves 8 px between the frames of two neighbouring tiles.
        const QRect tile = option.rect.adjusted(4, 4, -4, -4);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(kervoColor(selected ? KervoColors::brandBlue : KervoColors::border), selected ? 2 : 1));
        p->setBrush(kervoColor((option.state & QStyle::State_MouseOver) && !selected ? KervoColors::hoverFill
                                                                                     : KervoColors::surface));
        // A pen is centred on its path, so the 2 px frame of a chosen tile reaches 1 px outward;
        // the extra inset keeps that within the tile.
        p->drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), 12, 12);
        const QRect r = tile.adjusted(14, 10, -14, -10);
        const QColor ink = kervoColor(KervoColors::primaryText);
        const QColor grey = kervoColor(KervoColors::secondaryText);
        p->setPen(Qt::NoPen);
        p->setBrush(kervoColor(open ? KervoColors::success : KervoColors::hintText));
        // The centre at 11 is the middle of the 22 px title line. With radius 5 the dot ends at
        // 10, and the title starting at 16 leaves a gap of 6 px.
        p->drawEllipse(QPointF(r.left() + 5, r.top() + 11), 5, 5);
        QFont title = KervoTheme::font(14, QFont::Bold);
        p->setFont(title);
        p->setPen(ink);
        const QString name = ShiftSalesReportsView::kShiftPrefix + QString::number(s.id);
        const int nameW = QFontMetrics(title).horizontalAdvance(name);
        p->drawText(QRect(r.left() + 16, r.top(), nameW + 2, 22), Qt::AlignVCenter, name);
        // Badge.
        const QString badge = open ? ShiftSalesReportsView::kOpenBadge : ShiftSalesReportsView::kClosedBadge;
        const QFont bf = KervoTheme::font(10, QFont::Bold);
        // The 12 px are 6 px of padding on each side of the centred text: a text 34 px wide gives
        // a 46 px badge, placed against the right edge.
        const int bw = QFontMetrics(bf).horizontalAdvance(badge) + 12;
        const QRect br(r.right() - bw, r.top() + 2, bw, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(kervoColor(open ? KervoColors::successBackground : KervoColors::fieldFill));
        p->drawRoundedRect(br, 6, 6);
        p->setFont(bf);
        p->setPen(kervoColor(open ? KervoColors::successText : KervoColors::secondaryText));
        p->drawText(br, Qt::AlignCenter, badge);
        const QFont small = KervoTheme::font(12);
        const QFontMetrics sm(small);
        p->setFont(small);
        p->setPen(grey);
        // Elided to the inner width, so a long cashier name ends in an ellipsis instead of being
        // cut off in the middle of a letter.
        p->drawText(QRect(r.left(), r.top() + 26, r.width(), 18), Qt::AlignVCenter,
                    sm.elidedText(ShiftSalesReportsView::kCashierPrefix + s.cashierName, Qt::ElideRight, r.width()));
        p->drawText(QRect(r.left(), r.top() + 44, r.width(), 18), Qt::AlignVCenter,
                    sm.elidedText(ShiftSalesReportsView::kOpenedPrefix + formatReceiptDateTime(s.openedAt),
                                  Qt::ElideRight, r.width()));
        p->fillRect(QRect(r.left(), r.top() + 68, r.width(), 1), kervoColor(KervoColors::border));
        p->drawText(QRect(r.left(), r.top() + 72, r.width() / 2, 22), Qt::AlignVCenter,
                    countOf(s.totalCount, kSaleWord, kSalesWord));
        p->setFont(KervoTheme::font(13, QFont::Bold));
        p->setPen(ink);
        // The two boxes overlap on purpose of space: in a 300 px row the count may use 0 to 150
        // and the total 100 to 300. As one is aligned left and the other right, the shared 50 px
        // serve whichever text is longer.
        p->drawText(QRect(r.left() + r.width() / 3, r.top() + 72, r.width() - r.width() / 3, 22),
                    Qt::AlignVCenter | Qt::AlignRight, formatMoney(s.totalSales));
        // Pairs with save() above, so the pen, brush, font and antialiasing set for this tile do
        // not carry over to the next.
        p->restore();
    }

private:
    ShiftListModel* m_model;
};

ShiftSalesReportsView::ShiftSalesReportsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shiftSalesReportsView"));
    buildUi();
}

ShiftSalesReportsView::~ShiftSalesReportsView() = default;

// Runs once, from the constructor, and creates both choosers; applyWidth() later decides which one
// is visible. The labels start empty and are filled by showSelected().
void ShiftSalesReportsView::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_pages = new StatePages(this, 40);
    m_pages->spinner()->setObjectName(QStringLiteral("shiftLoadingIndicator"));
    root->addWidget(m_pages);

    auto* empty = new QWidget(m_pages);
    auto* el = new QVBoxLayout(empty);
    auto* emptyText = roleLabel(kNoShifts, QStringLiteral("subtitle"), empty, QStringLiteral("noShiftsText"));
    el->addWidget(emptyText, 0, Qt::AlignCenter);
    m_pages->setEmptyPage(empty);

    auto* content = new QWidget(m_pages);
    auto* h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(20);

    // Chooser panel (wide).
    m_panel = new QFrame(content);
    m_panel->setObjectName(QStringLiteral("shiftChooserPanel"));
    KervoTheme::makeCard(m_panel);
    m_panel->setFixedWidth(kPanelWidth);
    auto* pv = new QVBoxLayout(m_panel);
    pv->setContentsMargins(12, 14, 12, 12);
    auto* ph = new QHBoxLayout;
    ph->setContentsMargins(6, 0, 6, 0);
    ph->addWidget(roleLabel(kPanelTitle, QStringLiteral("sectionTitle"), m_panel), 1);
    m_countBadge = roleLabel(QString(), QStringLiteral("badge"), m_panel, QStringLiteral("shiftCountBadge"));
    ph->addWidget(m_countBadge);
    pv->addLayout(ph);
    m_shiftModel = new ShiftListModel(this);
    // The address stays good for the life of the view, because loaded() assigns new content to the
    // same member; the pointer never has to be set again.
    m_shiftModel->shifts = &m_shifts;
    m_shiftList = new QListView(m_panel);
    m_shiftList->setObjectName(QStringLiteral("shiftList"));
    m_shiftList->setModel(m_shiftModel);
    m_shiftList->setItemDelegate(new ShiftTileDelegate(m_shiftModel, m_shiftList));
    // Holds because sizeHint() returns the same size for every row, and lets the list measure one
    // tile instead of all. A delegate with varying heights would have to drop it.
    m_shiftList->setUniformItemSizes(true);
    m_shiftList->setMouseTracking(true);
    // The choice lives in m_selected and its copy in the model; a selection kept by Qt as well
    // would be a second state to hold in step.
    m_shiftList->setSelectionMode(QAbstractItemView::NoSelection);
    m_shiftList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_shiftList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_shiftList->setCursor(Qt::PointingHandCursor);
    KervoTheme::setRole(m_shiftList, QStringLiteral("plainList"));
    pv->addWidget(m_shiftList, 1);
    h->addWidget(m_panel);

    auto* detailColumn = new QVBoxLayout;
    detailColumn->setSpacing(12);
    m_combo = new QComboBox(content);
    m_combo->setObjectName(QStringLiteral("shiftCombo"));
    detailColumn->addWidget(m_combo);

    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("shiftDetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because scroll->setWidget(), further down, takes ownership of it.
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("shiftDetails"));
    auto* dv = new QVBoxLayout(details);
    dv->setContentsMargins(0, 0, 4, 24);
    dv->setSpacing(16);

    // Header.
    auto* header = new QWidget(details);
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_title = roleLabel(QString(), QStringLiteral("title"), header, QStringLiteral("shiftTitle"));
    m_statusBadge = roleLabel(QString(), QStringLiteral("badgeOpen"), header, QStringLiteral("shiftStatusBadge"));
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_statusBadge);
    titleRow->addStretch(1);
    m_subtitle = roleLabel(QString(), QStringLiteral("subtitle"), header, QStringLiteral("shiftSubtitle"));
    m_subtitle->setWordWrap(true);
    titles->addLayout(titleRow);
    titles->addWidget(m_subtitle);
    m_headerLayout->addLayout(titles, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_printButton = new QPushButton(kervoIcon(KervoIcon::Print, kervoColor(KervoColors::brandBlue), 18), kPrint, header);
    m_printButton->setObjectName(QStringLiteral("printShiftButton"));
    KervoTheme::makeOutlined(m_printButton);
    m_exportButton = new QPushButton(kervoIcon(KervoIcon::Receipt, kervoColor(KervoColors::onAccent), 18, true), kExport, header);
    m_exportButton->setObjectName(QStringLiteral("exportShiftPdfButton"));
    buttons->addWidget(m_printButton);
    buttons->addWidget(m_exportButton);
    buttons->addStretch(1);
    m_headerLayout->addLayout(buttons);
    dv->addWidget(header);

    m_cards = new MetricCardRow(details);
    m_revenueCard = new MetricCard(kTotalRevenue, std::nullopt);
    m_revenueCard->setObjectName(QStringLiteral("shiftRevenueCard"));
    m_cashCard = new MetricCard(kCashSales, std::nullopt);
    m_cashCard->setObjectName(QStringLiteral("shiftCashCard"));
    m_digitalCard = new MetricCard(kDigitalSales, std::nullopt);
    m_digitalCard->setObjectName(QStringLiteral("shiftDigitalCard"));
    m_profitCard = new MetricCard(kShiftProfit, std::nullopt);
    m_profitCard->setObjectName(QStringLiteral("shiftProfitCard"));
    for (MetricCard* c : {m_revenueCard, m_cashCard, m_digitalCard, m_profitCard})
        m_cards->addCard(c);
    dv->addWidget(m_cards);

    // Reconciliation.
    auto* recon = new QFrame(details);
    recon->setObjectName(QStringLiteral("reconciliationCard"));
    KervoTheme::makeCard(recon);
    auto* rv = new QVBoxLayout(recon);
    rv->setContentsMargins(20, 18, 20, 18);
    rv->setSpacing(12);
    rv->addWidget(roleLabel(kReconciliation, QStringLiteral("sectionTitle"), recon));
    m_reconGrid = new QGridLayout;
    m_reconGrid->setHorizontalSpacing(24);
    m_reconGrid->setVerticalSpacing(12);
    // Builds a caption above a value and returns the value label; captionOut receives the caption
    // where the caller wants to keep it. The cells are only collected here, since applyWidth()
    // puts them into the grid. The order of the calls below fixes their positions: 0 starting
    // float, 1 expected, 2 actual, 3 difference.
    auto cell = [&](const QString& caption, const QString& name, QLabel** captionOut) {
        auto* w = new QWidget(recon);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* c = roleLabel(caption, QStringLiteral("valueCaption"), w);
        auto* value = roleLabel(QString(), QStringLiteral("plainValue"), w, name);
        v->addWidget(c);
        v->addWidget(value);
        if (captionOut)
            *captionOut = c;
        m_reconCells.append(w);
        return value;
    };
    m_startingValue = cell(kStartingFloat, QStringLiteral("startingFloatValue"), nullptr);
    m_expectedValue = cell(kExpectedCash, QStringLiteral("expectedCashValue"), nullptr);
    KervoTheme::setRole(m_expectedValue, QStringLiteral("accentValue"));
    m_actualValue = cell(kActualCash, QStringLiteral("actualCashValue"), &m_actualCaption);
    m_differenceValue = cell(kDiscrepancy, QStringLiteral("discrepancyValue"), &m_differenceCaption);
    rv->addLayout(m_reconGrid);
    auto* rule = new QFrame(recon);
    KervoTheme::setRole(rule, QStringLiteral("rule"));
    m_notesRule = rule;
    rv->addWidget(rule);
    m_notes = roleLabel(QString(), QStringLiteral("note"), recon, QStringLiteral("closingNotes"));
    m_notes->setWordWrap(true);
    rv->addWidget(m_notes);
    dv->addWidget(recon);

    // Transactions.
    auto* list = new QFrame(details);
    list->setObjectName(QStringLiteral("shiftTransactionsCard"));
    KervoTheme::makeCard(list);
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(8, 18, 8, 8);
    lv->setSpacing(4);
    m_transactionsTitle = roleLabel(QString(), QStringLiteral("sectionTitle"), list, QStringLiteral("shiftTransactionsTitle"));
    m_transactionsTitle->setContentsMargins(12, 0, 12, 0);
    auto* hint = roleLabel(kTapHint, QStringLiteral("subtitle"), list);
    hint->setContentsMargins(12, 0, 12, 6);
    m_transactionsEmpty = roleLabel(kNoTransactions, QStringLiteral("subtitle"), list, QStringLiteral("shiftTransactionsEmpty"));
    m_transactionsEmpty->setContentsMargins(12, 0, 12, 10);
    m_transactions = new TransactionListView(list);
    m_transactions->setObjectName(QStringLiteral("shiftTransactionList"));
    lv->addWidget(m_transactionsTitle);
    lv->addWidget(hint);
    lv->addWidget(m_transactionsEmpty);
    lv->addWidget(m_transactions);
    dv->addWidget(list);
    dv->addStretch(1);
    scroll->setWidget(details);
    detailColumn->addWidget(scroll, 1);
    h->addLayout(detailColumn, 1);
    m_pages->setContentPage(content);

    connect(m_shiftList, &QListView::clicked, this, [this](const QModelIndex& index) {
        selectShift(index.data(Qt::UserRole).toLongLong());
    });
    // activated comes from a user's choice and not from setCurrentIndex(), so updating the
    // drop-down in code cannot call back into selectShift(). Its rows are filled in the order of
    // m_shifts, hence the direct index.
    connect(m_combo, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < m_shifts.size())
            selectShift(m_shifts.at(i).id);
    });
    connect(m_printButton, &QPushButton::clicked, this, &ShiftSalesReportsView::printSelected);
    connect(m_exportButton, &QPushButton::clicked, this, &ShiftSalesReportsView::exportSelected);
    connect(m_transactions, &TransactionListView::saleTapped, this, &ShiftSalesReportsView::openSale);
}

// Only the days count: moving the start from 09:00 to 17:00 on the same date loads nothing again.
void ShiftSalesReportsView::setRange(const QDateTime& start, const QDateTime& end)
{
    if (m_everLoaded && start.date() == m_startDay && end.date() == m_endDay)
        return;
    m_startDay = start.date();
    m_endDay = end.date();
    // While a single shift is fixed, the new days are just remembered; showOnly() with no id then
    // loads that range.
    if (!m_only)
        reload();
}

void ShiftSalesReportsView::showOnly(std::optional<qint64> shiftId)
{
    // Set before reload(), which copies it for the query. There is no comparison with the former
    // id, so repeating the same one loads afresh.
    m_only = shiftId;
    reload();
}

void ShiftSalesReportsView::reload()
{
    // Set when a load starts, not when it succeeds, so setRange() with unchanged days does not
    // start a second one in the meantime.
    m_everLoaded = true;
    m_loading = true;
    m_pages->showLoading();
    // Numbers the loads so that a late answer can be recognised. After two quick calls the counter
    // stands at 2, and the result that carries 1 is dropped even if it arrives last.
    const quint64 generation = ++m_generation;
    // The query receives days, not moments: 3 to 5 May is passed as 3 May 00:00 and 5 May 00:00.
    const QDateTime start(m_startDay, QTime(0, 0)), end(m_endDay, QTime(0, 0));
    // The work step captures copies and touches no member, so a change of range during the query
    // cannot alter what it reads.
    const std::optional<qint64> only = m_only;
    QPointer<ShiftSalesReportsView> self(this);
    async::run(Lane::Database, this,
        [start, end, only] {
            // A single shift is wrapped in a list of one, which lets loaded() treat both modes
            // alike. Both branches must return the same type, as the lambda's return type is
            // deduced.
            if (only)
                return QList<ShiftReportData>{ShiftReportRepository().getShiftReport(*only)};
            return ShiftReportRepository().getShiftReportsList(start, end);
        },
        [self, generation](QList<ShiftReportData> shifts) {
            // The pointer is tested first because the view may have been destroyed during the
            // query, and QPointer is null from then on.
            if (self && generation == self->m_generation)
                self->loaded(std::move(shifts));
        },
        // A failed query leaves the progress indicator.
        [](const QString&) {});
}

void ShiftSalesReportsView::loaded(QList<ShiftReportData> shifts)
{
    // Has to be read before the list is replaced, because selectedShiftId() looks the id up in
    // m_shifts.
    const std::optional<qint64> previous = selectedShiftId();
    m_shifts = std::move(shifts);
    m_selected = -1;
    if (!m_shifts.isEmpty()) {
        // The first row is the fallback. With shift 5 chosen, a new list of 9, 7, 5 selects row 2;
        // if 5 is gone, row 0 stays, as it does on the first load, when there is no previous id
        // and the loop is skipped.
        m_selected = 0;
        for (int i = 0; previous && i < m_shifts.size(); ++i)
            if (m_shifts.at(i).id == *previous)
                m_selected = i;
    }
    m_loading = false;
    // The new row and list must both be in place before reset(), or the tiles could be repainted
    // with an outdated highlight.
    m_shiftModel->selected = m_selected;
    m_shiftModel->reset();
    fillChooser();
    m_countBadge->setText(countOf(m_shifts.size(), kShiftWord, kShiftsWord));
    m_pages->showContentOrEmpty(m_shifts.isEmpty());
    showSelected();
    // showSelected() returns early for an empty list, so the layout is brought up to date here
    // too.
    applyWidth(width());
    // Emitted last, so that a receiver already finds the new list, the selection and isLoading()
    // == false.
    Q_EMIT shiftsLoaded();
}

void ShiftSalesReportsView::fillChooser()
{
    // clear(), the first addItem() and setCurrentIndex() each can change the current row; blocking
    // keeps those intermediate steps from listeners. For an empty list the final index is -1.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (const ShiftReportData& s : m_shifts)
        m_combo->addItem(comboText(s));
    m_combo->setCurrentIndex(m_selected);
}

std::optional<qint64> ShiftSalesReportsView::selectedShiftId() const
{
    if (m_selected < 0 || m_selected >= m_shifts.size())
        return std::nullopt;
    return m_shifts.at(m_selected).id;
}

// Points into m_shifts, so it is valid only until the next load replaces the list; do not keep it
// across a return to the event loop.
const ShiftReportData* ShiftSalesReportsView::selectedShift() const
{
    return m_selected >= 0 && m_selected < m_shifts.size() ? &m_shifts.at(m_selected) : nullptr;
}

// An id that is not in the list changes nothing. Otherwise the row, the model's copy, the
// drop-down and the details are updated together, whichever chooser the choice came from.
void ShiftSalesReportsView::selectShift(qint64 shiftId)
{
    for (int i = 0; i < m_shifts.size(); ++i) {
        if (m_shifts.at(i).id != shiftId)
            continue;
        m_selected = i;
        m_shiftModel->selected = i;
        // Just the highlight has moved, so a repaint is enough; the rows themselves are unchanged
        // and need no model reset.
        m_shiftList->viewport()->update();
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(i);
        showSelected();
        return;
    }
}

// Copies the chosen record into the existing widgets. As these are reused for every shift,
// whatever depends on the status must be set in both branches, or a trace of the previous shift
// would remain.
void ShiftSalesReportsView::showSelected()
{
    const ShiftReportData* s = selectedShift();
    if (!s)
        return;
    const bool open = s->status == kStatusOpen;
    const bool closed = s->status == kStatusClosed;
    m_title->setText(kShiftPrefix + QString::number(s->id) + kOverviewSuffix);
    m_statusBadge->setText(open ? kActiveBadge : kClosedBadge);
    KervoTheme::setRole(m_statusBadge, open ? QStringLiteral("badgeOpen") : QStringLiteral("badgeClosed"));
    QString sub = kCashierPrefix + s->cashierName + kOpenedSep + formatReceiptDateTime(s->openedAt);
    // A shift without a closing time simply lacks this part of the line.
    if (s->closedAt)
        sub += kClosedSep + formatReceiptDateTime(*s->closedAt);
    m_subtitle->setText(sub);

    m_revenueCard->setValue(formatMoney(s->totalSales), QString::number(s->totalCount) + kCompletedSuffix);
    m_cashCard->setValue(formatMoney(s->cashSales), kCashSubtitle);
    m_digitalCard->setValue(formatMoney(s->digitalSales), kDigitalSubtitle);
    m_profitCard->setValue(formatMoney(s->grossProfit), kCogsPrefix + formatMoney(s->totalCost));

    m_startingValue->setText(formatMoney(s->startingCash));
    m_expectedValue->setText(formatMoney(s->expectedCash));
    if (closed) {
        m_actualCaption->setText(kActualCash);
        m_actualValue->setText(formatMoney(s->actualCash));
        // Needed although it is the role given at creation: showing an open shift before this one
        // has left the label with the positive role.
        KervoTheme::setRole(m_actualValue, QStringLiteral("plainValue"));
        m_differenceValue->setText(formatCashDifference(s->cashDifference));
        // The sign of the text decides the colour, so a shortage that rounds to zero is not red.
        const bool shortage = m_differenceValue->text().contains(QLatin1Char('-'));
        KervoTheme::setRole(m_differenceValue, shortage ? QStringLiteral("negativeValue") : QStringLiteral("positiveValue"));
    } else {
        // With no counted cash to show, the third cell is given over to the status, caption
        // included.
        m_actualCaption->setText(kShiftStatus);
        m_actualValue->setText(kCurrentlyOpen);
        KervoTheme::setRole(m_actualValue, QStringLiteral("positiveValue"));
    }
    // Position 3 is the difference cell, by the order of creation in buildUi(). Hiding it has to
    // precede the applyWidth() call at the end, which arranges only cells that are not hidden.
    m_reconCells.at(3)->setVisible(closed);
    const QString notes = s->notes.value_or(QString());
    // Notes made up of blanks count as none; the rule and the text disappear together so no stray
    // line is left.
    m_notesRule->setVisible(!notes.trimmed().isEmpty());
    m_notes->setVisible(!notes.trimmed().isEmpty());
    m_notes->setText(kNotesPrefix + notes);

    m_transactionsTitle->setText(kTransactionsPrefix + QString::number(s->transactions.size()) + QStringLiteral(")"));
    m_transactionsEmpty->setVisible(s->transactions.isEmpty());
    m_transactions->setVisible(!s->transactions.isEmpty());
    m_transactions->setRows(TransactionList(s->transactions));
    // Must stay last: amounts, hidden cells and the new rows all influence the number of columns
    // and the height of the list.
    applyWidth(width());
}

void ShiftSalesReportsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Sets everything that depends on the available width and can be called repeatedly with the same
// value. Limits other than kWide apply to the detail column, not to the whole view.
void ShiftSalesReportsView::applyWidth(int width)
{
    m_wide = width >= kWide;
    m_panel->setVisible(m_wide);
    m_combo->setVisible(!m_wide);
    // 340 is the 320 px panel plus the 20 px spacing beside it. At 840 px the details get 500,
    // while at 839 px the panel is gone and they get all 839, so widening the view by a pixel can
    // switch them to the narrow layout.
    const int detail = m_wide ? width - 340 : width;
    m_headerLayout->setDirection(detail < 760 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_transactions->setCompact(detail < 760);
    m_cards->setColumns(detail < 920 ? 2 : 4);
    QList<QWidget*> visible;
    for (QWidget* w : m_reconCells) {
        // Takes the cell out of the grid without deleting or hiding it, so it can be added again
        // at a new position.
        m_reconGrid->removeWidget(w);
        // isHidden() reports an explicit hide on the cell itself. isVisible() would be false for
        // every cell while the window is not yet shown, and the grid would stay empty.
        if (!w->isHidden())
            visible.append(w);
    }
    // One row when the figures fit side by side (large amounts need more room), else two.
    int needed = 60 + m_reconGrid->horizontalSpacing() * int(visible.size() - 1);
    for (QWidget* w : std::as_const(visible))
        needed += w->sizeHint().width();
    const int columns = detail < 600 || needed > detail ? 2 : qMax(1, int(visible.size()));
    for (int i = 0; i < visible.size(); ++i)
        m_reconGrid->addWidget(visible.at(i), i / columns, i % columns);
    // Leaves 60 px of the view's height free but never goes below 320: a height of 700 gives 640,
    // a height of 300 gives 320.
    const int maxHeight = qMax(320, height() - 60);
    m_transactions->setFixedHeight(m_transactions->preferredHeight(maxHeight));
}

void ShiftSalesReportsView::printSelected()
{
    const ShiftReportData* s = selectedShift();
    if (!s)
        return;
    // A failed print shows nothing here, as a cancelled one.
    try {
        ThermalPrinterService::printShiftReport(*s, {}, this, this);
    } catch (const std::exception&) {
    }
}

void ShiftSalesReportsView::exportSelected()
{
    const ShiftReportData* s = selectedShift();
    if (!s)
        return;
    auto* modal = new ShiftPdfReportViewerModal(*s, this);
    // open() returns at once, so the dialog has to outlive this method; it deletes itself on
    // closing, and the view as parent frees it if the view goes first.
    modal->setAttribute(Qt::WA_DeleteOnClose);
    modal->open();
}

void ShiftSalesReportsView::openSale(qint64 saleId)
{
    QPointer<ShiftSalesReportsView> self(this);
    // The answer may come after the view has gone, hence the guarded pointer. A reload follows
    // only a real change, and loaded() then returns to the same shift by its id.
    SaleManageDialog::openForSale(this, saleId, [self](bool changed) {
        if (self && changed)
            self->reload();
    });
}

} // namespace tavrin
