// Compatibility, the module manifest and settings, events, teams, matches and match details.
#include "services/sync_service.h"

#include "base/log.h"
#include "base/url_path.h"
#include "platform/timings.h"

#include <QCoroTimer>
#include <QJsonArray>

namespace quorvel {

namespace {

QCoro::Task<void> pause(std::chrono::milliseconds wait)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await timer;
}

QString matchDetailsPath(const QString &eventCode, int matchNumber, const QString &alliance)
{
    return apiPath({QStringLiteral("api"), QStringLiteral("events")}, {eventCode})
        + apiPath({QStringLiteral("match_details")}, {QString::number(matchNumber), alliance.toLower()});
}

} // namespace

QCoro::Task<std::optional<CompatibilityStatus>> SyncService::checkCompatibility()
{
    const HttpResult reply = co_await call("GET", QStringLiteral("/api/compatibility"), HeaderSet::client);
    if (reply.ok() && reply.statusCode() == 401)
        co_return std::nullopt;
    co_return readReply<CompatibilityStatus>(reply);
}

QCoro::Task<std::optional<QJsonObject>> SyncService::fetchModuleManifest()
{
    const HttpResult reply = co_await call("GET", QStringLiteral("/api/modules/manifest"), HeaderSet::none);
    co_return readJsonMap(reply);
}

QCoro::Task<bool> SyncService::updateEnabledModules(QStringList moduleIds)
{
    if (!isAuthenticated())
        co_return false;
    const QByteArray body =
        orderedJsonObject({{QStringLiteral("enabled_modules"), QJsonArray::fromStringList(moduleIds)}});
    const HttpResult reply = co_await call("PUT", QStringLiteral("/api/modules/settings"), HeaderSet::json, body);
    co_return reply.ok() && reply.statusCode() == 200;
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchEvents(int season)
{
    return fetchList(QStringLiteral("/api/events"), {{QStringLiteral("season"), QString::number(season)}},
                     QStringLiteral("events"));
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchTeams(QString eventCode)
{
    const QString path =
        apiPath({QStringLiteral("api"), QStringLiteral("events")}, {eventCode}) + QStringLiteral("/teams");
    return fetchList(path, {}, QStringLiteral("teams"));
}

QCoro::Task<std::optional<QList<QJsonObject>>> SyncService::fetchMatches(QString eventCode,
                                                                         std::optional<QString> tournamentLevel)
{
    const QString path =
        apiPath({QStringLiteral("api"), QStringLiteral("events")}, {eventCode}) + QStringLiteral("/matches");
    QMap<QString, QString> query;
    if (tournamentLevel)
        query.insert(QStringLiteral("tournament_level"), *tournamentLevel);
    return fetchList(path, std::move(query), QStringLiteral("matches"));
}

QCoro::Task<std::optional<QJsonObject>> SyncService::fetchMatchDetails(QString eventCode, int matchNumber,
                                                                       QString alliance)
{
    const HttpResult reply = co_await call("GET", matchDetailsPath(eventCode, matchNumber, alliance), HeaderSet::none);
    if (!reply.ok() || reply.statusCode() != 200)
        co_return std::nullopt;
    co_return readJsonMap(reply);
}

QCoro::Task<std::optional<QJsonObject>> SyncService::fetchMatchDetailsWithRetry(QString eventCode, int matchNumber,
                                                                                QString alliance)
{
    // The server answers 503 while it is still fetching the official results: ask again later.
    constexpr int attempts = 3;
    const QString path = matchDetailsPath(eventCode, matchNumber, alliance);
    QPointer<SyncService> self(this);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const HttpResult reply = co_await call("GET", path, HeaderSet::none);
        if (reply.ok() && reply.statusCode() == 200)
            co_return readJsonMap(reply);
        const bool tryAgain = !reply.ok() || reply.statusCode() == 503;
        if (!tryAgain || attempt == attempts || !self)
            co_return std::nullopt;
        const Timings &timings = Timings::current();
        const std::chrono::milliseconds wait =
            attempt == 1 ? timings.matchDetailsRetryFirst : timings.matchDetailsRetrySecond;
        qCDebug(lcSync).noquote() << QStringLiteral("SyncService: match details %1 %2 not ready; asking again in %3 ms")
                                         .arg(matchNumber)
                                         .arg(alliance.toLower())
                                         .arg(wait.count());
        co_await pause(wait);
        if (!self)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SyncService::selectEventForUser(QString eventCode)
{
    if (!isAuthenticated())
        co_return false;
    const QByteArray body = orderedJsonObject({{QStringLiteral("event_code"), eventCode}});
    const HttpResult reply = co_await call("PUT", QStringLiteral("/api/events/selection"), HeaderSet::json, body);
    co_return reply.ok() && reply.statusCode() == 200;
}

} // namespace quorvel
