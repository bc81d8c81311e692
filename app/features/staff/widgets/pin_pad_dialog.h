#pragma once

#include "core/widgets/kervo_dialog.h"
#include "features/staff/models/staff_member.h"

#include <functional>

class QLineEdit;
class QTimer;

namespace tavrin {

// The PIN pad for an action the person at the till lacks the right for: a right holder types
// their PIN on the cashier's screen. Wrong PINs are logged and lock the pad (PinLockout).
class PinPadDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Manager or owner PIN");
    static inline const QString kNeededFor = QStringLiteral("Needed for: %1");
    static inline const QString kApprove = QStringLiteral("Approve");
    static inline const QString kClear = QStringLiteral("Clear");
    static inline const QString kWrongPin = QStringLiteral("Wrong PIN, or this person may not do this.");
    static inline const QString kLocked = QStringLiteral("Too many wrong PINs. Try again in %1.");
    static inline const QString kCheckFailed = QStringLiteral("The PIN could not be checked: ");
    static inline const QString kWhere = QStringLiteral("pad");

    PinPadDialog(Right right, QWidget* parent = nullptr);

    // Opens the pad over `parent`; `approved` runs with the right holder once their PIN is in.
    static PinPadDialog* ask(QWidget* parent, Right right, std::function<void(const StaffMember&)> approved);

    QLineEdit* pinInput() const { return m_pin; }

Q_SIGNALS:
    void approved(const tavrin::StaffMember& approver);

private:
    void submit();
    void refreshLock();

    Right m_right;
    QLineEdit* m_pin;
    QPushButton* m_approve;
    QTimer* m_lockTimer;
};

} // namespace tavrin
