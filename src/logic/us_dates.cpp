/*
 * Turns a DateTime into US English text by rebuilding it as a QDateTime, letting one shared locale
 * name the month and working out the year and 12-hour clock by hand.
 */
#include "logic/us_dates.h"

#include <QDateTime>
#include <QLocale>

namespace quorvel::usdates {

namespace {

const QLocale &usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QDateTime inOwnZone(const DateTime &dt)
{
    // Only the instant and the UTC flag carry over, so a time not marked UTC shows in the system's
    // zone.
    return QDateTime::fromMSecsSinceEpoch(dt.msecsSinceEpoch(), dt.isUtc() ? Qt::UTC : Qt::LocalTime);
}

} // namespace

QString monthDay(const DateTime &dt) { return usEnglish().toString(inOwnZone(dt).date(), QStringLiteral("MMM d")); }

QString yearMonthDay(const DateTime &dt)
{
    // Qt's calendar has no year 0 (1 BC is -1); the dates we read count it as 0 (events without
    // a date fall on it).
    const QDate date = inOwnZone(dt).date();
    // Qt's -1 becomes 0 and -2 becomes -1; positive years pass unchanged.
    const int year = date.year() < 0 ? date.year() + 1 : date.year();
    return monthDay(dt) + QStringLiteral(", ") + QString::number(year);
}

QString hourMinute(const DateTime &dt)
{
    const QTime time = inOwnZone(dt).time();
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString dateRange(const DateTime &start, const DateTime &end, bool withYear)
{
    if (withYear)
        return yearMonthDay(start) + QStringLiteral(" \u2013 ") + yearMonthDay(end);
    return monthDay(start) + QStringLiteral(" \u2013 ") + monthDay(end);
}

} // namespace quorvel::usdates
