// The season's events, the selected event's teams and matches, and the choice of the event.
// A refresh that fails in any way keeps the list it would have replaced and does not notify.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "logic/event_list.h"
#include "logic/match_list.h"
#include "services/sync_service.h"

#include <QScopeGuard>

namespace quorvel {

namespace keys = controller_keys;

namespace {

// Every item read, or nothing when one cannot be read.
template<typename T>
std::optional<QList<T>> readAll(const QList<QJsonObject> &items)
{
    QList<T> list;
    list.reserve(items.size());
    try {
        for (const QJsonObject &item : items)
            list.append(T::fromJson(item));
    } catch (const std::exception &e) {
        qCWarning(lcController).noquote() << QStringLiteral("AppController: a fetched list is not read: ")
                + QString::fromUtf8(e.what());
        return std::nullopt;
    }
    return list;
}

} // namespace

QCoro::Task<bool> AppController::refreshEvents(SessionWork session, int season)
{
    QPointer<AppController> self(this);
    PreferencesStore &store = prefs();
    const QString seasonKey = QStringLiteral("selectedSeason");
    keys::noteWrite(store.setInt(seasonKey, season), store, seasonKey);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return false;
    const std::optional<QList<QJsonObject>> items = co_await sync->fetchEvents(session, season);
    if (!self || !items)
        co_return false;
    const std::optional<QList<EventData>> events = readAll<EventData>(*items);
    if (!events)
        co_return false;
    events_ = *events;
    eventLists_.keepEvents(season, events_);
    saveList(keys::events, events_);
    notifyListeners();
    co_return true;
}

QList<EventData> AppController::eventsOfSeason(int season) const
{
    if (std::optional<QList<EventData>> fetched = eventLists_.events(season))
        return *fetched;
    return eventsStartingIn(events_, season);
}

QList<FrcMatch> AppController::eventMatchesOfLevel(const QString &tournamentLevel) const
{
    if (std::optional<QList<FrcMatch>> fetched = eventLists_.matches(tournamentLevel))
        return *fetched;
    return matchesOfLevel(eventMatches_, tournamentLevel);
}

QCoro::Task<bool> AppController::loadEventTeams(SessionWork session, QString eventCode)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return false;
    const std::optional<QList<QJsonObject>> items = co_await sync->fetchTeams(session, eventCode);
    // The teams of an event that is no longer selected are of no use.
    if (!self || !items || selectedEventCode_ != eventCode)
        co_return false;
    const std::optional<QList<EventTeam>> teams = readAll<EventTeam>(*items);
    if (!teams)
        co_return false;
    eventTeams_ = *teams;
    saveList(keys::eventTeams, eventTeams_);
    co_return true;
}

QCoro::Task<bool> AppController::loadEventMatches(SessionWork session, QString eventCode,
                                                  std::optional<QString> tournamentLevel)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return false;
    const quint64 fetch = eventLists_.nextMatchesFetch();
    const std::optional<QList<QJsonObject>> items = co_await sync->fetchMatches(session, eventCode, tournamentLevel);
    if (!self || !items || selectedEventCode_ != eventCode)
        co_return false;
    const std::optional<QList<FrcMatch>> matches = readAll<FrcMatch>(*items);
    if (!matches)
        co_return false;
    eventLists_.keepMatches(tournamentLevel.value_or(QString()), *matches);
    // A fetch overtaken by a later one keeps its list for its level only.
    if (eventLists_.isNewestMatchesFetch(fetch)) {
        eventMatches_ = *matches;
        saveList(keys::eventMatches, eventMatches_);
    }
    co_return true;
}

void AppController::dropEventLists()
{
    eventTeams_ = {};
    eventMatches_ = {};
    eventLists_.forgetMatches();
}

QCoro::Task<bool> AppController::refreshTeams(SessionWork session)
{
    QPointer<AppController> self(this);
    if (!selectedEventCode_)
        co_return false;
    const bool replaced = co_await loadEventTeams(session, *selectedEventCode_);
    if (self && replaced)
        notifyListeners();
    co_return replaced;
}

