/*
 * Builds the gate form and decides how a session gets from start-up to an open shift. The first
 * show starts a check on the database lane; its answer enters the register directly, leaves the
 * typed-name form up, or swaps that form for the staff picker and PIN. A submit validates the
 * inputs, copies their values into a database job, and comes back to a callback that shows an
 * error or enters the register. setLoading and showError move the screen between busy and
 * editable, and the button disabled while busy is what keeps a second submit out.
 */
#include "shift_gate_screen.h"

#include "core/format.h"
#include "core/platform/async.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/state_pages.h"
#include "core/widgets/error_box.h"
#include "features/shifts/models/shift.h"
#include "features/shifts/repositories/shift_repository.h"
#include "features/shifts/screens/shifts_hooks.h"
#include "core/audit/audit_log.h"
#include "core/errors.h"
#include "features/staff/repositories/staff_repository.h"
#include "features/staff/services/access_session.h"
#include "features/staff/services/pin_hash.h"
#include "features/staff/services/pin_lockout.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace tavrin {

namespace {

constexpr int kCardMaxWidth = 480;

// Plain text format is set before the text, so characters such as "<b>" appear as typed instead of
// being read as rich text.
QLabel* roleLabel(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setProperty("kervoRole", QString::fromLatin1(role));
    return label;
}

QLineEdit* field(const QString& objectName, const QString& hint, KervoIcon icon, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->addAction(kervoIcon(icon, kervoColor(KervoColors::secondaryText), 18), QLineEdit::LeadingPosition);
    edit->setMinimumHeight(44);
    return edit;
}

} // namespace

