/*
 * Builds one dialog with two pages, of which showStaff() shows the one that fits the stored on/off
 * state. Work on the repository goes to the database lane and ends by reading that state again, so
 * the page, the list and m_staff are refreshed from storage after a change that succeeds. Adding,
 * activating, changing a PIN and turning off share change(); turnOn() has its own path because it
 * must also sign in the owner it has just created. AccessSession is updated only once the stored
 * change has succeeded. PIN fields are emptied as soon as they are read.
 */
#include "staff_access_dialog.h"

#include "core/audit/audit_log.h"
#include "core/platform/async.h"
#include "core/texts.h"
#include "core/widgets/dialog_parts.h"
#include "features/staff/repositories/staff_repository.h"
#include "features/staff/services/access_session.h"
#include "features/staff/services/pin_hash.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tavrin {

namespace {

// Builds a masked field that takes digits only. The validator accepts fewer digits than a full
// PIN, as it must while one is being typed, so a short entry is caught later by PinHash::isValid()
// and not here. The upper length is held twice, by kMaxDigits and by the 8 in the pattern; a
// change to one needs the other changed too.
QLineEdit* pinField(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(PinHash::kMaxDigits);
    // The field is the validator's parent, so the two are deleted together.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return edit;
}

QLineEdit* textField(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(60);
    return edit;
}

// The role list changes only when it was clicked or tabbed to: scrolling the dialog over it must
// never turn a new cashier into an owner.
class RoleBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (hasFocus())
            QComboBox::wheelEvent(event);
        else
            event->ignore(); // goes on to the scrolling body
    }
};

// One reading of the on/off state and the staff, passed by value from the database lane to the
// dialog so that showStaff() gets both from the same job.
struct StaffState {
    bool enabled = false;
    QList<StaffMember> staff;
};

// Runs on the database lane, either alone for reload() or right after a change inside the same
// job, so the state returned already includes that change. It makes its own repository and touches
// no widget.
StaffState readState()
{
    StaffRepository repo;
    return {repo.isEnabled(), repo.list()};
}

} // namespace