QCoro::Task<bool> AppController::refreshMatches(SessionWork session, std::optional<QString> tournamentLevel)
{
    QPointer<AppController> self(this);
    if (!selectedEventCode_)
        co_return false;
    const bool fetched = co_await loadEventMatches(session, *selectedEventCode_, tournamentLevel);
    if (self && fetched)
        notifyListeners();
    co_return fetched;
}

QCoro::Task<void> AppController::refreshEventData(SessionWork session)
{
    QPointer<AppController> self(this);
    if (!selectedEventCode_)
        co_return;
    const QString eventCode = *selectedEventCode_;
    // Each list on its own: teams that fail to load do not keep the matches from loading.
    const bool teams = co_await loadEventTeams(session, eventCode);
    if (!self)
        co_return;
    const bool matches = co_await loadEventMatches(session, eventCode, std::nullopt);
    if (self && (teams || matches))
        notifyListeners();
}

QCoro::Task<void> AppController::followSelectedEvent()
{
    QPointer<AppController> self(this);
    // A load under way goes on with whatever event is selected when it ends.
    if (eventDataLoading_)
        co_return;
    eventDataLoading_ = true;
    // The load is the session's held as it begins (the answer that named the event).
    const SessionWork session = sessionWork();
    // A selection under way loads its event itself: a second load would only overtake it.
    while (selectedEventCode_ && sync_ && selectingEvent_ != selectedEventCode_
           && !(eventDataFor_ == selectedEventCode_ && !eventMatches_.isEmpty())) {
        const QString eventCode = *selectedEventCode_;
        const bool teams = co_await loadEventTeams(session, eventCode);
        if (!self)
            co_return;
        const bool matches = co_await loadEventMatches(session, eventCode, std::nullopt);
        if (!self)
            co_return;
        if (matches)
            eventDataFor_ = eventCode;
        if (teams || matches)
            notifyListeners();
        // Loaded (or failed) for the event still selected: done. Another one selected meanwhile
        // found this load under way and left its own to it; what came back was dropped.
        if (selectedEventCode_ == eventCode)
            break;
    }
    eventDataLoading_ = false;
}

QCoro::Task<void> AppController::selectEvent(SessionWork session, QString eventCode)
{
    QPointer<AppController> self(this);
    if (!mayChangeUnder(session, "selectEvent"))
        co_return;
    noteEventSelection();
    selectingEvent_ = eventCode;
    // Over with the selection, whichever way it ends.
    const auto selected = qScopeGuard([self, eventCode] {
        if (self && self->selectingEvent_ == eventCode)
            self->selectingEvent_.reset();
    });
    // Another event's teams and matches must not show under this one, even when its own fail.
    const bool otherEvent = selectedEventCode_ != eventCode;
    selectedEventCode_ = eventCode;
    if (otherEvent)
        dropEventLists();
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setString(keys::selectedEventCode, eventCode), store, keys::selectedEventCode);

    // The lists go before anything waits: whatever the server answers, and whoever holds the
    // device by then, they are this choice's.
    scoutingReports_ = {};
    pitReports_ = {};
    // Emptied without a save: the next change compares the whole list.
    encoded_->match.distrust();
    encoded_->pit.distrust();
    QStringList removed{keys::scoutingReports, keys::pitReports};
    if (otherEvent)
        removed << keys::eventTeams << keys::eventMatches;
    co_await removeListKeys(removed);
    if (!self)
        co_return;
    if (QPointer<SyncService> sync = sync_) {
        co_await sync->selectEventForUser(session, eventCode);
        if (!self)
            co_return;
    }
    co_await refreshEventData(session);
    if (!self)
        co_return;
    if (selectedEventCode_ == eventCode && !eventMatches_.isEmpty())
        eventDataFor_ = eventCode;
    if (sync_)
        syncRun_->requestRun();
    notifyListeners();
}

} // namespace quorvel
