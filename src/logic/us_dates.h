#pragma once

#include "base/date_time.h"

#include <QString>

namespace quorvel::usdates {

// Dates and times as US English shows them, each in the time's own zone (UTC or local).
QString monthDay(const DateTime &dt);     // "Mar 20"
QString yearMonthDay(const DateTime &dt); // "Mar 20, 2025"
QString hourMinute(const DateTime &dt);   // "3:05 PM"

// "Mar 20 – Mar 22" (a spaced en dash), or with years when `withYear`.
QString dateRange(const DateTime &start, const DateTime &end, bool withYear = false);

} // namespace quorvel::usdates
