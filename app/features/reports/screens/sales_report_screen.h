/*
 * Declares the widget that shows sales figures for a span of days, switches by tab index between
 * the period audit and an embedded shift view, and can be narrowed to a single shift. The span,
 * the tab index, the loading flag, the optional shift id and the loaded report are members of the
 * screen, and the getters read them directly. New days come in through setRange() and a change of
 * tab through selectTab(). The narrowed mode has no flag of its own: it lasts as long as the
 * optional shift id holds a value.
 */
#pragma once

#include "features/reports/models/report_data.h"
#include "features/reports/services/sales_chart_data.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

// The members below hold these classes by pointer, so forward declarations are enough here; a
// source file that creates or calls one needs its full header.
class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tavrin {

class CashierSalesView;
class MetricCard;
class MetricCardRow;
class SalesChartView;
class SegmentedSwitch;
class StatePages;
class ShiftSalesReportsView;
class TransactionListView;

// The reports section: the period audit of a range of calendar days (cards, partner shares, a
// chart and every sale) or the shift reports of the same range, and the audit's PDF export.
class SalesReportScreen : public QWidget {
    Q_OBJECT
public:
    // Being static inline, each text is one object shared by every source that includes this
    // header, and needs no separate definition.
    static inline const QString kAuditHeading = QStringLiteral("Financial & Sales Audit Reports");
    static inline const QString kLoadFailed = QStringLiteral("Could not load the report: ");
    static inline const QString kShiftHeading = QStringLiteral("Individual Shift Sales Reports");
    static inline const QString kOverallAudit = QStringLiteral("Overall Audit");
    static inline const QString kShiftSales = QStringLiteral("Shift Sales");
    static inline const QString kDateRange = QStringLiteral("Date Range");
    static inline const QString kExportPdf = QStringLiteral("Export PDF");
    static inline const QString kNetSales = QStringLiteral("Net Sales Revenue");
    static inline const QString kTotalCost = QStringLiteral("Total Capital Cost (COGS)");
    static inline const QString kGrossProfit = QStringLiteral("Gross Profit");
    static inline const QString kPartnerShare = QStringLiteral("Distributed to Partners");
    static inline const QString kTransactionsSuffix = QStringLiteral(" transactions");
    static inline const QString kCostSubtitle = QStringLiteral("Cost of goods sold");
    static inline const QString kProfitSubtitle = QStringLiteral("Sales minus cost");
    static inline const QString kShareSubtitle = QStringLiteral("Total profit allocation");
    static inline const QString kPartnerCardTitle = QStringLiteral("Partner Profit Sharing Computations");
    static inline const QString kNoAllocations = QStringLiteral("No profit allocations recorded for this date range.");
    static inline const QString kTransactionsTitle = QStringLiteral("Sales Transactions (tap a row to view / edit / void)");
    static inline const QString kNoTransactions = QStringLiteral("No transactions found in this date range.");
    static inline const QString kChartTitle = QStringLiteral("Net Sales & Gross Profit");
    static constexpr int kWideHeader = 900;
    static constexpr int kFourCards = 960;
    static constexpr int kWideRows = 720;
    // The days the range picker offers.
    static QDate firstSelectableDay() { return QDate(2020, 1, 1); }
    // The bound is the first day of 2035, not the last, so 2 January 2035 already lies beyond it.
    static QDate lastSelectableDay() { return QDate(2035, 1, 1); }

    static inline const QString kOwnShiftHeading = QStringLiteral("Your Shift's Sales");
    static inline const QString kOwnShiftNote =
        QStringLiteral("Only this shift's sales. The whole report needs a manager's or the owner's PIN.");
    static inline const QString kFullReport = QStringLiteral("Whole Report");

    // Overload choice matters here: nullptr or a literal 0 converts to the parent pointer and
    // lands in this constructor, while a shift id held in a qint64 selects the one below.
    explicit SalesReportScreen(QWidget* parent = nullptr);
    // Only the sales of `onlyShift`, for someone at the till who may not see the rest; the whole
    // report opens from there with a right holder's PIN.
    explicit SalesReportScreen(std::optional<qint64> onlyShift, QWidget* parent = nullptr);
    ~SalesReportScreen() override;

    QDateTime startDate() const { return m_start; }
    QDateTime endDate() const { return m_end; }
    // A picked range: replaces start and end and reloads the period report.
    void setRange(const QDate& start, const QDate& end);
    void selectTab(int index);
    int currentTab() const { return m_tab; }
    bool isLoading() const { return m_loading; }
    // Tests whether an id is present, not its value, so an id of 0 would still count as
    // restricted.
    bool isOwnShiftOnly() const { return m_onlyShift.has_value(); }
    // From only the shift to the whole report (after the PIN).
    void openWholeReport();
    // A reference to the screen's own member: copy whatever has to outlive the next report. It is
    // empty until a first report has been stored, so test it before reading.
    const std::optional<OverallReportData>& report() const { return m_report; }
    ShiftSalesReportsView* shiftView() const { return m_shiftView; }

    void reload();
    void openDateRangePicker();
    void exportPdf();
    void openSale(qint64 saleId);

Q_SIGNALS:
    void reportLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    QWidget* buildAuditContent();
    void applyWidth(int width);
    void flowPartnerTiles();
    // The report comes by value so that a caller can move a large one in; the chart data is only
    // read through a reference.
    void showReport(OverallReportData report, const SalesChartData& chart);
    void refreshHeader();
    void fitTransactionList();

    // Kept as date-times although setRange() takes plain days, so the time of day is settled
    // inside the screen. Until assigned, both are invalid QDateTime values.
    QDateTime m_start;
    QDateTime m_end;
    int m_tab = 0;
    // Starts true, so isLoading() answers true from construction on, even before a first reload()
    // call.
    bool m_loading = true;
    quint64 m_generation = 0;
    std::optional<OverallReportData> m_report;
    // Empty means no restriction; isOwnShiftOnly() is derived from this alone.
    std::optional<qint64> m_onlyShift;

    // The null defaults make shiftView() return nullptr, not an indeterminate pointer, for as long
    // as the widgets have not been created.
    QBoxLayout* m_headerLayout = nullptr;
    QBoxLayout* m_controlsLayout = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_dateText = nullptr;
    SegmentedSwitch* m_switch = nullptr;
    QPushButton* m_rangeButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_wholeButton = nullptr;
    QStackedWidget* m_tabs = nullptr;
    StatePages* m_auditPages = nullptr;
    QScrollArea* m_auditScroll = nullptr;
    MetricCardRow* m_cards = nullptr;
    MetricCard* m_netCard = nullptr;
    MetricCard* m_costCard = nullptr;
    MetricCard* m_profitCard = nullptr;
    MetricCard* m_shareCard = nullptr;
    QWidget* m_cashierCard = nullptr;
    CashierSalesView* m_cashierSales = nullptr;
    QWidget* m_partnerTiles = nullptr;
    QGridLayout* m_partnerGrid = nullptr;
    int m_partnerColumns = 0; // columns the tiles are flowed in (0: not yet)
    QLabel* m_partnerEmpty = nullptr;
    SalesChartView* m_chart = nullptr;
    TransactionListView* m_transactions = nullptr;
    QLabel* m_transactionsEmpty = nullptr;
    ShiftSalesReportsView* m_shiftView = nullptr;
};

} // namespace tavrin
