#pragma once

#include "core/widgets/kervo_dialog.h"
#include "features/shifts/models/shift_report.h"
#include "features/shifts/models/shift.h"

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace tavrin {

class BusyButton;
class ErrorBox;

// Counts the drawer at the end of a shift: shows the expected cash (re-read from the store),
// closes the shift with the counted cash, shows the difference and offers the slip.
class CloseShiftDialog : public KervoDialog {
    Q_OBJECT
public:
    CloseShiftDialog(const Shift& shift, std::function<void()> onShiftClosed,
                     QWidget* parent = nullptr);
    ~CloseShiftDialog() override;

    bool isLoading() const { return m_loading; }
    bool isClosing() const { return m_closing; }
    bool isSummaryShown() const { return m_summary.has_value(); }
    QString errorMessage() const { return m_error; }
    // The shift as re-read on opening (the given one until then).
    const Shift& freshShift() const { return m_fresh; }
    const std::optional<ShiftReportData>& summary() const { return m_summary; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void loaded();
    void confirm();
    void setError(const QString& message);
    void setClosing(bool on);
    void showPage(int page);
    void showSummary(const ShiftReportData& report);
    void finish();
    void printSlip();

    Shift m_given;
    Shift m_fresh;
    std::function<void()> m_onShiftClosed;
    bool m_loading = true;
    bool m_closing = false;
    bool m_printing = false;
    QString m_error;
    std::optional<ShiftReportData> m_summary;
    bool m_slipAvailable = true;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_startingValue = nullptr;
    QLabel* m_expectedValue = nullptr;
    QLineEdit* m_actualInput = nullptr;
    QLineEdit* m_notesInput = nullptr;
    QPushButton* m_cancelButton = nullptr;
    BusyButton* m_confirmButton = nullptr;
    QLabel* m_summaryExpected = nullptr;
    QLabel* m_summaryActual = nullptr;
    QLabel* m_summaryDifference = nullptr;
    ErrorBox* m_summaryError = nullptr;
    QPushButton* m_skipButton = nullptr;
    QPushButton* m_printButton = nullptr;
};

} // namespace tavrin
