/*
 * Shows the sales report of a date range in two tabs, the period audit and the shift sales, or
 * just one shift when it is opened for that shift. Loading goes from reload(), which queries and
 * builds the chart data on the database lane, to showReport(), which fills the cards, partner
 * tiles, cashier split, chart and transaction list. m_start, m_end, m_onlyShift, m_loading and
 * m_report are shared by these steps, and refreshHeader() derives the header from them, so it has
 * to follow each change. Widths are handled apart from data: applyWidth() rearranges the same
 * widgets on every resize.
 */
#include "sales_report_screen.h"

#include "core/format.h"
#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/state_pages.h"
#include "core/widgets/segmented_switch.h"
#include "features/reports/repositories/report_repository.h"
#include "features/reports/screens/reports_hooks.h"
#include "features/reports/screens/shift_sales_reports_view.h"
#include "features/reports/widgets/cashier_sales_view.h"
#include "features/reports/widgets/date_range_picker.h"
#include "features/reports/widgets/metric_card.h"
#include "features/reports/widgets/pdf_report_viewer_modal.h"
#include "features/reports/widgets/sale_manage_dialog.h"
#include "features/reports/widgets/sales_chart_view.h"
#include "features/reports/widgets/sales_transaction_row.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace tavrin {

namespace {

const QString kDatePrefix = QStringLiteral("Date: ");
const QString kDateJoin = QStringLiteral(" to ");

// A white card with a bold title; the caller fills the returned layout.
QVBoxLayout* titledCard(QWidget* parent, const QString& title, const QString& objectName, QFrame** cardOut = nullptr)
{
    // Callers reach the card again through the returned layout's parentWidget(), since a layout
    // reports the widget it is installed on.
    auto* card = new QFrame(parent);
    card->setObjectName(objectName);
    KervoTheme::makeCard(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(12);
    auto* t = new QLabel(title, card);
    t->setObjectName(objectName + QStringLiteral("Title"));
    t->setWordWrap(true);
    KervoTheme::setRole(t, QStringLiteral("sectionTitle"));
    v->addWidget(t);
    if (cardOut)
        *cardOut = card;
    return v;
}

} // namespace

SalesReportScreen::SalesReportScreen(QWidget* parent) : SalesReportScreen(std::nullopt, parent) {}

// buildUi() has to come before applyWidth() and refreshHeader(), which use the widgets it creates
// without null checks.
SalesReportScreen::SalesReportScreen(std::optional<qint64> onlyShift, QWidget* parent)
    : QWidget(parent), m_onlyShift(onlyShift)
{
    setObjectName(QStringLiteral("salesReportScreen"));
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, QStringLiteral("page"));
    // The first view covers the last eight calendar days, today included.
    m_end = now();
    m_start = m_end.addDays(-7);
    buildUi();
    // Laid out narrow until the first resize says otherwise: a wide first layout (four cards
    // in a row) would ask a 900 window for more than it has and push it wider.
    applyWidth(0);
    // The tab is set by hand here because selectTab() refuses every change while m_onlyShift is
    // set.
    if (m_onlyShift) {
        // Nothing of the period is read: only the shift, in the shift tab.
        m_tab = 1;
        m_tabs->setCurrentIndex(1);
        m_shiftView->showOnly(m_onlyShift);
        refreshHeader();
        return;
    }
    refreshHeader();
    reload();
}

// Turns the single-shift screen into the full report, once the rights gate lets it. Does nothing
// if the full report is already open.
void SalesReportScreen::openWholeReport()
{
    if (!m_onlyShift)
        return;
    // The gate may answer later, after the screen is closed, so the callback holds a QPointer and
    // checks it before touching a member.
    QPointer<SalesReportScreen> self(this);
    ReportsHooks::requireRight(this, Right::Reports, [self] {
        if (!self)
            return;
        // Cleared first: selectTab() and setRange() return early while a shift is set, so in the
        // other order the screen would stay on the shift tab with its reduced header.
        self->m_onlyShift.reset();
        self->m_shiftView->showOnly(std::nullopt);
        self->selectTab(0);
        // The constructor skipped the period query in single-shift mode, so the audit tab has no
        // data until this first load.
        self->reload();
    });
}

