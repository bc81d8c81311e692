/*
 * Gives the application one widget to wait on until a shift is open and, where staff sign-in is
 * on, someone has signed in. Construct it, connect shiftOpened and then show it, because the check
 * for an open shift starts with the first show event. What that check finds is kept in m_staffOn
 * and m_openShift, which steer the later submit.
 */
#pragma once

#include "core/texts.h"
#include "features/shifts/models/shift.h"
#include "features/staff/models/staff_member.h"

#include <optional>

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavrin {

class ErrorBox;
class StatePages;

// Stands between the splash and the register: goes straight on with the open shift, or asks
// for a cashier name, a starting cash float and notes and opens a shift first. Either way it
// signals shiftOpened and the shell shows the working frame.
class ShiftGateScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Cashier Shift Gate");
    static inline const QString kSubtitle = QStringLiteral("A shift must be started to transact sales");
    static inline const QString kCashierNameLabel = QStringLiteral("Cashier Name");
    static inline const QString kCashierNameHint = QStringLiteral("e.g. Juan Dela Cruz");
    static inline const QString kStartingCashLabel = QStringLiteral("Starting Cash Float (PHP)");
    static inline const QString kStartingCashHint = QStringLiteral("0.00");
    static inline const QString kNotesLabel = QStringLiteral("Shift Notes (Optional)");
    static inline const QString kNotesHint = QStringLiteral("e.g. Morning Shift - Register #1");
    // Holds a single "&"; the code that puts it on the button doubles it, so the constant can be
    // compared or shown elsewhere as it reads.
    static inline const QString kOpenButton = QStringLiteral("OPEN SHIFT & ENTER POS");
    static inline const QString kFooter = CommonTexts::kFullName;
    static inline const QString kNameRequired = QStringLiteral("Please enter Cashier Name");
    static inline const QString kInvalidStartingCash =
        QStringLiteral("Please enter a valid Starting Cash float (e.g. 1000.00)");
    // This prefix and the next end in a colon and a space because the reason is appended to them.
    static inline const QString kCheckFailed = QStringLiteral("Could not read the shift records: ");
    static inline const QString kOpenFailed = QStringLiteral("Could not open the shift: ");
    static inline const QString kNotReadBack = QStringLiteral("the new shift was not found");
    static inline const QString kStaffLabel = QStringLiteral("Who is at the till");
    static inline const QString kPinLabel = QStringLiteral("Your PIN");
    static inline const QString kPinHint = QStringLiteral("4 to 8 digits");
    static inline const QString kSignInButton = QStringLiteral("SIGN IN & ENTER POS");
    static inline const QString kPickStaff = QStringLiteral("Pick your name.");
    static inline const QString kWrongPin = QStringLiteral("Wrong PIN.");
    // %1 takes whole seconds, rounded up.
    static inline const QString kLocked = QStringLiteral("Too many wrong PINs. Try again in %1 s.");
    // %1 is the shift number and %2 the cashier's name, used twice.
    static inline const QString kOthersShift = QStringLiteral(
        "Shift #%1 is %2's. %2 signs in to go on with it, or a manager or the owner signs in to close it.");

    explicit ShiftGateScreen(QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    QString errorMessage() const;

Q_SIGNALS:
    // The type is written with its namespace so that the signature recorded by moc names it in
    // full.
    void shiftOpened(const tavrin::Shift& shift);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildForm();
    void checkForOpenShift();
    void openShift();
    void openStaffShift();
    void showStaffForm(const QList<StaffMember>& staff, const std::optional<Shift>& openShift);
    void setLoading(bool loading);
    void showError(const QString& message);
    void enterRegister(const Shift& shift);

    // True from construction, so the gate counts as busy even before the first show starts the
    // check.
    bool m_loading = true;
    bool m_checkStarted = false;
    // Set in the constructor's initializer list; the widgets below are created by buildForm() and
    // owned by their Qt parents.
    StatePages* m_pages;
    ErrorBox* m_error = nullptr;
    QWidget* m_errorGap = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_cash = nullptr;
    QLineEdit* m_notes = nullptr;
    QPushButton* m_openButton = nullptr;
    QComboBox* m_staffPicker = nullptr;
    QLineEdit* m_pin = nullptr;
    // Boxes holding a label with its input; visibility is switched on these, not on the inputs.
    QWidget* m_staffBox = nullptr;
    QWidget* m_pinBox = nullptr;
    QWidget* m_nameBox = nullptr;
    QWidget* m_cashBox = nullptr;
    QWidget* m_notesBox = nullptr;
    bool m_staffOn = false;
    // Filled only for the staff variant; empty there means that signing in also starts a new
    // shift.
    std::optional<Shift> m_openShift;
};

} // namespace tavrin
