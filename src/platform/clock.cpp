/*
 * Holds the process's one replaceable clock, made as a SystemClock on first use.
 */
#include "platform/clock.h"

#include <chrono>

namespace quorvel {

namespace {
std::shared_ptr<Clock> &installed()
{
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
} // namespace

DateTime SystemClock::now() const
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return DateTime::fromMicros(micros, false);
}

const Clock &Clock::instance() { return *installed(); }

void Clock::install(std::shared_ptr<Clock> clock)
{
    // A reference from instance() is good only until the next install, which drops this owner of
    // the old clock.
    installed() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

} // namespace quorvel