SalesReportScreen::~SalesReportScreen() = default;

// Builds the widget tree once; later calls only change texts, visibility and layout directions.
// The signals are connected last because m_transactions exists only after buildAuditContent() has
// run.
void SalesReportScreen::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 0);
    root->setSpacing(16);

    auto* header = new QWidget(this);
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_heading = new QLabel(kAuditHeading, header);
    m_heading->setObjectName(QStringLiteral("reportHeading"));
    m_heading->setWordWrap(true);
    m_heading->setProperty("kervoRole", QStringLiteral("title"));
    m_dateText = new QLabel(header);
    m_dateText->setObjectName(QStringLiteral("reportDateText"));
    m_dateText->setProperty("kervoRole", QStringLiteral("subtitle"));
    titles->addWidget(m_heading);
    titles->addWidget(m_dateText);
    m_headerLayout->addLayout(titles, 1);

    m_controlsLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_controlsLayout->setSpacing(10);
    m_switch = new SegmentedSwitch({kOverallAudit, kShiftSales}, header);
    m_switch->setObjectName(QStringLiteral("reportTabSwitch"));
    m_controlsLayout->addWidget(m_switch);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_rangeButton = new QPushButton(kervoIcon(KervoIcon::Analytics, kervoColor(KervoColors::brandBlue), 18), kDateRange, header);
    m_rangeButton->setObjectName(QStringLiteral("dateRangeButton"));
    KervoTheme::makeOutlined(m_rangeButton);
    m_exportButton = new QPushButton(kervoIcon(KervoIcon::Print, kervoColor(KervoColors::onAccent), 18, true), kExportPdf, header);
    m_exportButton->setObjectName(QStringLiteral("exportPdfButton"));
    m_wholeButton = new QPushButton(kervoIcon(KervoIcon::ClockLock, kervoColor(KervoColors::brandBlue), 18), kFullReport, header);
    m_wholeButton->setObjectName(QStringLiteral("wholeReportButton"));
    KervoTheme::makeOutlined(m_wholeButton);
    buttons->addWidget(m_wholeButton);
    buttons->addWidget(m_rangeButton);
    buttons->addWidget(m_exportButton);
    buttons->addStretch(1);
    m_controlsLayout->addLayout(buttons);
    m_headerLayout->addLayout(m_controlsLayout);
    root->addWidget(header);

    m_tabs = new QStackedWidget(this);
    m_tabs->setObjectName(QStringLiteral("reportTabs"));
    m_auditPages = new StatePages(m_tabs, 40);
    m_auditPages->setObjectName(QStringLiteral("auditPages"));
    m_auditPages->spinner()->setObjectName(QStringLiteral("reportLoadingIndicator"));
    m_auditScroll = new QScrollArea(m_auditPages);
    m_auditScroll->setObjectName(QStringLiteral("auditScroll"));
    m_auditScroll->setWidgetResizable(true);
    m_auditScroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, content wider than the viewport would be cut off, which is why
    // cards, rows and partner tiles adapt to the width.
    m_auditScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget is created without a parent; setWidget() takes ownership of it.
    m_auditScroll->setWidget(buildAuditContent());
    m_auditPages->setContentPage(m_auditScroll);
    m_tabs->addWidget(m_auditPages);
    m_shiftView = new ShiftSalesReportsView(m_tabs);
    m_tabs->addWidget(m_shiftView);
    root->addWidget(m_tabs, 1);

    connect(m_switch, &SegmentedSwitch::currentChanged, this, &SalesReportScreen::selectTab);
    connect(m_rangeButton, &QPushButton::clicked, this, &SalesReportScreen::openDateRangePicker);
    connect(m_exportButton, &QPushButton::clicked, this, &SalesReportScreen::exportPdf);
    connect(m_wholeButton, &QPushButton::clicked, this, &SalesReportScreen::openWholeReport);
    connect(m_transactions, &TransactionListView::saleTapped, this, &SalesReportScreen::openSale);
}

