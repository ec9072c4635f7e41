#include "logic/match_time.h"

#include "logic/us_dates.h"

namespace quorvel {

DateTime applyTz(const DateTime &time, std::optional<int> offsetMinutes)
{
    if (!offsetMinutes)
        return time;
    // The zone's wall clock, read from a UTC time moved by the offset.
    const QDateTime wall = time.toUtc().addSecs(qint64(*offsetMinutes) * 60).toQDateTime();
    const QDate d = wall.date();
    const QTime t = wall.time();
    const int year = d.year() < 0 ? d.year() + 1 : d.year(); // QDate has no year 0
    if (const auto local = DateTime::fromFields(year, d.month(), d.day(), t.hour(), t.minute(), t.second(), 0, false))
        return *local;
    // That reading falls into a gap of the machine's zone (a daylight-saving change): keep the
    // reading as a UTC time, which shows the same fields.
    return *DateTime::fromFields(year, d.month(), d.day(), t.hour(), t.minute(), t.second(), 0, true);
}

QString fmtMatchTime(const DateTime &time, std::optional<int> offsetMinutes)
{
    const DateTime shown = applyTz(time, offsetMinutes);
    return usdates::monthDay(shown) + QLatin1Char(' ') + usdates::hourMinute(shown);
}

} // namespace quorvel
