/*
 * Keeps one process-wide clock behind a shared pointer that is read and replaced atomically, and
 * starts with the system clock until another is installed.
 */
#include "clock.h"

#include <atomic>

namespace tavrin {

namespace {
std::shared_ptr<Clock>& slot()
{
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
} // namespace

const Clock& Clock::current()
{
    return *std::atomic_load(&slot());
}

void Clock::install(std::shared_ptr<Clock> clock)
{
    if (!clock)
        clock = std::make_shared<SystemClock>();
    std::atomic_store(&slot(), std::move(clock));
}

} // namespace tavrin