// Builds both pages and their connections first and starts the first read last, because the answer
// goes to showStaff(), which uses the pages and the list.
StaffAccessDialog::StaffAccessDialog(QWidget* parent)
    : KervoDialog({.title = kTitle, .icon = KervoIcon::Person}, parent)
{
    setObjectName(QStringLiteral("staffAccessDialog"));

    // Off: the first owner.
    auto* off = new QWidget(this);
    m_offPage = off;
    auto* offLayout = new QVBoxLayout(off);
    offLayout->setContentsMargins(0, 0, 0, 0);
    auto* intro = DialogParts::label(kOffIntro, QString(), off);
    intro->setWordWrap(true);
    offLayout->addWidget(intro);
    auto* ownerForm = new QFormLayout();
    m_ownerName = textField(QStringLiteral("ownerNameInput"), off);
    m_ownerPin = pinField(QStringLiteral("ownerPinInput"), off);
    m_ownerPinAgain = pinField(QStringLiteral("ownerPinAgainInput"), off);
    ownerForm->addRow(kOwnerName, m_ownerName);
    ownerForm->addRow(kPin, m_ownerPin);
    ownerForm->addRow(kPinAgain, m_ownerPinAgain);
    offLayout->addLayout(ownerForm);
    m_turnOn = new QPushButton(kTurnOn, off);
    m_turnOn->setObjectName(QStringLiteral("staffTurnOnButton"));
    offLayout->addWidget(m_turnOn, 0, Qt::AlignLeft);
    body()->addWidget(off);

    // On: the staff, adding, the rights, turning off.
    auto* on = new QWidget(this);
    m_onPage = on;
    // Hidden until showStaff() learns that staff is on; before the first read returns, the page
    // for the first owner is the one in view.
    on->hide();
    auto* onLayout = new QVBoxLayout(on);
    onLayout->setContentsMargins(0, 0, 0, 0);
    onLayout->addWidget(DialogParts::label(kStaffTitle, QStringLiteral("section"), on));
    m_list = new QListWidget(on);
    m_list->setObjectName(QStringLiteral("staffList"));
    m_list->setMinimumHeight(120);
    onLayout->addWidget(m_list);
    m_toggle = new QPushButton(kDeactivate, on);
    m_toggle->setObjectName(QStringLiteral("staffToggleButton"));
    onLayout->addWidget(m_toggle, 0, Qt::AlignLeft);

    onLayout->addWidget(DialogParts::label(kPinTitle, QStringLiteral("section"), on));
    auto* pinForm = new QFormLayout();
    m_newPin = pinField(QStringLiteral("staffNewPinInput"), on);
    m_newPinAgain = pinField(QStringLiteral("staffNewPinAgainInput"), on);
    pinForm->addRow(kPin, m_newPin);
    pinForm->addRow(kPinAgain, m_newPinAgain);
    onLayout->addLayout(pinForm);
    auto* pinRow = new QHBoxLayout();
    m_changePin = new QPushButton(kChangePin, on);
    m_changePin->setObjectName(QStringLiteral("staffChangePinButton"));
    m_pinNote = DialogParts::label(QString(), QStringLiteral("caption"), on);
    m_pinNote->setObjectName(QStringLiteral("staffPinNote"));
    pinRow->addWidget(m_changePin);
    pinRow->addWidget(m_pinNote, 1);
    onLayout->addLayout(pinRow);

    onLayout->addWidget(DialogParts::label(kAddTitle, QStringLiteral("section"), on));
    auto* addForm = new QFormLayout();
    m_name = textField(QStringLiteral("staffNameInput"), on);
    m_role = new RoleBox(on);
    // A combo box normally has a focus policy that lets the wheel itself give it focus, after
    // which hasFocus() in RoleBox would be true and the list would scroll. StrongFocus leaves only
    // clicking and tabbing.
    m_role->setFocusPolicy(Qt::StrongFocus);
    m_role->setObjectName(QStringLiteral("staffRoleInput"));
    // The role's number is stored as the item's data and addPerson() turns it back into a
    // StaffRole, so the order and the labels here can change without affecting what is saved.
    for (StaffRole role : {StaffRole::Cashier, StaffRole::Manager, StaffRole::Owner})
        m_role->addItem(StaffRoleCode::label(role), int(role));
    m_pin = pinField(QStringLiteral("staffPinInput"), on);
    m_pinAgain = pinField(QStringLiteral("staffPinAgainInput"), on);
    addForm->addRow(kName, m_name);
    addForm->addRow(kRole, m_role);
    addForm->addRow(kPin, m_pin);
    addForm->addRow(kPinAgain, m_pinAgain);
    onLayout->addLayout(addForm);
    m_add = new QPushButton(kAdd, on);
    m_add->setObjectName(QStringLiteral("staffAddButton"));
    onLayout->addWidget(m_add, 0, Qt::AlignLeft);

    onLayout->addWidget(DialogParts::label(kRightsTitle, QStringLiteral("section"), on));
    // One row for each right, with its label in column 0 and the roles in columns 1 to 3. The
    // ticks come from AccessRights::allows(), so the table shows the rule the program applies and
    // not a second copy of it.
    const QList<RightRow>& rights = AccessRights::table();
    auto* table = new QTableWidget(int(rights.size()), 4, on);
    table->setObjectName(QStringLiteral("rightsTable"));
    table->setHorizontalHeaderLabels({QString(), StaffRoleCode::kCashierLabel, StaffRoleCode::kManagerLabel,
                                      StaffRoleCode::kOwnerLabel});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    const QString yes = QStringLiteral("\u2713");
    for (int r = 0; r < rights.size(); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(rights.at(r).label));
        int c = 1;
        // This order must match the header labels above: the cashier lands in column 1, the
        // manager in 2 and the owner in 3. Swapping roles in one place only would put ticks under
        // the wrong role.
        for (StaffRole role : {StaffRole::Cashier, StaffRole::Manager, StaffRole::Owner}) {
            auto* item = new QTableWidgetItem(AccessRights::allows(role, rights.at(r).right) ? yes : QString());
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, c++, item);
        }
    }
    // The length of the vertical header is the sum of the row heights, also while that header is
    // hidden. With the column header and a few pixels added, the rows fit without a scroll bar of
    // their own inside the scrolling body.
    table->setMinimumHeight(table->verticalHeader()->length() + table->horizontalHeader()->height() + 4);
    onLayout->addWidget(table);
    auto* stays = DialogParts::label(kStaysOnDevice, QStringLiteral("caption"), on);
    stays->setWordWrap(true);
    onLayout->addWidget(stays);

    auto* offRow = new QHBoxLayout();
    m_offPin = pinField(QStringLiteral("staffOffPinInput"), on);
    m_offPin->setPlaceholderText(kOwnerPin);
    m_turnOff = new QPushButton(kTurnOff, on);
    m_turnOff->setObjectName(QStringLiteral("staffTurnOffButton"));
    offRow->addWidget(m_offPin, 1);
    offRow->addWidget(m_turnOff);
    onLayout->addLayout(offRow);
    body()->addWidget(on);

    auto* close = addAction(CommonTexts::kClose, QStringLiteral("staffCloseButton"), ActionRole::Primary);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_turnOn, &QPushButton::clicked, this, &StaffAccessDialog::turnOn);
    connect(m_turnOff, &QPushButton::clicked, this, &StaffAccessDialog::turnOff);
    connect(m_add, &QPushButton::clicked, this, &StaffAccessDialog::addPerson);
    connect(m_toggle, &QPushButton::clicked, this, &StaffAccessDialog::toggleActive);
    connect(m_changePin, &QPushButton::clicked, this, &StaffAccessDialog::changePin);
    // Names the button after what it would do to the picked person. Clearing the list reports row
    // -1, which the range check drops. A row is used directly as an index into m_staff, so the
    // list must keep the order of m_staff and must not be sorted or filtered by itself.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_staff.size())
            m_toggle->setText(m_staff.at(row).active ? kDeactivate : kActivate);
    });
    setWidthLimit(620);
    setHeightLimit(0.9);
    reload();
}

