#pragma once

#include "base/date_time.h"

#include <memory>

namespace quorvel {

// Source of "now". The process uses the system clock; tests install a clock they can move.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0; // local time

    DateTime nowUtc() const { return now().toUtc(); }
    qint64 nowMicros() const { return now().microsSinceEpoch(); }

    static const Clock &instance();
    // Installs a clock for the process (tests); nullptr restores the system clock.
    static void install(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};

} // namespace quorvel
