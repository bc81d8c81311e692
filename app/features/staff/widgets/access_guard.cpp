/*
 * Runs a restricted step at once when the session allows it, or after the PIN pad has an approver.
 * The application-wide event filter feeds input to the session, which keeps an approval from going
 * idle.
 */
#include "access_guard.h"

#include "features/staff/services/access_session.h"
#include "features/staff/widgets/pin_pad_dialog.h"

#include <QCoreApplication>
#include <QEvent>

namespace tavrin {

namespace {

class InputWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::Wheel:
            AccessSession::instance().touch();
            break;
        default:
            break;
        }
        // The base filter returns false, so events are only observed and still reach their
        // widgets.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void AccessGuard::require(QWidget* parent, Right right, std::function<void()> proceed)
{
    if (AccessSession::instance().allows(right)) {
        proceed();
        return;
    }
    PinPadDialog::ask(parent, right, [proceed = std::move(proceed)](const StaffMember& approver) {
        // The approval is stored before the step runs, so log rows and further right checks inside
        // it already see the approver.
        AccessSession::instance().approve(approver);
        proceed();
    });
}

void AccessGuard::watchInput()
{
    static InputWatcher* watcher = nullptr;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new InputWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

} // namespace tavrin
