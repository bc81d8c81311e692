#pragma once

#include "core/widgets/screen_host.h"

namespace tavrin {

class SplashScreen;
struct Shift;

// The window's content and the program's one path through its screens: splash, shift gate,
// the working frame of a shift, and back to the gate when the shift is closed. The screens only
// signal that they are done; the shell decides what comes next.
class AppShell : public ScreenHost {
    Q_OBJECT
public:
    static constexpr int kFrameToGateFadeMs = 300;
    static constexpr int kChainWarningMs = 15000;

    explicit AppShell(QWidget* parent = nullptr);

    // Takes ownership; the gate follows once the splash has finished.
    void showSplash(SplashScreen* splash);
    void showGate(int fadeMs = 0);
    void showFrame(const Shift& shift);

    // The start-up check of the activity log's chain (in the background; sales go on).
    bool chainChecked() const { return m_chainChecked; }
    bool chainBroken() const { return m_chainBroken; }

private:
    void checkChain();
    void warnIfChainBroken();

    bool m_chainCheckStarted = false;
    bool m_chainChecked = false;
    bool m_chainBroken = false;
    bool m_chainWarned = false;
};

} // namespace tavrin
