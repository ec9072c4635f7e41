#pragma once

#include "platform/clock.h"
#include "platform/timings.h"

#include <memory>

namespace quorvel::test {

// A clock that stands still until the test moves it.
class TestClock final : public Clock {
public:
    explicit TestClock(DateTime start = DateTime::fromMicros(1767225600000000LL))
        : now_(start)
    {}
    DateTime now() const override { return now_; }
    void set(DateTime t) { now_ = t; }
    void advanceMicros(qint64 micros) { now_ = now_.addMicros(micros); }
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }

private:
    DateTime now_;
};

// Installs a test clock for the scope of a test and restores the system clock afterwards.
class ScopedTestClock {
public:
    ScopedTestClock()
        : clock_(std::make_shared<TestClock>())
    {
        Clock::install(clock_);
    }
    ~ScopedTestClock() { Clock::install(nullptr); }
    TestClock *operator->() { return clock_.get(); }
    TestClock &operator*() { return *clock_; }

private:
    std::shared_ptr<TestClock> clock_;
};

// Shrunk timings for the scope of a test; restores the defaults afterwards.
class ScopedTimings {
public:
    explicit ScopedTimings(const Timings &t) { Timings::set(t); }
    ~ScopedTimings() { Timings::reset(); }
};

} // namespace quorvel::test
