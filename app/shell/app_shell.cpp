/*
 * Moves the program from splash to gate to frame and back to the gate, by connecting to each
 * screen's signal and then replacing the screen shown. Along the way it signs people out at the
 * gate, asks for a backup when a shift closes and reports a broken activity log.
 */
#include "app_shell.h"

#include "shell/feature_hooks.h"

#include "features/backup/services/backup_runner.h"
#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/widgets/snack_bar.h"
#include "features/shifts/screens/shift_gate_screen.h"
#include "features/staff/services/access_session.h"
#include "features/splash/screens/splash_screen.h"
#include "shell/pos_terminal_screen.h"

namespace tavrin {

// The hooks are filled before the shell builds its first screen, so the screens find them set.
AppShell::AppShell(QWidget* parent) : ScreenHost(parent)
{
    FeatureHooks::install();
}

// Each screen moves on only while it is the one shown: a screen already replaced (and waiting
// for its deferred delete) may still fire, and must change nothing.

void AppShell::showSplash(SplashScreen* splash)
{
    connect(splash, &SplashScreen::finished, this, [this, splash] {
        if (current() == splash)
            showGate(splash->timing().crossFadeMs);
    });
    replace(splash);
}

// Each return to the gate signs the last person out. The check of the log starts at the first
// gate; later calls find it already started.
void AppShell::showGate(int fadeMs)
{
    checkChain();
    AccessSession::instance().signOut();
    auto* gate = new ShiftGateScreen();
    connect(gate, &ShiftGateScreen::shiftOpened, this, [this, gate](const Shift& shift) {
        if (current() == gate)
            showFrame(shift);
    });
    replace(gate, fadeMs);
}

void AppShell::checkChain()
{
    if (m_chainCheckStarted)
        return;
    m_chainCheckStarted = true;
    // A check that fails to run leaves both results false, so chainChecked() tells "not known"
    // from "in order".
    async::run(Lane::Database, this, [] { return AuditLog::verify(DatabaseHelper::instance().database()).ok; },
        [this](bool ok) {
            m_chainChecked = true;
            m_chainBroken = !ok;
            warnIfChainBroken();
        },
        async::ignoreErrors(QStringLiteral("the start-up check of the activity log")));
}

// Told to the owner (anyone when staff are off), on the working frame, once.
void AppShell::warnIfChainBroken()
{
    auto* frame = qobject_cast<PosTerminalScreen*>(current());
    if (!m_chainBroken || m_chainWarned || !frame)
        return;
    const AccessSession& session = AccessSession::instance();
    if (session.enabled() && !(session.person() && session.person()->role == StaffRole::Owner))
        return;
    m_chainWarned = true;
    SnackBar::show(frame, AuditLog::kBrokenText, SnackBar::Kind::Error, kChainWarningMs);
}

void AppShell::showFrame(const Shift& shift)
{
    // With staff off nobody signs in by PIN, so the name on the shift stands for the person at the
    // till.
    if (!AccessSession::instance().enabled())
        AccessSession::instance().signInName(shift.cashierName);
    auto* frame = new PosTerminalScreen(shift);
    connect(frame, &PosTerminalScreen::shiftClosed, this, [this, frame] {
        // Asked for before the test of the current screen, so a closed shift gets its backup even
        // if its frame was already replaced.
        BackupRunner::instance().request(BackupService::Trigger::ShiftClosed);
        if (current() == frame)
            showGate(kFrameToGateFadeMs);
    });
    replace(frame);
    warnIfChainBroken();
}

} // namespace tavrin