// Stacks the audit tab's cards from top to bottom and stores the widgets that showReport() fills.
// The ones created without a parent get theirs when a layout of a card takes them in.
QWidget* SalesReportScreen::buildAuditContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("auditContent"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 24);
    v->setSpacing(16);

    m_cards = new MetricCardRow(content);
    m_netCard = new MetricCard(kNetSales, KervoIcon::Payment);
    m_netCard->setObjectName(QStringLiteral("netSalesCard"));
    m_costCard = new MetricCard(kTotalCost, KervoIcon::Inventory);
    m_costCard->setObjectName(QStringLiteral("totalCostCard"));
    m_profitCard = new MetricCard(kGrossProfit, KervoIcon::Analytics);
    m_profitCard->setObjectName(QStringLiteral("grossProfitCard"));
    m_shareCard = new MetricCard(kPartnerShare, KervoIcon::PieChart);
    m_shareCard->setObjectName(QStringLiteral("partnerShareCard"));
    for (MetricCard* c : {m_netCard, m_costCard, m_profitCard, m_shareCard})
        m_cards->addCard(c);
    v->addWidget(m_cards);

    QVBoxLayout* partners = titledCard(content, kPartnerCardTitle, QStringLiteral("partnerSharesCard"));
    m_partnerTiles = new QWidget;
    m_partnerGrid = new QGridLayout(m_partnerTiles);
    m_partnerGrid->setContentsMargins(0, 0, 0, 0);
    m_partnerGrid->setSpacing(10);
    m_partnerEmpty = new QLabel(kNoAllocations);
    m_partnerEmpty->setObjectName(QStringLiteral("partnerSharesEmpty"));
    m_partnerEmpty->setProperty("kervoRole", QStringLiteral("subtitle"));
    partners->addWidget(m_partnerTiles);
    partners->addWidget(m_partnerEmpty);
    v->addWidget(partners->parentWidget());

    // Only while staff and PINs are on (the report then carries the split).
    QVBoxLayout* cashiers = titledCard(content, CashierSales::kTitle, QStringLiteral("cashierSalesCard"));
    m_cashierSales = new CashierSalesView;
    cashiers->addWidget(m_cashierSales);
    m_cashierCard = cashiers->parentWidget();
    m_cashierCard->hide();
    v->addWidget(m_cashierCard);

    QVBoxLayout* chart = titledCard(content, kChartTitle, QStringLiteral("salesChartCard"));
    m_chart = new SalesChartView;
    chart->addWidget(m_chart);
    v->addWidget(chart->parentWidget());

    QVBoxLayout* list = titledCard(content, kTransactionsTitle, QStringLiteral("transactionsCard"));
    // Side margins shrink from 20 to 8 so that the rows reach nearer the card's edge. The title,
    // the empty note and the title row add 12 back, and 8 + 12 = 20 lines them up with the other
    // cards.
    list->setContentsMargins(8, 18, 8, 8);
    // The transactions go to a spreadsheet from their own card: the header has no room left.
    QWidget* listTitle = list->itemAt(0)->widget();
    listTitle->setContentsMargins(12, 0, 12, 0);
    // titledCard() put the title in as the first item. removeWidget() only takes it out of the
    // layout and the label stays alive, so it can move into a row with the spreadsheet button.
    list->removeWidget(listTitle);
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 12, 0);
    titleRow->addWidget(listTitle, 1);
    // The hook is looked up only while the screen is being built, so it must be installed before
    // then for the button to appear.
    if (ReportsHooks::spreadsheetButton) {
        // The range is read when the button asks for it, not when it is built, so a period picked
        // later is the one handed over.
        QWidget* spreadsheet = ReportsHooks::spreadsheetButton(
            [this] { return std::pair{m_start.date(), m_end.date()}; }, list->parentWidget());
        spreadsheet->setObjectName(QStringLiteral("spreadsheetButton"));
        titleRow->addWidget(spreadsheet, 0, Qt::AlignVCenter);
    }
    list->insertLayout(0, titleRow);
    m_transactionsEmpty = new QLabel(kNoTransactions);
    m_transactionsEmpty->setObjectName(QStringLiteral("transactionsEmpty"));
    m_transactionsEmpty->setProperty("kervoRole", QStringLiteral("subtitle"));
    m_transactionsEmpty->setContentsMargins(12, 0, 12, 10);
    m_transactions = new TransactionListView;
    list->addWidget(m_transactionsEmpty);
    list->addWidget(m_transactions);
    v->addWidget(list->parentWidget());
    v->addStretch(1);
    return content;
}

