#pragma once

#include "core/widgets/kervo_dialog.h"
#include "features/staff/models/staff_member.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace tavrin {

// "Staff & Access" of the settings: off, it offers to add the first owner with a PIN typed
// twice, which turns staff and PINs on; on, it lists the staff, adds people, deactivates them,
// shows the rights of each role, and turns it all off with an owner's PIN.
class StaffAccessDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Staff & Access");
    static inline const QString kOffIntro = QStringLiteral(
        "Staff and PINs are off: anyone at the till can open every section. Add the owner with a PIN to turn "
        "them on. Then each person signs in with their own PIN, and what they may not do asks for a manager's "
        "or the owner's PIN.");
    static inline const QString kOwnerName = QStringLiteral("Owner's name");
    static inline const QString kName = QStringLiteral("Name");
    static inline const QString kRole = QStringLiteral("Role");
    static inline const QString kPin = QStringLiteral("PIN (4-8 digits)");
    static inline const QString kPinAgain = QStringLiteral("PIN again");
    static inline const QString kTurnOn = QStringLiteral("Turn On");
    static inline const QString kTurnOff = QStringLiteral("Turn Off");
    static inline const QString kOwnerPin = QStringLiteral("Owner's PIN to turn off");
    static inline const QString kAdd = QStringLiteral("Add Person");
    static inline const QString kDeactivate = QStringLiteral("Deactivate");
    static inline const QString kActivate = QStringLiteral("Activate");
    static inline const QString kStaffTitle = QStringLiteral("Staff");
    static inline const QString kAddTitle = QStringLiteral("Add a person");
    static inline const QString kRightsTitle = QStringLiteral("What each role may do");
    static inline const QString kInactive = QStringLiteral("inactive");
    static inline const QString kPinsDiffer = QStringLiteral("The two PINs differ.");
    static inline const QString kPickPerson = QStringLiteral("Pick a person in the list first.");
    static inline const QString kPinTitle = QStringLiteral("New PIN for the person picked above");
    static inline const QString kChangePin = QStringLiteral("Change PIN");
    static inline const QString kPinChanged = QStringLiteral("%1's PIN is changed.");
    static inline const QString kStaysOnDevice = StaffTexts::kStaysOnDevice;

    explicit StaffAccessDialog(QWidget* parent = nullptr);

Q_SIGNALS:
    // Staff and PINs were turned on or off.
    void enabledChanged(bool enabled);

private:
    void reload();
    void turnOn();
    void turnOff();
    void addPerson();
    void toggleActive();
    void changePin();
    // Runs a change of the staff on the database lane as the person at the till, then shows
    // the staff again; `button` is busy meanwhile.
    void change(QPushButton* button, std::function<void()> work, std::function<void()> done = {});
    void showStaff(bool enabled, const QList<StaffMember>& staff);
    bool readPins(QLineEdit* pin, QLineEdit* again, QString& out);

    QWidget* m_offPage;
    QWidget* m_onPage;
    QLineEdit* m_ownerName;
    QLineEdit* m_ownerPin;
    QLineEdit* m_ownerPinAgain;
    QListWidget* m_list;
    QLineEdit* m_name;
    QComboBox* m_role;
    QLineEdit* m_pin;
    QLineEdit* m_pinAgain;
    QLineEdit* m_offPin;
    QLineEdit* m_newPin;
    QLineEdit* m_newPinAgain;
    QPushButton* m_changePin;
    QLabel* m_pinNote;
    QPushButton* m_turnOn;
    QPushButton* m_add;
    QPushButton* m_toggle;
    QPushButton* m_turnOff;
    QList<StaffMember> m_staff;
};

} // namespace tavrin
