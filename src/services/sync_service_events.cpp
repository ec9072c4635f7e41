// Compatibility, the module manifest and settings, events, teams, matches and match details.
#include "services/sync_service.h"

#include "base/log.h"
#include "base/url_path.h"
#include "platform/timings.h"

#include <QCoroTimer>
#include <QJsonArray>

namespace quorvel {

namespace {

// Suspends the calling coroutine without blocking the event loop. The timer lives in the coroutine
// frame until it fires. Nothing here is tied to the service, which may be destroyed meanwhile, so
// callers must check for that afterwards.
QCoro::Task<void> pause(std::chrono::milliseconds wait)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await timer;
}

// Built from two apiPath calls because a fixed segment follows the event code. The alliance is
// lowercased, so "Red" and "red" ask for the same address.
QString matchDetailsPath(const QString &eventCode, int matchNumber, const QString &alliance)
{
    return apiPath({QStringLiteral("api"), QStringLiteral("events")}, {eventCode})
        + apiPath({QStringLiteral("match_details")}, {QString::number(matchNumber), alliance.toLower()});
}

} // namespace

QCoro::Task<std::optional<CompatibilityStatus>> SyncService::checkCompatibility(SessionWork session)
{
    const HttpResult reply = co_await call(session, "GET", QStringLiteral("/api/compatibility"), HeaderSet::client);
    // A 401 gives nullopt, the same value as an unreadable reply. An unreadable 2xx is not added
    // to repliesUnusable_ here, since noteUnreadable is not called; a 5xx is, inside call.
    if (reply.ok() && reply.statusCode() == 401)
        co_return std::nullopt;
    co_return readReply<CompatibilityStatus>(reply);
}

QCoro::Task<std::optional<QJsonObject>> SyncService::fetchModuleManifest(SessionWork session)
{
    const HttpResult reply = co_await call(session, "GET", QStringLiteral("/api/modules/manifest"), HeaderSet::none);
    // The manifest is handed on as the raw object; any 2xx status with an object body is accepted.
    co_return readJsonMap(reply);
}

QCoro::Task<bool> SyncService::updateEnabledModules(SessionWork session, QStringList moduleIds)
{
    if (!session.held())
        co_return false;
    const QByteArray body =
        orderedJsonObject({{QStringLiteral("enabled_modules"), QJsonArray::fromStringList(moduleIds)}});
    const HttpResult reply =
        co_await call(session, "PUT", QStringLiteral("/api/modules/settings"), HeaderSet::json, body);
    // Exactly 200 counts as saved: a 204 gives false, as does a failed exchange.
    co_return reply.ok() && reply.statusCode() == 200;
}

// Returns the task of fetchList directly, so the failure rules there apply: nullopt for no
// readable answer, an empty list when "events" is absent or null. Season 2025 is sent as
// season=2025.
QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchEvents(SessionWork session, int season)
{
    return fetchList(session, QStringLiteral("/api/events"), {{QStringLiteral("season"), QString::number(season)}},
                     QStringLiteral("events"));
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchTeams(SessionWork session, QString eventCode)
{
    const QString path =
        apiPath({QStringLiteral("api"), QStringLiteral("events")}, {eventCode}) + QStringLiteral("/teams");
    // The local path is copied into fetchList's coroutine frame, so it may go out of scope while
    // the request runs.
    return fetchList(session, path, {}, QStringLiteral("teams"));
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchMatches(SessionWork session, QString eventCode,
                                                                         std::optional<QString> tournamentLevel)
{
    const QString path =
        apiPath({QStringLiteral("api"), QStringLiteral("events")}, {eventCode}) + QStringLiteral("/matches");
    QMap<QString, QString> query;
    // Only an absent level leaves the query empty; a level that is present is inserted even if it
    // is an empty string.
    if (tournamentLevel)
        query.insert(QStringLiteral("tournament_level"), *tournamentLevel);
    return fetchList(session, path, std::move(query), QStringLiteral("matches"));
}

QCoro::Task<std::optional<QJsonObject>> SyncService::fetchMatchDetails(SessionWork session, QString eventCode,
                                                                       int matchNumber, QString alliance)
{
    const HttpResult reply =
        co_await call(session, "GET", matchDetailsPath(eventCode, matchNumber, alliance), HeaderSet::none);
    // Narrower than readJsonMap, which takes any 2xx. This is a single attempt: a 503 gives
    // nullopt at once.
    if (!reply.ok() || reply.statusCode() != 200)
        co_return std::nullopt;
    co_return readJsonMap(reply);
}

// Sends at most three requests with two waits between them. Replies of 503, 503, 200 give the
// object after both waits; a 404 on the first attempt gives nullopt with no wait. A 200 with an
// unreadable body also ends the loop, since only the status decides on a retry.
QCoro::Task<std::optional<QJsonObject>> SyncService::fetchMatchDetailsWithRetry(SessionWork session, QString eventCode,
                                                                                int matchNumber, QString alliance)
{
    // The server answers 503 while it is still fetching the official results: ask again later.
    constexpr int attempts = 3;
    const QString path = matchDetailsPath(eventCode, matchNumber, alliance);
    QPointer<SyncService> self(this);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const HttpResult reply = co_await call(session, "GET", path, HeaderSet::none);
        if (reply.ok() && reply.statusCode() == 200)
            co_return readJsonMap(reply);
        // An exchange that brought no reply is repeated just like a 503; any other status is
        // final.
        const bool tryAgain = !reply.ok() || reply.statusCode() == 503;
        // Tested before the wait, so the third failure returns immediately. self is checked too,
        // because the next round would run call on this object.
        if (!tryAgain || attempt == attempts || !self)
            co_return std::nullopt;
        const Timings &timings = Timings::current();
        // The first wait follows attempt 1 and the second follows attempt 2. The value is copied,
        // so nothing refers to the timings across the suspension.
        const std::chrono::milliseconds wait =
            attempt == 1 ? timings.matchDetailsRetryFirst : timings.matchDetailsRetrySecond;
        qCDebug(lcSync).noquote() << QStringLiteral("SyncService: match details %1 %2 not ready; asking again in %3 ms")
                                         .arg(matchNumber)
                                         .arg(alliance.toLower())
                                         .arg(wait.count());
        co_await pause(wait);
        // The service may have been destroyed during the pause, and looping again would then call
        // a member of a dead object.
        if (!self)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SyncService::selectEventForUser(SessionWork session, QString eventCode)
{
    if (!session.held())
        co_return false;
    const QByteArray body = orderedJsonObject({{QStringLiteral("event_code"), eventCode}});
    const HttpResult reply =
        co_await call(session, "PUT", QStringLiteral("/api/events/selection"), HeaderSet::json, body);
    // As with the module settings, only a 200 confirms the selection.
    co_return reply.ok() && reply.statusCode() == 200;
}

} // namespace quorvel
