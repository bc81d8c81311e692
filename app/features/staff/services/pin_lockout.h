#pragma once

#include <QDateTime>

namespace tavrin {

// Wrong PINs in a row lock a PIN pad: after 5 the pad locks for 30 s, each further lock twice as
// long as the one before, at most 15 minutes. A right PIN starts over. Time comes from the
// program's clock (core/platform/clock.h), so tests move it instead of waiting.
class PinLockout {
public:
    static constexpr int kAttempts = 5;
    static constexpr qint64 kFirstLockMs = 30'000;
    static constexpr qint64 kLongestLockMs = 15 * 60'000;

    // Counts a wrong PIN; returns true when this one locked the pad.
    bool recordFailure();
    void recordSuccess();
    bool isLocked() const { return remainingMs() > 0; }
    qint64 remainingMs() const;
    // The length of the lock the next 5 wrong PINs would bring.
    qint64 nextLockMs() const { return m_nextLockMs; }

    // The pad of the whole program: one count however many pads are opened and closed.
    static PinLockout& shared();

private:
    int m_failures = 0;
    qint64 m_nextLockMs = kFirstLockMs;
    QDateTime m_lockedUntil;
};

} // namespace tavrin
