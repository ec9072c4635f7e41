// Team join, creation and departure, the roster, the member's profile and its picture.
#include "services/sync_service.h"

#include "base/log.h"
#include "base/api_config.h"
#include "base/json_read.h"
#include "base/url_path.h"
#include "services/auth_service.h"

#include <QJsonDocument>
#include <QUrl>

namespace quorvel {

namespace {

const QString kNetworkError = QStringLiteral("Network error");

QString rosterMemberPath(const QString &memberId)
{
    return apiPath({QStringLiteral("api"), QStringLiteral("roster")}, {memberId});
}

TeamActionResponse readTeamAction(const QJsonObject &map)
{
    try {
        return TeamActionResponse::fromJson(map);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << QStringLiteral("SyncService: unreadable team answer: ") + QString::fromUtf8(e.what());
        return TeamActionResponse::failed(kNetworkError);
    }
}

} // namespace

QCoro::Task<TeamActionResponse> SyncService::teamAction(QString path, QByteArray body, HeaderSet headers,
                                                        QString failedText)
{
    const HttpResult reply = co_await call("POST", path, headers, body);
    if (!reply.ok())
        co_return TeamActionResponse::failed(kNetworkError);
    // A refused or unreadable reply gives the action's own text; a readable one that is not a
    // team answer counts as a network error.
    co_return readReply<TeamActionResponse>(reply, readTeamAction).value_or(TeamActionResponse::failed(failedText));
}

QCoro::Task<TeamActionResponse> SyncService::joinTeam(QString joinCode, QString displayName)
{
    if (!isAuthenticated())
        co_return TeamActionResponse::failed(QStringLiteral("Sign in to join a team"));
    const QByteArray body =
        orderedJsonObject({{QStringLiteral("join_code"), joinCode}, {QStringLiteral("display_name"), displayName}});
    co_return co_await teamAction(QStringLiteral("/api/teams/join"), body, HeaderSet::jsonClient,
                                  QStringLiteral("Failed to join team"));
}

QCoro::Task<TeamActionResponse> SyncService::createTeam(QString name, QString teamNumber, QString displayName)
{
    if (!isAuthenticated())
        co_return TeamActionResponse::failed(QStringLiteral("Sign in to create a team"));
    const QByteArray body = orderedJsonObject({{QStringLiteral("name"), name},
                                               {QStringLiteral("team_number"), teamNumber},
                                               {QStringLiteral("display_name"), displayName}});
    co_return co_await teamAction(QStringLiteral("/api/teams/create"), body, HeaderSet::jsonClient,
                                  QStringLiteral("Failed to create team"));
}

QCoro::Task<TeamActionResponse> SyncService::leaveTeam()
{
    if (!isAuthenticated())
        co_return TeamActionResponse::failed(QStringLiteral("Not authenticated"));
    co_return co_await teamAction(QStringLiteral("/api/teams/leave"), QByteArray(), HeaderSet::none,
                                  QStringLiteral("Failed to leave team"));
}

QCoro::Task<void> SyncService::pushRosterRegistration(QJsonObject member)
{
    const AuthService *auth = authService();
    const std::optional<QString> userId = auth ? auth->userId() : std::nullopt;
    if (!userId)
        co_return;
    std::optional<QString> memberId = readOptionalAnyAsText(member.value(QLatin1String("id")));
    if (!memberId)
        memberId = readOptionalAnyAsText(member.value(QLatin1String("user_id")));
    if (memberId != userId)
        co_return;
    co_await updateOwnProfile(member);
}

QCoro::Task<void> SyncService::updateOwnProfile(QJsonObject profile)
{
    if (!isAuthenticated())
        co_return;
    QJsonObject body;
    if (profile.contains(QLatin1String("displayName")))
        body.insert(QStringLiteral("display_name"), profile.value(QLatin1String("displayName")));
    for (const char *key : {"display_name", "bio", "subteam"})
        if (profile.contains(QLatin1String(key)))
            body.insert(QLatin1String(key), profile.value(QLatin1String(key)));
    if (body.isEmpty())
        co_return;
    // The outcome does not matter to anyone: the next sync brings the roster back.
    co_await call("PUT", QStringLiteral("/api/roster/profile"), HeaderSet::jsonClient,
                  QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<bool> SyncService::updateMemberRole(QString memberId, QString roleName)
{
    if (!isAuthenticated())
        co_return false;
    const QByteArray body = orderedJsonObject({{QStringLiteral("role"), roleName}});
    const HttpResult reply =
        co_await call("PUT", rosterMemberPath(memberId) + QStringLiteral("/role"), HeaderSet::jsonClient, body);
    co_return reply.ok() && reply.statusCode() == 200;
}

QCoro::Task<bool> SyncService::removeMember(QString memberId)
{
    if (!isAuthenticated())
        co_return false;
    const HttpResult reply = co_await call("DELETE", rosterMemberPath(memberId), HeaderSet::none);
    co_return reply.ok() && reply.statusCode() == 200;
}

QCoro::Task<std::optional<ProfileUploadPermission>> SyncService::requestProfilePictureUpload(QString mimeType)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const QByteArray body = orderedJsonObject({{QStringLiteral("mime"), mimeType}});
    const HttpResult reply =
        co_await call("POST", QStringLiteral("/api/profile/request-upload"), HeaderSet::json, body);
    // The address is checked by whoever uploads, so the member learns why an address was refused.
    co_return readReply<ProfileUploadPermission>(reply);
}

QCoro::Task<std::optional<QString>> SyncService::confirmProfilePictureUpload(QString uploadId)
{
    if (!isAuthenticated())
        co_return std::nullopt;
    const QByteArray body = orderedJsonObject({{QStringLiteral("upload_id"), uploadId}});
    const HttpResult reply =
        co_await call("POST", QStringLiteral("/api/profile/confirm-upload"), HeaderSet::json, body);
    const std::optional<QJsonObject> map = readJsonMap(reply);
    if (!map)
        co_return std::nullopt;
    const QString avatarUrl = readAnyAsText(map->value(QLatin1String("avatar_url"))).trimmed();
    if (avatarUrl.isEmpty())
        co_return std::nullopt;
    co_return avatarUrl;
}

} // namespace quorvel
