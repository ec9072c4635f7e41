#pragma once

#include "base/date_time.h"
#include "models/event_data.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// Orders the events tab offers. The values keep their declaration order; the menu lists them
// in its own order (eventSortMenuOrder).
enum class EventSort { recommended, az, za, dateAsc, dateDesc, type };

// Recommended, Date ↑, Date ↓, A → Z, Z → A, Type.
const QList<EventSort> &eventSortMenuOrder();
// "A → Z" in the menu, "A→Z" on the chip.
QString eventSortMenuLabel(EventSort sort);
QString eventSortChipLabel(EventSort sort);

// 0 while the event runs (start ≤ now ≤ end), 1 when it is in the given (non-empty) district,
// else 2.
int recommendRank(const EventData &event, const DateTime &now, const std::optional<QString> &districtCode);

// Live: strictly after the start and strictly before a day past the end. The day of grace is on
// purpose: an event that ended this evening still shows as live though it no longer ranks as
// running.
bool isEventLive(const EventData &event, const DateTime &now);
// More than a day past the end.
bool isEventPast(const EventData &event, const DateTime &now);

struct EventListQuery {
    QString query; // lower-cased search text, not trimmed
    EventSort sort = EventSort::recommended;
    std::optional<QString> selectedEventCode;
    DateTime now;
};

// The events that match the search, in the chosen order. `events` is the whole season's list:
// the selected event's district is looked up there, not in the filtered list.
QList<EventData> sortedEvents(const QList<EventData> &events, const EventListQuery &query);

// The events that start in the season's year (in the time their date was read in).
QList<EventData> eventsStartingIn(const QList<EventData> &events, int season);

// The seasons offered: the given year and the five before it, newest first.
QList<int> offeredSeasons(int currentYear);

} // namespace quorvel