// Takes a PIN that was typed twice. Both fields are emptied before any check, so a refused entry
// has to be typed again in full. Only the first text is checked for validity, since the second
// must equal it anyway: 12345 and 12354 pass that check and then fail with kPinsDiffer. On false
// the error is already shown and `out` is untouched, so callers simply return.
bool StaffAccessDialog::readPins(QLineEdit* pin, QLineEdit* again, QString& out)
{
    const QString a = pin->text();
    const QString b = again->text();
    pin->clear();
    again->clear();
    if (!PinHash::isValid(a)) {
        showError(PinHash::kInvalidPin);
        return false;
    }
    if (a != b) {
        showError(kPinsDiffer);
        return false;
    }
    out = a;
    return true;
}

// Reads the state without changing anything. The guarded pointer covers a dialog closed while the
// job was waiting or running: its answer is then dropped.
void StaffAccessDialog::reload()
{
    QPointer<StaffAccessDialog> self(this);
    async::run(Lane::Database, this, [] { return readState(); },
        [self](const StaffState& state) {
            if (self)
                self->showStaff(state.enabled, state.staff);
        },
        [self](const QString& error) {
            if (self)
                self->showError(error);
        });
}

// Puts one reading on screen and is the only place that sets m_staff.
void StaffAccessDialog::showStaff(bool enabled, const QList<StaffMember>& staff)
{
    // Replaced before the list is rebuilt, so a row change reported during the rebuild is looked
    // up in the new staff.
    m_staff = staff;
    // Only the part that applies is shown, so the dialog is as tall as that part.
    m_offPage->setVisible(!enabled);
    m_onPage->setVisible(enabled);
    m_list->clear();
    // The three texts go into one arg() call, which fills all places in a single pass; chained
    // calls would also replace a "%2" that is part of someone's name. The separator before the
    // inactive mark belongs to the mark, so an active person's line ends with the role.
    for (const StaffMember& m : staff)
        m_list->addItem(QStringLiteral("%1  \u00b7  %2%3")
                            .arg(m.name, StaffRoleCode::label(m.role),
                                 m.active ? QString() : QStringLiteral("  \u00b7  ") + kInactive));
    // Comes last because the size depends on which page is visible.
    refit();
}

// Creates the first owner and turns staff on. It does not use change(), whose work returns
// nothing, while this one has to bring back the created StaffMember for signing in.
void StaffAccessDialog::turnOn()
{
    QString pin;
    if (!readPins(m_ownerPin, m_ownerPinAgain, pin))
        return;
    const QString name = m_ownerName->text().trimmed();
    // Read at the click and carried into the job, where the scope applies it around the write. The
    // change is thus made as whoever was at the till before the new owner is signed in below.
    const AuditActor actor = AccessSession::instance().actor();
    showError({});
    setBusy(m_turnOn, true);
    QPointer<StaffAccessDialog> self(this);
    async::run(Lane::Database, this,
        [name, pin, actor] {
            const AuditActor::Scope as(actor);
            const StaffMember owner = StaffRepository().enable(name, pin);
            return std::make_pair(owner, readState());
        },
        [self](const std::pair<StaffMember, StaffState>& done) {
            if (!self)
                return;
            self->setBusy(self->m_turnOn, false);
            AccessSession::instance().setEnabled(true);
            // Whoever turned it on is the owner at the till until the next sign-in.
            AccessSession::instance().signIn(done.first);
            self->showStaff(done.second.enabled, done.second.staff);
            // Sent after the session and the page are up to date, so a listener that asks either
            // of them sees the new state.
            Q_EMIT self->enabledChanged(true);
        },
        [self](const QString& error) {
            if (!self)
                return;
            self->setBusy(self->m_turnOn, false);
            self->showError(error);
        });
}

