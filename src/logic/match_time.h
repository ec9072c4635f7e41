#pragma once

#include "base/date_time.h"

#include <QString>
#include <optional>

namespace quorvel {

// A match time as the member's chosen match time zone reads it. Without an offset the time is
// returned unchanged; with one (minutes east of UTC) the result carries that zone's wall-clock
// reading (seconds kept, smaller parts dropped), whatever the machine's own zone.
DateTime applyTz(const DateTime &time, std::optional<int> offsetMinutes);

// "Mar 5 2:30 PM": the time after applyTz, in US English.
QString fmtMatchTime(const DateTime &time, std::optional<int> offsetMinutes);

} // namespace quorvel
