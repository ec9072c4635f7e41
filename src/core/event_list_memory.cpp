/*
 * Looks up a kept list by season or level and returns it by value, so callers hold their own copy.
 */
#include "core/event_list_memory.h"

namespace quorvel {

std::optional<QList<EventData>> EventListMemory::events(int season) const
{
    const auto it = eventsBySeason_.constFind(season);
    // A kept empty list is still returned; nullopt means nothing is kept for this season.
    if (it == eventsBySeason_.cend())
        return std::nullopt;
    return *it;
}

std::optional<QList<FrcMatch>> EventListMemory::matches(const QString &level) const
{
    const auto it = matchesByLevel_.constFind(level);
    if (it == matchesByLevel_.cend())
        return std::nullopt;
    return *it;
}

void EventListMemory::clear()
{
    eventsBySeason_.clear();
    matchesByLevel_.clear();
    matchesFetches_ = 0;
}

} // namespace quorvel
