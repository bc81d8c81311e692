/*
 * Counts wrong PINs in a row, turns the fifth into a timed lock and starts counting afresh.
 */
#include "pin_lockout.h"

#include "core/platform/clock.h"

#include <algorithm>

namespace tavrin {

bool PinLockout::recordFailure()
{
    if (++m_failures < kAttempts)
        return false;
    m_failures = 0;
    m_lockedUntil = tavrin::now().addMSecs(m_nextLockMs);
    // Locks run 30, 60, 120, 240 and 480 s, then 900 s, because 960 would pass the cap.
    m_nextLockMs = std::min(m_nextLockMs * 2, kLongestLockMs);
    return true;
}

void PinLockout::recordSuccess()
{
    m_failures = 0;
    m_nextLockMs = kFirstLockMs;
    m_lockedUntil = {};
}

qint64 PinLockout::remainingMs() const
{
    if (!m_lockedUntil.isValid())
        return 0;
    return std::max<qint64>(0, tavrin::now().msecsTo(m_lockedUntil));
}

PinLockout& PinLockout::shared()
{
    static PinLockout lockout;
    return lockout;
}

} // namespace tavrin