// Sets the header from the current state and changes nothing else, so it can be called at any
// point after buildUi().
void SalesReportScreen::refreshHeader()
{
    const bool own = m_onlyShift.has_value();
    m_switch->setVisible(!own);
    m_rangeButton->setVisible(!own);
    m_wholeButton->setVisible(own);
    // A single shift has no period, so this branch returns before the date text and hides the
    // export, which needs a period report.
    if (own) {
        m_heading->setText(kOwnShiftHeading);
        m_dateText->setText(kOwnShiftNote);
        m_exportButton->setVisible(false);
        return;
    }
    m_heading->setText(m_tab == 0 ? kAuditHeading : kShiftHeading);
    m_dateText->setText(kDatePrefix + formatReportDate(m_start.date()) + kDateJoin + formatReportDate(m_end.date()));
    m_exportButton->setVisible(m_tab == 0);
    // During a reload m_report still holds the previous result, so having a report is not enough:
    // a running load must disable the button too.
    m_exportButton->setEnabled(m_report.has_value() && !m_loading);
}

// Ignores indexes other than 0 and 1, and any switch while the screen is limited to one shift.
void SalesReportScreen::selectTab(int index)
{
    if (index < 0 || index > 1 || m_onlyShift)
        return;
    m_tab = index;
    m_switch->setCurrentIndex(index);
    m_tabs->setCurrentIndex(index);
    // The shift view gets the range on entering its tab. Changes made while the audit tab is open
    // reach it here, as setRange() forwards them only when the shift tab is showing.
    if (index == 1)
        m_shiftView->setRange(m_start, m_end);
    refreshHeader();
}

// Both ends are stored as midnight, yet the last day counts in full, because the repository takes
// whole calendar days: an end of 5 March 00:00 still includes the sales of that evening.
void SalesReportScreen::setRange(const QDate& start, const QDate& end)
{
    if (m_onlyShift)
        return;
    m_start = QDateTime(start, QTime(0, 0));
    m_end = QDateTime(end, QTime(0, 0));
    refreshHeader();
    reload();
    if (m_tab == 1)
        m_shiftView->setRange(m_start, m_end);
}

