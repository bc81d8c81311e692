/*
 * Shows the PIN field with its keypad and has the PIN checked on the database lane, since hashing
 * would freeze the window. submit() takes the PIN out of the field, a worker lambda finds the
 * approver and writes the log row, and a result lambda updates the shared PinLockout and then
 * either emits approved or shows the error. refreshLock() derives the field, button and message
 * from that lockout, so a pad opened during a lock starts out locked.
 */
#include "pin_pad_dialog.h"

#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/texts.h"
#include "features/staff/repositories/staff_repository.h"
#include "features/staff/services/access_session.h"
#include "features/staff/services/pin_hash.h"
#include "features/staff/services/pin_lockout.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <cmath>

namespace tavrin {

namespace {

QString rightLabel(Right right)
{
    for (const RightRow& row : AccessRights::table())
        if (row.right == right)
            return row.label;
    return {};
}

QString waitText(qint64 ms)
{
    // Rounds up, so the text does not reach 0 s while the lock still runs: 1 ms gives "1 s", and
    // 89,500 ms gives 90 s, shown as "1 min 30 s".
    const qint64 s = (ms + 999) / 1000;
    return s >= 60 ? QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60) : QStringLiteral("%1 s").arg(s);
}

} // namespace

PinPadDialog::PinPadDialog(Right right, QWidget* parent)
    : KervoDialog({.title = kTitle, .icon = KervoIcon::ClockLock, .subtitle = kNeededFor.arg(rightLabel(right))},
                  parent),
      m_right(right)
{
    setObjectName(QStringLiteral("pinPadDialog"));
    setModal(true);
    setFixedWidth(340);
    m_pin = new QLineEdit(this);
    m_pin->setObjectName(QStringLiteral("pinInput"));
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setMaxLength(PinHash::kMaxDigits);
    m_pin->setAlignment(Qt::AlignCenter);
    m_pin->setMinimumHeight(44);
    m_pin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), m_pin));
    m_pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    body()->addWidget(m_pin);

    auto* keys = new QGridLayout();
    keys->setSpacing(8);
    // Position matters: index 9 is Clear, which the loop treats apart, and 0 at index 10 lands in
    // row 3, column 1, under the 8.
    const QStringList labels = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                QStringLiteral("9"), kClear,              QStringLiteral("0")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* key = new QPushButton(labels.at(i), this);
        key->setObjectName(i == 9 ? QStringLiteral("pinClear") : QStringLiteral("pinKey") + labels.at(i));
        key->setMinimumHeight(48);
        // Without auto-default and focus the keys cannot take Enter or the cursor away from the
        // PIN field.
        key->setAutoDefault(false);
        key->setFocusPolicy(Qt::NoFocus);
        keys->addWidget(key, i / 3, i % 3);
        const QString digit = labels.at(i);
        connect(key, &QPushButton::clicked, this, [this, i, digit] {
            if (i == 9)
                m_pin->clear();
            else if (m_pin->text().size() < PinHash::kMaxDigits)
                m_pin->setText(m_pin->text() + digit);
            m_pin->setFocus();
        });
    }
    body()->addLayout(keys);

    auto* cancel = addAction(CommonTexts::kCancel, QStringLiteral("pinCancel"), ActionRole::Outlined);
    m_approve = addAction(kApprove, QStringLiteral("pinApprove"), ActionRole::Primary);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_approve, &QPushButton::clicked, this, &PinPadDialog::submit);
    connect(m_pin, &QLineEdit::returnPressed, this, &PinPadDialog::submit);

    m_lockTimer = new QTimer(this);
    m_lockTimer->setInterval(1000);
    connect(m_lockTimer, &QTimer::timeout, this, &PinPadDialog::refreshLock);
    refreshLock();
    m_pin->setFocus();
}

void PinPadDialog::refreshLock()
{
    const qint64 remaining = PinLockout::shared().remainingMs();
    const bool locked = remaining > 0;
    // Stays off during a running check too, so a timer tick cannot enable it again.
    m_approve->setEnabled(!locked && !isBusy());
    m_pin->setEnabled(!locked);
    if (locked) {
        showError(kLocked.arg(waitText(remaining)));
        if (!m_lockTimer->isActive())
            m_lockTimer->start();
    } else if (m_lockTimer->isActive()) {
        // Reached only when a lock has just run out. With no lock before it, a call leaves the
        // current message alone.
        m_lockTimer->stop();
        showError({});
        m_pin->setFocus();
    }
}

void PinPadDialog::submit()
{
    if (isBusy() || PinLockout::shared().isLocked())
        return;
    // Copied and cleared first, so the digits do not stay in the field while the check runs.
    const QString pin = m_pin->text();
    m_pin->clear();
    // A malformed PIN is neither logged nor counted towards the lock.
    if (!PinHash::isValid(pin)) {
        showError(PinHash::kInvalidPin);
        return;
    }
    // Everything the worker needs is copied here, because it runs on another lane and must not
    // touch the dialog or the session.
    const Right right = m_right;
    const AuditActor actor = AccessSession::instance().actor();
    const QString label = rightLabel(right);
    setBusy(m_approve, true);
    QPointer<PinPadDialog> self(this);
    async::run(Lane::Database, this,
        [pin, right, actor, label] {
            const AuditActor::Scope scope(actor);
            StaffRepository repo;
            std::optional<StaffMember> approver = repo.approverFor(pin, right);
            SqliteDatabase& db = DatabaseHelper::instance().database();
            if (approver) {
                // Adds the approver to the actor for this one row, so it names both people. The
                // session learns of the approval only later, through the signal.
                const AuditActor::Scope approvedScope({actor.person, approver->name});
                db.transaction([&] {
                    AuditLog::append(db, AuditAction::kApproved, label, {});
                });
            } else {
                repo.recordWrongPin(kWhere, actor.person);
            }
            return approver;
        },
        [self](std::optional<StaffMember> approver) {
            // The dialog may have been closed and deleted during the check; then the result is
            // dropped and the lockout stays as it was.
            if (!self)
                return;
            self->setBusy(self->m_approve, false);
            if (!approver) {
                PinLockout::shared().recordFailure();
                self->showError(kWrongPin);
                // Comes after kWrongPin is shown: on the fifth wrong PIN in a row the lock message
                // replaces it.
                self->refreshLock();
                return;
            }
            PinLockout::shared().recordSuccess();
            // Emitted before accept(), which closes the dialog and, with WA_DeleteOnClose, leads
            // to its deletion.
            Q_EMIT self->approved(*approver);
            self->accept();
        },
        [self](const QString& error) {
            if (!self)
                return;
            // A check that failed to run says nothing about the PIN, so the lockout count is left
            // alone.
            self->setBusy(self->m_approve, false);
            self->showError(kCheckFailed + error);
        });
}

PinPadDialog* PinPadDialog::ask(QWidget* parent, Right right, std::function<void(const StaffMember&)> approved)
{
    auto* dialog = new PinPadDialog(right, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PinPadDialog::approved, dialog, [approved = std::move(approved)](const StaffMember& m) {
        if (approved)
            approved(m);
    });
    // open() returns at once, so the answer arrives only through the callback, and cancelling
    // never calls it. The returned pointer is no longer valid once the closed dialog is deleted.
    dialog->open();
    return dialog;
}

} // namespace tavrin
