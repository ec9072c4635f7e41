#pragma once

#include "models/event_data.h"
#include "models/frc_match.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// The lists fetched this session, by the choice they were fetched for (a season; a level of the
// selected event), so a page never shows one choice's list under another's label. Memory only;
// the stored lists stay the controller's.
class EventListMemory {
public:
    void keepEvents(int season, const QList<EventData> &events) { eventsBySeason_.insert(season, events); }
    std::optional<QList<EventData>> events(int season) const;

    // `level` empty: every level (the fetch that follows the choice of an event).
    void keepMatches(const QString &level, const QList<FrcMatch> &matches) { matchesByLevel_.insert(level, matches); }
    std::optional<QList<FrcMatch>> matches(const QString &level) const;
    void forgetMatches() { matchesByLevel_.clear(); }

    // Each matches fetch takes a number; only the newest one may replace the shared list.
    quint64 nextMatchesFetch() { return ++matchesFetches_; }
    bool isNewestMatchesFetch(quint64 fetch) const { return fetch == matchesFetches_; }

    void clear();

private:
    QHash<int, QList<EventData>> eventsBySeason_;
    QHash<QString, QList<FrcMatch>> matchesByLevel_;
    quint64 matchesFetches_ = 0;
};

} // namespace quorvel