// Starts a load without waiting for it. It may be called again while one is running; only the
// newest load may change the screen.
void SalesReportScreen::reload()
{
    m_loading = true;
    m_auditPages->showLoading();
    refreshHeader();
    // Each load keeps the number it was started with. If load 5 finishes after load 6 has begun, 5
    // no longer equals m_generation and its result is dropped, leaving the spinner up until 6
    // arrives.
    const quint64 generation = ++m_generation;
    // Copied so that the worker does not read members the interface may change meanwhile.
    const QDateTime start = m_start, end = m_end;
    struct Loaded {
        OverallReportData report;
        SalesChartData chart;
    };
    QPointer<SalesReportScreen> self(this);
    async::run(Lane::Database, this,
        [start, end] {
            ReportRepository reports;
            Loaded loaded{reports.getOverallSalesReport(start, end), {}};
            // Built in the worker as well, so going through a long list of transactions does not
            // hold up the interface.
            loaded.chart = buildSalesChartData(loaded.report.allTransactions, start.date(), end.date());
            return loaded;
        },
        [self, generation](Loaded loaded) {
            if (!self || generation != self->m_generation)
                return;
            self->showReport(std::move(loaded.report), loaded.chart);
        },
        // The error in place of the report; a new range starts a fresh load.
        [self, generation](const QString& error) {
            if (!self || generation != self->m_generation)
                return;
            self->m_loading = false;
            self->m_auditPages->showError(kLoadFailed + error);
            self->refreshHeader();
        });
}

// Takes a finished load and replaces everything the previous one displayed. The report is read up
// to the end and moved into m_report only after its last use.
void SalesReportScreen::showReport(OverallReportData report, const SalesChartData& chart)
{
    m_netCard->setValue(formatMoney(report.netSales), QString::number(report.totalCount) + kTransactionsSuffix);
    m_costCard->setValue(formatMoney(report.totalCost), kCostSubtitle);
    m_profitCard->setValue(formatMoney(report.grossProfit), kProfitSubtitle);
    m_shareCard->setValue(formatMoney(report.totalPartnerShare), kShareSubtitle);

    // Deleting a layout item does not delete its widget, so the old tile is deleted explicitly,
    // and its labels go with it as children.
    while (QLayoutItem* item = m_partnerGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < report.partnerShares.size(); ++i) {
        const PartnerShare& share = report.partnerShares.at(i);
        auto* tile = new QFrame(m_partnerTiles);
        tile->setObjectName(QStringLiteral("partnerShareTile"));
        KervoTheme::setRole(tile, QStringLiteral("strip"));
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(14, 10, 14, 10);
        auto* name = new QLabel(share.value(QStringLiteral("partner_name")).toString(), tile);
        name->setObjectName(QStringLiteral("partnerName"));
        // Without this, QLabel guesses the format, and a name that looks like markup would be
        // rendered instead of shown as typed.
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        name->setMinimumWidth(60);
        auto* amount = new QLabel(formatMoney(share.value(QStringLiteral("total_share")).toDouble()), tile);
        amount->setObjectName(QStringLiteral("partnerShareAmount"));
        KervoTheme::setRole(amount, QStringLiteral("accentValue"));
        h->addWidget(name, 1);
        h->addWidget(amount, 0, Qt::AlignRight);
        // Placed in a single row for now; flowPartnerTiles() below gives the tiles their real
        // cells.
        m_partnerGrid->addWidget(tile, 0, i);
    }
    // Zero never equals a computed column count, which is at least 1, so the new tiles are flowed
    // even if the width has not changed.
    m_partnerColumns = 0;
    flowPartnerTiles();
    m_partnerTiles->setVisible(!report.partnerShares.isEmpty());
    m_partnerEmpty->setVisible(report.partnerShares.isEmpty());

    m_cashierSales->setRows(report.byCashier);
    m_cashierCard->setVisible(!report.byCashier.isEmpty());

    m_chart->setData(chart);
    m_transactionsEmpty->setVisible(report.allTransactions.isEmpty());
    m_transactions->setVisible(!report.allTransactions.isEmpty());
    m_transactions->setRows(report.allTransactions);

    m_report = std::move(report);
    // Must be cleared before refreshHeader(), which would otherwise leave the export disabled.
    m_loading = false;
    m_auditPages->showContent();
    refreshHeader();
    fitTransactionList();
    // Sent last, so a listener finds the new report stored and the widgets filled. A failed or
    // outdated load does not send it.
    Q_EMIT reportLoaded();
}

