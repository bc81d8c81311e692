/*
 * Declares the widget that lists shifts and shows one of them in full. What it lists is decided
 * either by two calendar days or by one fixed shift id, and the fixed id takes precedence while it
 * is set. The records are held here, and the choice is a row number into them, so the selection
 * getters search nothing and query nothing. Loading is asynchronous: after reload() the getters go
 * on returning the former records until shiftsLoaded() is emitted.
 */
#pragma once

#include "features/reports/models/report_data.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class StatePages;

class MetricCard;
class MetricCardRow;
// Defined in the source file only, so code that includes this header can do no more with it than
// hold a pointer.
class ShiftListModel;
class TransactionListView;

// The shifts opened in a range of days: a chooser (a panel when wide, a drop-down when narrow)
// and the chosen shift in full, with its slip and A4 report. The chosen shift stays chosen
// across reloads while it is still listed.
class ShiftSalesReportsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoShifts = QStringLiteral("No shifts found for the selected date range.");
    static inline const QString kPanelTitle = QStringLiteral("Cashier Shifts");
    static inline const QString kShiftWord = QStringLiteral("shift");
    static inline const QString kShiftsWord = QStringLiteral("shifts");
    static inline const QString kShiftPrefix = QStringLiteral("Shift #");
    static inline const QString kOverviewSuffix = QStringLiteral(" Overview");
    // Used in the header of the details, while the tiles use the shorter kOpenBadge; kClosedBadge
    // serves both places.
    static inline const QString kActiveBadge = QStringLiteral("ACTIVE / OPEN");
    static inline const QString kClosedBadge = QStringLiteral("CLOSED");
    static inline const QString kOpenBadge = QStringLiteral("OPEN");
    static inline const QString kCashierPrefix = QStringLiteral("Cashier: ");
    static inline const QString kOpenedPrefix = QStringLiteral("Opened: ");
    static inline const QString kOpenedSep = QStringLiteral(" • Opened: ");
    static inline const QString kClosedSep = QStringLiteral(" • Closed: ");
    static inline const QString kPrint = QStringLiteral("Print 58mm");
    static inline const QString kExport = QStringLiteral("Export Shift PDF");
    static inline const QString kTotalRevenue = QStringLiteral("Total Shift Revenue");
    static inline const QString kCompletedSuffix = QStringLiteral(" completed sales");
    static inline const QString kCashSales = QStringLiteral("Cash Sales");
    static inline const QString kCashSubtitle = QStringLiteral("Collected in cash");
    static inline const QString kDigitalSales = QStringLiteral("Digital / QR Sales");
    static inline const QString kDigitalSubtitle = QStringLiteral("GCash / Maya");
    static inline const QString kShiftProfit = QStringLiteral("Shift Gross Profit");
    static inline const QString kCogsPrefix = QStringLiteral("COGS: ");
    static inline const QString kReconciliation = QStringLiteral("Cash Drawer Reconciliation");
    static inline const QString kStartingFloat = QStringLiteral("Starting Float");
    static inline const QString kExpectedCash = QStringLiteral("Expected Cash in Drawer");
    static inline const QString kActualCash = QStringLiteral("Actual Cash Counted");
    static inline const QString kDiscrepancy = QStringLiteral("Discrepancy (Over / Short)");
    static inline const QString kShiftStatus = QStringLiteral("Shift Status");
    static inline const QString kCurrentlyOpen = QStringLiteral("Currently Open / Active");
    static inline const QString kNotesPrefix = QStringLiteral("Closing Notes: ");
    // Ends in an open bracket on purpose: showSelected() adds the number and the closing one, as
    // in "Shift Sales Transactions (14)".
    static inline const QString kTransactionsPrefix = QStringLiteral("Shift Sales Transactions (");
    static inline const QString kTapHint = QStringLiteral("Tap a row to view / edit / void");
    static inline const QString kNoTransactions = QStringLiteral("No transactions recorded in this shift yet.");
    // The limit itself counts as wide: 840 shows the panel, 839 the drop-down.
    static constexpr int kWide = 840;
    // applyWidth() subtracts this plus the 20 px column spacing as the literal 340, so a new width
    // has to be changed there as well.
    static constexpr int kPanelWidth = 320;

    explicit ShiftSalesReportsView(QWidget* parent = nullptr);
    ~ShiftSalesReportsView() override;

    // Reloads when the calendar days differ from the current ones (or nothing was loaded yet).
    void setRange(const QDateTime& start, const QDateTime& end);
    // Only this shift, whatever the range (someone who may see no other shift's sales); none
    // goes back to the range.
    void showOnly(std::optional<qint64> shiftId);
    std::optional<qint64> onlyShift() const { return m_only; }
    void reload();
    // Returns to false only when a result is accepted; a failed query leaves it true, in line with
    // the progress indicator that stays on screen.
    bool isLoading() const { return m_loading; }
    // A reference to the live list, whose content is exchanged when a load completes; copy it to
    // keep the present state.
    const QList<ShiftReportData>& shifts() const { return m_shifts; }
    std::optional<qint64> selectedShiftId() const;
    const ShiftReportData* selectedShift() const;
    void selectShift(qint64 shiftId);
    bool isWide() const { return m_wide; }

    void printSelected();
    void exportSelected();
    void openSale(qint64 saleId);

Q_SIGNALS:
    // Sent once for each accepted result, an empty one included. A superseded or failed load does
    // not send it, nor does a mere change of the chosen shift.
    void shiftsLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void loaded(QList<ShiftReportData> shifts);
    void showSelected();
    void applyWidth(int width);
    void fillChooser();

    // Days without a time, since setRange() compares dates alone. Both are invalid until its first
    // call.
    QDate m_startDay, m_endDay;
    std::optional<qint64> m_only;
    bool m_loading = false;
    // Lets the first setRange() call load whatever its days are; an empty m_shifts could not serve
    // as the sign, because a range without shifts is a normal result.
    bool m_everLoaded = false;
    quint64 m_generation = 0;
    // The list model keeps the address of this member, so replace its content and follow with a
    // model reset; do not move the list to another object.
    QList<ShiftReportData> m_shifts;
    // Row in m_shifts, or -1 when that is empty. The model's copy and the drop-down's current row
    // mirror it, so the three must change together.
    int m_selected = -1;
    bool m_wide = true;

    StatePages* m_pages = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_countBadge = nullptr;
    QListView* m_shiftList = nullptr;
    ShiftListModel* m_shiftModel = nullptr;
    QComboBox* m_combo = nullptr;
    QBoxLayout* m_headerLayout = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_statusBadge = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    MetricCardRow* m_cards = nullptr;
    MetricCard* m_revenueCard = nullptr;
    MetricCard* m_cashCard = nullptr;
    MetricCard* m_digitalCard = nullptr;
    MetricCard* m_profitCard = nullptr;
    QGridLayout* m_reconGrid = nullptr;
    // Filled once and never reordered, because showSelected() addresses the last cell by its
    // position. The cells remain children of the card even while they are out of the grid.
    QList<QWidget*> m_reconCells;
    QLabel* m_startingValue = nullptr;
    QLabel* m_expectedValue = nullptr;
    // Kept as a member because its text changes with the status: the counted cash for a closed
    // shift, the shift status otherwise.
    QLabel* m_actualCaption = nullptr;
    QLabel* m_actualValue = nullptr;
    QLabel* m_differenceCaption = nullptr;
    QLabel* m_differenceValue = nullptr;
    QWidget* m_notesRule = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_transactionsTitle = nullptr;
    QLabel* m_transactionsEmpty = nullptr;
    TransactionListView* m_transactions = nullptr;
};

} // namespace tavrin