// The shared path for changes made while staff is on. `work` runs on the database lane, so it must
// hold copies of what it needs and leave widgets alone. `done` runs after the refreshed staff is
// shown, only on success and only while the dialog exists, which is why the callbacks passed in
// use their pointer to it without a test. On failure the list and m_staff stay as they were.
void StaffAccessDialog::change(QPushButton* button, std::function<void()> work, std::function<void()> done)
{
    const AuditActor actor = AccessSession::instance().actor();
    showError({});
    // Cleared at the start of each change, so the note on a changed PIN does not stay beside the
    // result of a later action. changePin() sets it again from its `done`.
    m_pinNote->clear();
    if (button)
        setBusy(button, true);
    QPointer<StaffAccessDialog> self(this);
    // A null button is allowed and just skips the busy state.
    QPointer<QPushButton> busy(button);
    async::run(Lane::Database, this,
        [work = std::move(work), actor] {
            const AuditActor::Scope as(actor);
            work();
            return readState();
        },
        [self, busy, done = std::move(done)](const StaffState& state) {
            if (!self)
                return;
            if (busy)
                self->setBusy(busy, false);
            self->showStaff(state.enabled, state.staff);
            if (done)
                done();
        },
        [self, busy](const QString& error) {
            if (!self)
                return;
            if (busy)
                self->setBusy(busy, false);
            self->showError(error);
        });
}

// Needs one valid PIN, typed once. Whether it may turn staff off is left to disable(), on the
// database lane; if that fails, `done` does not run, so the session stays enabled and no signal is
// sent.
void StaffAccessDialog::turnOff()
{
    const QString pin = m_offPin->text();
    m_offPin->clear();
    if (!PinHash::isValid(pin)) {
        showError(PinHash::kInvalidPin);
        return;
    }
    QPointer<StaffAccessDialog> self(this);
    change(m_turnOff, [pin] { StaffRepository().disable(pin); },
        [self] {
            AccessSession::instance().setEnabled(false);
            Q_EMIT self->enabledChanged(false);
        });
}

// The PINs are read first, so an invalid pair stops everything before the database is involved.
// The name is cleared only after success: when adding fails it is still there for another try, and
// only the PINs have to be typed again.
void StaffAccessDialog::addPerson()
{
    QString pin;
    if (!readPins(m_pin, m_pinAgain, pin))
        return;
    const QString name = m_name->text().trimmed();
    const StaffRole role = StaffRole(m_role->currentData().toInt());
    QPointer<StaffAccessDialog> self(this);
    change(m_add, [name, role, pin] { StaffRepository().add(name, role, pin); },
        [self] { self->m_name->clear(); });
}

// Writes the picked person back with the same id, name and role and the opposite active flag:
// someone listed as active is saved with false. The values come from the last reading in m_staff.
// No callback is needed, since change() rebuilds the list.
void StaffAccessDialog::toggleActive()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_staff.size()) {
        showError(kPickPerson);
        return;
    }
    // A copy, because m_staff may be replaced by another reading before the job runs.
    const StaffMember m = m_staff.at(row);
    change(m_toggle, [m] { StaffRepository().update(m.id, m.name, m.role, !m.active); });
}

// The pick is checked before the PINs. Without one both fields are emptied as well, so digits
// typed for nobody cannot end up with the person picked next.
void StaffAccessDialog::changePin()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_staff.size()) {
        m_newPin->clear();
        m_newPinAgain->clear();
        showError(kPickPerson);
        return;
    }
    QString pin;
    if (!readPins(m_newPin, m_newPinAgain, pin))
        return;
    const StaffMember m = m_staff.at(row);
    QPointer<StaffAccessDialog> self(this);
    // The id and the name are captured at the click, so the change and its note concern the person
    // picked then, even if another row is selected meanwhile.
    change(m_changePin, [id = m.id, pin] { StaffRepository().changePin(id, pin); },
        [self, name = m.name] { self->m_pinNote->setText(kPinChanged.arg(name)); });
}

} // namespace tavrin
