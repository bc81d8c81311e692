#include "app_shell.h"

#include "features/backup/services/backup_runner.h"
#include "features/shifts/screens/shift_gate_screen.h"
#include "features/splash/screens/splash_screen.h"
#include "shell/pos_terminal_screen.h"

namespace tavrin {

AppShell::AppShell(QWidget* parent) : ScreenHost(parent) {}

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

void AppShell::showGate(int fadeMs)
{
    auto* gate = new ShiftGateScreen();
    connect(gate, &ShiftGateScreen::shiftOpened, this, [this, gate](const Shift& shift) {
        if (current() == gate)
            showFrame(shift);
    });
    replace(gate, fadeMs);
}

void AppShell::showFrame(const Shift& shift)
{
    auto* frame = new PosTerminalScreen(shift);
    connect(frame, &PosTerminalScreen::shiftClosed, this, [this, frame] {
        BackupRunner::instance().request(BackupService::Trigger::ShiftClosed);
        if (current() == frame)
            showGate(kFrameToGateFadeMs);
    });
    replace(frame);
}

} // namespace tavrin
