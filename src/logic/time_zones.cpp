/*
 * Holds the fixed list of time zones and turns UTC offsets in minutes into labels, filtered rows
 * and row indexes. The list is built on the first call of timeZoneChoices and shared by reference
 * from then on. The lookups scan it from the top, so the first row with an offset wins. A missing
 * offset stands for the device's own zone and is compared like any other value.
 */
#include "logic/time_zones.h"

#include <cstdlib>

namespace quorvel {

namespace {

const QString kMinus = QString(QChar(0x2212));

TimeZoneChoice row(const char *hours, const char *place, int offset)
{
    // Only the hours are in the label when the replacement runs, so a hyphen in a place name would
    // stay. "-3:30" with "Newfoundland" gives "UTC−3:30 (Newfoundland)".
    QString label = QStringLiteral("UTC") + QString::fromUtf8(hours);
    label.replace(QLatin1Char('-'), kMinus);
    return TimeZoneChoice{label + QStringLiteral(" (") + QString::fromUtf8(place) + QLatin1Char(')'), offset};
}

} // namespace

const QList<TimeZoneChoice> &timeZoneChoices()
{
    static const QList<TimeZoneChoice> rows{
        TimeZoneChoice{QStringLiteral("Device Default"), std::nullopt},
        row("-12", "Baker Island", -720),
        row("-11", "Samoa", -660),
        row("-10", "Hawaii", -600),
        row("-9", "Alaska", -540),
        row("-8", "Pacific", -480),
        row("-7", "Mountain", -420),
        row("-6", "Central", -360),
        row("-5", "Eastern", -300),
        row("-4", "Atlantic", -240),
        row("-3:30", "Newfoundland", -210),
        row("-3", "Argentina", -180),
        row("-1", "Azores", -60),
        row("+0", "GMT/London", 0),
        row("+1", "Central Europe", 60),
        row("+2", "Eastern Europe", 120),
        row("+3", "Moscow", 180),
        row("+3:30", "Iran", 210),
        row("+4", "Gulf", 240),
        row("+5", "Pakistan", 300),
        row("+5:30", "India", 330),
        row("+6", "Bangladesh", 360),
        row("+7", "Thailand", 420),
        row("+8", "China/Singapore", 480),
        row("+9", "Japan/Korea", 540),
        row("+9:30", "ACST", 570),
        row("+10", "AEST", 600),
        row("+11", "AEDT", 660),
        row("+12", "New Zealand", 720),
    };
    return rows;
}

QString storedTimeZoneLabel(std::optional<int> stored)
{
    if (!stored)
        return QStringLiteral("Device Default");
    for (const TimeZoneChoice &choice : timeZoneChoices())
        if (choice.offset == stored)
            return choice.label;
    return QStringLiteral("Unknown");
}

QString deviceTimeZoneLabel(int deviceOffsetMinutes)
{
    // An empty offset never equals a number, so "Device Default" cannot be the answer here.
    for (const TimeZoneChoice &choice : timeZoneChoices())
        if (choice.offset == deviceOffsetMinutes)
            return choice.label;
    // The sign is written apart from the magnitude, since -30 / 60 is 0 and would lose it. For 345
    // minutes, 345 / 60 is 5 and 345 % 60 is 45, which gives "UTC+5:45 (Device)".
    const int magnitude = std::abs(deviceOffsetMinutes);
    return QStringLiteral("UTC%1%2:%3 (Device)")
        .arg(deviceOffsetMinutes >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        .arg(magnitude / 60)
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QList<TimeZoneChoice> filterTimeZones(const QString &query)
{
    if (query.isEmpty())
        return timeZoneChoices();
    const QString needle = query.toLower();
    QList<TimeZoneChoice> found;
    for (const TimeZoneChoice &choice : timeZoneChoices())
        if (choice.label.toLower().contains(needle))
            found.append(choice);
    return found;
}

// The index counts within the rows passed in, so it changes with the filter, and a choice the
// filter has hidden gives -1.
int selectedTimeZoneRow(const QList<TimeZoneChoice> &rows, std::optional<int> stored)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).offset == stored)
            return int(i);
    return -1;
}

} // namespace quorvel
