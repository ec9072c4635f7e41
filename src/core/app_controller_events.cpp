// The season's events, the selected event's teams and matches, and the choice of the event.
// A refresh that fails in any way keeps the list it would have replaced and says nothing.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "services/sync_service.h"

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
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return list;
}

} // namespace

QCoro::Task<void> AppController::refreshEvents(int season)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return;
    const std::optional<QList<QJsonObject>> items = co_await sync->fetchEvents(season);
    if (!self || !items)
        co_return;
    const std::optional<QList<EventData>> events = readAll<EventData>(*items);
    if (!events)
        co_return;
    events_ = *events;
    saveList(keys::events, events_);
    notifyListeners();
}

QCoro::Task<bool> AppController::loadEventTeams(QString eventCode)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return false;
    const std::optional<QList<QJsonObject>> items = co_await sync->fetchTeams(eventCode);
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

QCoro::Task<bool> AppController::loadEventMatches(QString eventCode, std::optional<QString> tournamentLevel)
{
    QPointer<AppController> self(this);
    QPointer<SyncService> sync = sync_;
    if (!sync)
        co_return false;
    const std::optional<QList<QJsonObject>> items = co_await sync->fetchMatches(eventCode, tournamentLevel);
    if (!self || !items || selectedEventCode_ != eventCode)
        co_return false;
    const std::optional<QList<FrcMatch>> matches = readAll<FrcMatch>(*items);
    if (!matches)
        co_return false;
    eventMatches_ = *matches;
    saveList(keys::eventMatches, eventMatches_);
    co_return true;
}

QCoro::Task<void> AppController::refreshTeams()
{
    QPointer<AppController> self(this);
    if (!selectedEventCode_)
        co_return;
    const bool replaced = co_await loadEventTeams(*selectedEventCode_);
    if (self && replaced)
        notifyListeners();
}

QCoro::Task<void> AppController::refreshMatches(std::optional<QString> tournamentLevel)
{
    QPointer<AppController> self(this);
    if (!selectedEventCode_)
        co_return;
    const bool replaced = co_await loadEventMatches(*selectedEventCode_, tournamentLevel);
    if (self && replaced)
        notifyListeners();
}

QCoro::Task<void> AppController::refreshEventData()
{
    QPointer<AppController> self(this);
    if (!selectedEventCode_)
        co_return;
    const QString eventCode = *selectedEventCode_;
    const bool teams = co_await loadEventTeams(eventCode);
    if (!self || !teams)
        co_return;
    // Teams already replaced are announced even when the matches fail.
    co_await loadEventMatches(eventCode, std::nullopt);
    if (!self)
        co_return;
    notifyListeners();
}

QCoro::Task<void> AppController::selectEvent(QString eventCode)
{
    QPointer<AppController> self(this);
    noteEventSelection();
    selectedEventCode_ = eventCode;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setString(keys::selectedEventCode, eventCode), store, keys::selectedEventCode);

    if (QPointer<SyncService> sync = sync_) {
        co_await sync->selectEventForUser(eventCode);
        if (!self)
            co_return;
    }
    scoutingReports_ = {};
    pitReports_ = {};
    const QStringList removed{keys::scoutingReports, keys::pitReports};
    co_await removeListKeys(removed);
    if (!self)
        co_return;
    co_await refreshEventData();
    if (!self)
        co_return;
    if (sync_)
        syncRun_->requestRun();
    notifyListeners();
}

} // namespace quorvel