// m_pages must exist before the body runs, because buildForm() parents the scroll area to it.
ShiftGateScreen::ShiftGateScreen(QWidget* parent) : QWidget(parent), m_pages(new StatePages(this, 40, 3.5))
{
    setObjectName(QStringLiteral("shiftGateScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kervoColor(KervoColors::screenBackground));
    setPalette(pal);

    m_pages->setContentPage(buildForm());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

// Creates every input for both form variants once; showStaffForm() later only shows and hides
// their boxes, so the pointers stay valid for the life of the screen.
QWidget* ShiftGateScreen::buildForm()
{
    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("gateForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* canvas = new QWidget(scroll);
    auto* outer = new QVBoxLayout(canvas);
    outer->setContentsMargins(24, 32, 24, 32);
    // This stretch and the one added after the card share the spare height, which keeps the card
    // vertically centred until the form is taller than the window and scrolls.
    outer->addStretch(1);

    auto* card = new QFrame(canvas);
    card->setObjectName(QStringLiteral("gateCard"));
    card->setMaximumWidth(kCardMaxWidth);
    card->setMinimumWidth(qMin(kCardMaxWidth, 360));
    KervoTheme::makeCard(card);
    KervoTheme::addSoftShadow(card, 32, 8, 18);
    auto* row = new QHBoxLayout;
    // The 1:100:1 stretch lets the card take nearly all the width up to its maximum. In a row 1000
    // px wide it stops at 480, and the remaining 520 split into 260 on each side.
    row->addStretch(1);
    row->addWidget(card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    scroll->setWidget(canvas);

    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(36, 36, 36, 28);
    // With no column spacing, each gap is added by hand or lives inside a box, so hidden parts
    // leave no empty space behind.
    col->setSpacing(0);

    auto* badge = new QLabel(card);
    badge->setObjectName(QStringLiteral("gateBadge"));
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(kervoIconPixmap(KervoIcon::ClockLock, kervoColor(KervoColors::brandBlue), 34));
    KervoTheme::setRole(badge, QStringLiteral("gateBadge"));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    col->addSpacing(18);

    auto* title = roleLabel(kTitle, "title", card);
    title->setObjectName(QStringLiteral("gateTitle"));
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    col->addSpacing(6);
    auto* subtitle = roleLabel(kSubtitle, "subtitle", card);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    col->addWidget(subtitle);
    col->addSpacing(24);

    // The hook is read once, while the form is built, so it has to be installed before the gate is
    // constructed. An empty std::function tests false here; calling it would throw.
    if (ShiftsHooks::backupBanner)
        col->addWidget(ShiftsHooks::backupBanner(card));
    m_error = new ErrorBox(card);
    col->addWidget(m_error);
    // Keeps a gap under the error box only while it is shown.
    m_errorGap = new QWidget(card);
    m_errorGap->setFixedHeight(16);
    m_errorGap->hide();
    col->addWidget(m_errorGap);

    // Each field in a box of its own, so a field that does not apply hides with its label.
    auto addField = [&](const QString& label, QWidget* edit, bool last) {
        auto* box = new QWidget(card);
        auto* v = new QVBoxLayout(box);
        // The gap below a field is part of its box and disappears with it; the last field gets 26
        // instead of 16 to stand further from the button.
        v->setContentsMargins(0, 0, 0, last ? 26 : 16);
        v->setSpacing(6);
        v->addWidget(roleLabel(label, "fieldLabel", box));
        // The input was created as a child of the card; adding it to this layout moves it into the
        // box, which is why hiding the box hides the input too.
        v->addWidget(edit);
        col->addWidget(box);
        return box;
    };
    m_name = field(QStringLiteral("cashierNameInput"), kCashierNameHint, KervoIcon::Person, card);
    m_cash = field(QStringLiteral("startingCashInput"), kStartingCashHint, KervoIcon::Cash, card);
    m_cash->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_notes = field(QStringLiteral("shiftNotesInput"), kNotesHint, KervoIcon::Notes, card);
    // With staff and PINs on: who is at the till, proved by their PIN, instead of a typed name.
    m_staffPicker = new QComboBox(card);
    m_staffPicker->setObjectName(QStringLiteral("staffPicker"));
    m_staffPicker->setMinimumHeight(44);
    m_pin = field(QStringLiteral("staffPinInput"), kPinHint, KervoIcon::ClockLock, card);
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setMaxLength(8);
    // Input method hints steer on-screen keyboards but do not filter typed characters, so
    // openStaffShift() still checks the PIN's form.
    m_pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // A PIN is typed and sent with Enter, as on the pad.
    connect(m_pin, &QLineEdit::returnPressed, this, [this] {
        // Enter reaches this handler without going through the button, so the button's enabled
        // state is checked here to refuse a submit while a job is running.
        if (!m_staffOn || !m_openButton->isEnabled())
            return;
        // A new shift still needs its float: Enter moves on to it first.
        if (m_cashBox->isVisible() && m_cash->text().trimmed().isEmpty()) {
            m_cash->setFocus();
            return;
        }
        openShift();
    });
    // The order of the addField calls is the order on the card: picker, PIN, name, cash, notes.
    m_staffBox = addField(kStaffLabel, m_staffPicker, false);
    m_pinBox = addField(kPinLabel, m_pin, false);
    // The form starts as the typed-name variant; only showStaffForm() brings these two boxes up.
    m_staffBox->hide();
    m_pinBox->hide();
    m_nameBox = addField(kCashierNameLabel, m_name, false);
    m_cashBox = addField(kStartingCashLabel, m_cash, false);
    m_notesBox = addField(kNotesLabel, m_notes, true);

    // "&" would mark a shortcut letter on a button: double it to show it.
    m_openButton = new QPushButton(kervoIcon(KervoIcon::Login, kervoColor(KervoColors::onAccent), 20),
                                   QString(kOpenButton).replace(QLatin1Char('&'), QStringLiteral("&&")), card);
    m_openButton->setObjectName(QStringLiteral("openShiftButton"));
    m_openButton->setMinimumHeight(50);
    m_openButton->setCursor(Qt::PointingHandCursor);
    m_openButton->setAutoDefault(false);
    m_openButton->setDefault(false);
    col->addWidget(m_openButton);
    col->addSpacing(22);

    auto* footer = roleLabel(kFooter, "caption", card);
    footer->setObjectName(QStringLiteral("gateFooter"));
    footer->setAlignment(Qt::AlignHCenter);
    col->addWidget(footer);

    // Only the button submits: Enter in the inputs is deliberately left unconnected.
    connect(m_openButton, &QPushButton::clicked, this, &ShiftGateScreen::openShift);
    return scroll;
}

QString ShiftGateScreen::errorMessage() const { return m_error->message(); }

// Qt sends a show event each time the widget is shown again, so m_checkStarted limits the check to
// the first one. A gate that is built but not shown reads nothing.
void ShiftGateScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_checkStarted) {
        m_checkStarted = true;
        checkForOpenShift();
    }
}

namespace {
// What the database job hands back to the form in one piece; staff stays empty when staffOn is
// false.
struct GateState {
    std::optional<Shift> openShift;
    bool staffOn = false;
    QList<StaffMember> staff;
};
} // namespace

// Reads the active shift and the staff setting in one job and then picks the way on. Without
// staff, an open shift goes straight to the register; with staff, even an open shift waits for a
// sign-in.
void ShiftGateScreen::checkForOpenShift()
{
    setLoading(true);
    async::run(Lane::Database, this,
        [] {
            GateState state;
            state.openShift = ShiftRepository().getActiveShift();
            StaffRepository staff;
            state.staffOn = staff.isEnabled();
            if (state.staffOn)
                state.staff = staff.list(true);
            return state;
        },
        [this](const GateState& state) {
            // The session learns whether staff sign-in is on before any branch can emit
            // shiftOpened, so a receiver finds it already set.
            AccessSession::instance().setEnabled(state.staffOn);
            if (!state.staffOn) {
                if (state.openShift) {
                    enterRegister(*state.openShift);
                    return;
                }
                setLoading(false);
                return;
            }
            showStaffForm(state.staff, state.openShift);
        },
        [this](const QString& error) { showError(kCheckFailed + error); });
}

// Turns the form into its staff variant. From here on m_staffOn sends every submit to
// openStaffShift(), and m_openShift tells it whether to resume a shift or start one.
void ShiftGateScreen::showStaffForm(const QList<StaffMember>& staff, const std::optional<Shift>& openShift)
{
    m_staffOn = true;
    m_openShift = openShift;
    // Each entry carries the staff id as its item data, which openStaffShift() reads back; the
    // visible text is only for the person choosing.
    m_staffPicker->clear();
    for (const StaffMember& m : staff)
        m_staffPicker->addItem(QStringLiteral("%1 (%2)").arg(m.name, StaffRoleCode::label(m.role)), m.id);
    m_staffBox->show();
    m_pinBox->show();
    m_nameBox->hide();
    // An open shift goes on: the person only signs in.
    m_cashBox->setVisible(!openShift);
    m_notesBox->setVisible(!openShift);
    m_openButton->setText(QString(openShift ? kSignInButton : kOpenButton).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setLoading(false);
    // The combo box makes its first entry current by itself, so the PIN is the first thing left to
    // type.
    m_pin->setFocus();
}

// Checks lockout, staff choice, PIN form and cash in that order before any database work, then
// verifies the PIN and resumes or starts the shift in one job. Sign-in happens only in the result
// callback.
void ShiftGateScreen::openStaffShift()
{
    if (PinLockout::shared().isLocked()) {
        // Adding 999 before the division rounds up to whole seconds: 1 ms left shows 1 s and 30001
        // ms shows 31 s, so the message does not say 0 s while the lock still holds.
        showError(kLocked.arg((PinLockout::shared().remainingMs() + 999) / 1000));
        return;
    }
    // An empty picker has no current data, which converts to 0 and is caught below as no staff
    // chosen.
    const qint64 staffId = m_staffPicker->currentData().toLongLong();
    const QString pin = m_pin->text();
    // Cleared before the checks, so the PIN does not stay in the field after any outcome; a
    // rejected cash amount also means typing it again.
    m_pin->clear();
    if (staffId <= 0 || !PinHash::isValid(pin)) {
        showError(staffId <= 0 ? kPickStaff : PinHash::kInvalidPin);
        return;
    }
    // Starts at 0.0 so that the dereference below is valid when an open shift is resumed and the
    // cash field is hidden and not read.
    std::optional<double> cash = 0.0;
    if (!m_openShift) {
        cash = parseDecimal(m_cash->text().trimmed());
        if (!cash || *cash < 0) {
            showError(kInvalidStartingCash);
            return;
        }
    }
    // "-0" gets past the negative test because -0.0 < 0 is false; comparing equal to 0 replaces it
    // with a plain 0.0.
    const double startingCash = *cash == 0 ? 0.0 : *cash;
    const QString notes = m_notes->text().trimmed();
    const std::optional<Shift> openShift = m_openShift;
    setLoading(true);
    m_error->clear();
    m_errorGap->hide();
    // An empty member means the PIN did not match. When member is set, shift is set too, because
    // the job throws otherwise; the callback relies on this when it dereferences shift.
    struct Result {
        std::optional<StaffMember> member;
        std::optional<Shift> shift;
    };
    // The job captures plain copies and touches no widget, since it runs on the database lane.
    async::run(Lane::Database, this,
        [staffId, pin, notes, startingCash, openShift] {
            StaffRepository staff;
            Result r;
            r.member = staff.verify(staffId, pin);
            if (!r.member) {
                // The lookup is only for the name in the record; an id that is no longer found is
                // recorded with an empty name.
                const auto who = staff.byId(staffId);
                staff.recordWrongPin(QStringLiteral("gate"), who ? who->name : QString());
                return r;
            }
            if (openShift) {
                // The shift found by the first check is passed through as it was, without another
                // read.
                r.shift = openShift;
                return r;
            }
            // A named local, so it stays in place until the job returns and covers both calls on
            // the repository below.
            const AuditActor::Scope as({r.member->name, QString()});
            ShiftRepository repo;
            r.shift = repo.getShiftById(repo.startShift(r.member->name, notes, startingCash));
            // Throwing sends this case to the error callback, which puts kOpenFailed in front of
            // the text.
            if (!r.shift)
                throw AppError(kNotReadBack);
            return r;
        },
        [this](const Result& r) {
            if (!r.member) {
                // The failure is counted before isLocked() is asked, so the attempt that triggers
                // the lock already shows the waiting time instead of "Wrong PIN."
                PinLockout::shared().recordFailure();
                showError(PinLockout::shared().isLocked()
                              ? kLocked.arg((PinLockout::shared().remainingMs() + 999) / 1000)
                              : kWrongPin);
                return;
            }
            // The PIN was right, so the lockout hears of a success even when the shift turns out
            // to be another cashier's and entry is refused below.
            PinLockout::shared().recordSuccess();
            // An open shift and its sales stay its cashier's: another cashier cannot sell in it,
            // and a manager or owner goes in only to look after it or close it.
            if (r.shift->cashierName != r.member->name && r.member->role == StaffRole::Cashier) {
                const QString id = r.shift->id ? QString::number(*r.shift->id) : QString();
                // Both values go into one arg() call, so a "%1" inside a cashier's name is not
                // taken for a placeholder; the name fills both places marked %2.
                showError(kOthersShift.arg(id, r.shift->cashierName));
                return;
            }
            // Signing in comes before the signal, so whatever handles shiftOpened already finds
            // the person in the session.
            AccessSession::instance().signIn(*r.member);
            enterRegister(*r.shift);
        },
        [this](const QString& error) { showError(kOpenFailed + error); });
}

// Entry point for the button and for Enter in the PIN field. The rest of the body handles the
// typed-name variant, where nobody proves who they are and a new shift is always started.
void ShiftGateScreen::openShift()
{
    if (m_staffOn) {
        openStaffShift();
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showError(kNameRequired);
        return;
    }
    const std::optional<double> cash = parseDecimal(m_cash->text().trimmed());
    // Text that does not parse and a negative amount get the same message; a float of 0 is
    // accepted.
    if (!cash || *cash < 0) {
        showError(kInvalidStartingCash);
        return;
    }
    const double startingCash = *cash == 0 ? 0.0 : *cash; // "-0" is stored as 0
    const QString notes = m_notes->text().trimmed();
    setLoading(true);
    m_error->clear();
    m_errorGap->hide();
    async::run(Lane::Database, this,
        [name, notes, startingCash] {
            const AuditActor::Scope as({name, QString()});
            ShiftRepository repo;
            // startShift() gives the id, and reading the row back by it hands the register the
            // stored record rather than the typed values.
            return repo.getShiftById(repo.startShift(name, notes, startingCash));
        },
        [this](std::optional<Shift> shift) {
            if (!shift) {
                showError(kOpenFailed + kNotReadBack);
                return;
            }
            enterRegister(*shift);
        },
        [this](const QString& error) { showError(kOpenFailed + error); });
}

// Keeps the flag, the visible page and the button in step; changing one alone would let Enter in
// the PIN field submit during a job or leave the form locked.
void ShiftGateScreen::setLoading(bool loading)
{
    m_loading = loading;
    if (loading)
        m_pages->showLoading();
    else
        m_pages->showContent();
    m_openButton->setEnabled(!loading);
}

// Also ends the busy state, so both failed validation and failed jobs return to a usable form with
// the other inputs as they were.
void ShiftGateScreen::showError(const QString& message)
{
    setLoading(false);
    m_error->setMessage(message);
    m_errorGap->setVisible(!message.isEmpty());
}

// Leaves the loading page up on purpose of order: every caller is still busy here, so the form
// does not reappear before the receiver of the signal acts.
void ShiftGateScreen::enterRegister(const Shift& shift)
{
    Q_EMIT shiftOpened(shift);
}

} // namespace tavrin
