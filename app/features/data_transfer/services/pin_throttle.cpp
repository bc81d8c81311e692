/*
 * Keeps the recent wrong guesses of each address and a running total for the share; recordWrong()
 * updates both and stores the block's end, which blockedForMs() compares with the same clock.
 */
#include "pin_throttle.h"

#include <QElapsedTimer>

#include <algorithm>

namespace tavrin {

namespace {

qint64 steadyMs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

PinThrottle::PinThrottle(std::function<qint64()> clockMs)
    : m_clockMs(clockMs ? std::move(clockMs) : std::function<qint64()>(steadyMs))
{
}

qint64 PinThrottle::blockedForMs(const QString& address) const
{
    const auto it = m_addresses.constFind(address);
    if (it == m_addresses.cend())
        return 0;
    return std::max<qint64>(0, it->blockedUntil - m_clockMs());
}

PinThrottle::Verdict PinThrottle::recordWrong(const QString& address)
{
    const qint64 now = m_clockMs();
    ++m_wrongInShare;
    AddressState& state = m_addresses[address];
    state.recentWrong.removeIf([now](qint64 at) { return now - at >= kWindowMs; });
    state.recentWrong.append(now);
    Verdict verdict = Verdict::Counted;
    if (state.recentWrong.size() >= kWrongPerWindow) {
        // The block counts 0, 1 and 2 give 60, 120 and 240 seconds; at 6 the shift gives 3840, cut
        // to 3600. Capping the shift at 20 prevents overflow.
        const qint64 length = std::min(kLongestBlockMs, kFirstBlockMs << std::min(state.blocks, 20));
        ++state.blocks;
        state.blockedUntil = now + length;
        state.recentWrong.clear();
        verdict = Verdict::AddressBlocked;
    }
    // Checked last so that the share's limit outranks an address block.
    if (m_wrongInShare >= kWrongPerShare)
        verdict = Verdict::ShareExhausted;
    return verdict;
}

void PinThrottle::reset()
{
    m_addresses.clear();
    m_wrongInShare = 0;
}

} // namespace tavrin
