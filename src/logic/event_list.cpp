/*
 * Filters and orders a season's events for a list, and classifies single events as running, live
 * or past. sortedEvents copies the matching events first and then sorts that copy, so the caller's
 * list is untouched. The current time is passed in and not read here, which makes results
 * repeatable and lets one sort use a single moment throughout. The recommended order builds on
 * recommendRank and on the district of the selected event.
 */
#include "logic/event_list.h"

#include <algorithm>
#include <cstdlib>

namespace quorvel {

namespace {

constexpr qint64 kOneDaySecs = 86400;

bool isRunning(const EventData &event, const DateTime &now) { return event.startDate <= now && now <= event.endDate; }

// The distance has no direction: an event that started two days ago is as near as one starting in
// two days.
qint64 distanceFrom(const DateTime &t, const DateTime &now)
{
    return std::llabs(t.microsSinceEpoch() - now.microsSinceEpoch());
}

// Only the event's fields are lowered here. The query must arrive in lower case, since one with
// capitals would find nothing.
bool matches(const EventData &event, const QString &query)
{
    return event.name.toLower().contains(query) || event.eventCode.toLower().contains(query)
        || event.location.toLower().contains(query);
}

// The district of the selected event, looked up in the whole season.
std::optional<QString> selectedDistrict(const QList<EventData> &events, const std::optional<QString> &selectedCode)
{
    // Yields nothing when no event is selected or its code is not in the list; recommendRank then
    // gives no event rank 1.
    if (!selectedCode)
        return std::nullopt;
    for (const EventData &event : events) {
        if (event.eventCode == *selectedCode)
            return event.districtCode;
    }
    return std::nullopt;
}

} // namespace

const QList<EventSort> &eventSortMenuOrder()
{
    static const QList<EventSort> order{EventSort::recommended, EventSort::dateAsc, EventSort::dateDesc,
                                        EventSort::az,          EventSort::za,      EventSort::type};
    return order;
}

QString eventSortMenuLabel(EventSort sort)
{
    switch (sort) {
    case EventSort::recommended: return QStringLiteral("Recommended");
    case EventSort::az: return QStringLiteral("A \u2192 Z");
    case EventSort::za: return QStringLiteral("Z \u2192 A");
    case EventSort::dateAsc: return QStringLiteral("Date \u2191");
    case EventSort::dateDesc: return QStringLiteral("Date \u2193");
    case EventSort::type: return QStringLiteral("Type");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new order lacks a label.
    return {};
}

QString eventSortChipLabel(EventSort sort)
{
    switch (sort) {
    case EventSort::az: return QStringLiteral("A\u2192Z");
    case EventSort::za: return QStringLiteral("Z\u2192A");
    default: return eventSortMenuLabel(sort);
    }
}

int recommendRank(const EventData &event, const DateTime &now, const std::optional<QString> &districtCode)
{
    // Running is tested before the district, so a running event of the selected district ranks 0,
    // not 1.
    if (isRunning(event, now))
        return 0;
    // An empty district code names no district: it must not group every event without one.
    if (districtCode && !districtCode->isEmpty() && event.districtCode == districtCode)
        return 1;
    return 2;
}

bool isEventLive(const EventData &event, const DateTime &now)
{
    // Both this limit and the one in isEventPast are strict. An event ending at 18:00 is live
    // until just before 18:00 the next day and past just after it; at that very moment it is
    // neither.
    return now > event.startDate && now < event.endDate.addSecs(kOneDaySecs);
}

bool isEventPast(const EventData &event, const DateTime &now) { return now > event.endDate.addSecs(kOneDaySecs); }

QList<EventData> sortedEvents(const QList<EventData> &events, const EventListQuery &q)
{
    QList<EventData> list;
    list.reserve(events.size());
    for (const EventData &event : events) {
        if (q.query.isEmpty() || matches(event, q.query))
            list.append(event);
    }

    auto byStart = [](const EventData &a, const EventData &b) { return a.startDate < b.startDate; };
    switch (q.sort) {
    case EventSort::recommended: {
        // The search goes through `events`, not `list`, so typing a query that hides the selected
        // event does not change the ranking.
        const std::optional<QString> district = selectedDistrict(events, q.selectedEventCode);
        const DateTime now = q.now;
        // Rank outweighs distance: a running event that began two days ago comes before a district
        // event starting tomorrow. Rank and distance depend on the fixed `now` and `district`,
        // which keeps the comparison consistent during the sort. Full ties keep their input order.
        std::stable_sort(list.begin(), list.end(), [&](const EventData &a, const EventData &b) {
            const int rankA = recommendRank(a, now, district);
            const int rankB = recommendRank(b, now, district);
            if (rankA != rankB)
                return rankA < rankB;
            return distanceFrom(a.startDate, now) < distanceFrom(b.startDate, now);
        });
        break;
    }
    case EventSort::az:
        // QString's < compares character codes, so capitals sort before small letters: "Zeta"
        // comes before "alpha".
        std::stable_sort(list.begin(), list.end(),
                         [](const EventData &a, const EventData &b) { return a.name < b.name; });
        break;
    case EventSort::za:
        // Swapping the operands keeps the comparison strict, as the sort requires; negating a.name
        // < b.name would make equal names each precede the other.
        std::stable_sort(list.begin(), list.end(),
                         [](const EventData &a, const EventData &b) { return b.name < a.name; });
        break;
    case EventSort::dateAsc: std::stable_sort(list.begin(), list.end(), byStart); break;
    case EventSort::dateDesc:
        std::stable_sort(list.begin(), list.end(),
                         [](const EventData &a, const EventData &b) { return b.startDate < a.startDate; });
        break;
    case EventSort::type:
        // Events of one type are ordered by start, earliest first.
        std::stable_sort(list.begin(), list.end(), [&](const EventData &a, const EventData &b) {
            if (a.type != b.type)
                return a.type < b.type;
            return byStart(a, b);
        });
        break;
    }
    return list;
}

QList<int> offeredSeasons(int currentYear)
{
    QList<int> seasons;
    // With 2024 the loop runs while the year is above 2018, giving 2024 down to 2019.
    for (int year = currentYear; year > currentYear - 6; --year)
        seasons.append(year);
    return seasons;
}

QList<EventData> eventsStartingIn(const QList<EventData> &events, int season)
{
    QList<EventData> out;
    // Only the start counts: an event running from 30 December into January belongs to the earlier
    // year.
    for (const EventData &event : events)
        if (event.startDate.toQDateTime().date().year() == season)
            out.append(event);
    return out;
}

} // namespace quorvel