// With a viewport 900 high the limit is 900 - 70 = 830; at 300 it would be 230, so the floor of
// 320 applies. Runs after each load and each resize, as both rows and viewport can change the
// result.
void SalesReportScreen::fitTransactionList()
{
    // A long list scrolls inside its card, at most one screen high, so a year of sales stays
    // one painted viewport instead of a page millions of pixels tall.
    const int maxHeight = qMax(320, m_auditScroll->viewport()->height() - 70);
    m_transactions->setFixedHeight(m_transactions->preferredHeight(maxHeight));
}

// The 88 is the page margins of 24 on both sides plus the card margins of 20 on both sides. A
// width of 900 gives 812 / 260, so 3 columns; a very small width still gives 1.
void SalesReportScreen::flowPartnerTiles()
{
    // As many tiles a row as fit 260 pixels each; flowed again when the width changes, so a
    // report loaded wide and then narrowed never runs off the right edge.
    const int columns = qMax(1, (width() - 88) / 260);
    if (columns == m_partnerColumns)
        return;
    m_partnerColumns = columns;
    QList<QWidget*> tiles;
    // Only the layout items are deleted here; the tiles themselves are kept and put back in the
    // same order.
    while (QLayoutItem* item = m_partnerGrid->takeAt(0)) {
        if (item->widget())
            tiles << item->widget();
        delete item;
    }
    // A grid layout does not forget columns once used. Going from 4 columns to 2, the empty third
    // and fourth would keep their stretch and take up half the width.
    for (int c = 0; c < m_partnerGrid->columnCount(); ++c)
        m_partnerGrid->setColumnStretch(c, 0);
    // Fills row by row: with 3 columns the fifth tile, i = 4, lands in row 1, column 1.
    for (int i = 0; i < tiles.size(); ++i)
        m_partnerGrid->addWidget(tiles.at(i), i / columns, i % columns);
    // Equal stretch for all columns, filled or not, so a lone partner's tile takes one column
    // rather than the whole row.
    for (int c = 0; c < columns; ++c)
        m_partnerGrid->setColumnStretch(c, 1);
}

void SalesReportScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Switches between the wide and narrow arrangement. The header is judged by the full width, the
// cards and rows by the body, which is 48 less for the page margins. flowPartnerTiles() reads
// width() itself, already the new value during a resize event.
void SalesReportScreen::applyWidth(int width)
{
    const bool wide = width >= kWideHeader;
    m_headerLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_controlsLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_switch->setStretched(!wide);
    const int body = width - 48;
    m_cards->setColumns(body >= kFourCards ? 4 : 2);
    m_transactions->setCompact(body < kWideRows);
    flowPartnerTiles();
    fitTransactionList();
}

// Offers the current range as the starting choice. The QPointer covers the screen being closed
// before a range is picked.
void SalesReportScreen::openDateRangePicker()
{
    QPointer<SalesReportScreen> self(this);
    DateRangePickerDialog::pick(this, firstSelectableDay(), lastSelectableDay(), m_start.date(), m_end.date(),
                                [self](QDate start, QDate end) {
                                    if (self)
                                        self->setRange(start, end);
                                });
}

void SalesReportScreen::exportPdf()
{
    // Repeats the condition that enables the button, so a call from elsewhere cannot dereference
    // an empty m_report.
    if (!m_report || m_loading)
        return;
    auto* modal = new PdfReportViewerModal(*m_report, this);
    // open() returns at once, so the dialog has to outlive this function and frees itself when
    // closed.
    modal->setAttribute(Qt::WA_DeleteOnClose);
    modal->open();
}

// A changed sale can alter totals, partner shares and chart alike, so the whole period is loaded
// again instead of patching one row. Closing the dialog without a change costs no query.
void SalesReportScreen::openSale(qint64 saleId)
{
    QPointer<SalesReportScreen> self(this);
    SaleManageDialog::openForSale(this, saleId, [self](bool changed) {
        if (self && changed)
            self->reload();
    });
}

} // namespace tavrin
