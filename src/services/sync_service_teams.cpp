// Team join, creation and departure, the roster, the member's profile and its picture.
#include "services/sync_service.h"

#include "base/log.h"
#include "base/api_config.h"
#include "base/json_read.h"
#include "base/url_path.h"
#include "services/jwt_authed_client.h"
#include "services/not_sent_text.h"

#include <QJsonDocument>
#include <QUrl>

namespace quorvel {

namespace {

const QString kNetworkError = QStringLiteral("Network error");

QString rosterMemberPath(const QString &memberId)
{
    return apiPath({QStringLiteral("api"), QStringLiteral("roster")}, {memberId});
}

// Catches the exception itself, so readReply sees a value instead of a failure. If it let the
// exception through, readReply would return nullopt and teamAction would answer with failedText.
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

// Shared by join, create and leave, which check the session and build the body first. The body of
// a refusal is not parsed: a 403 on joining gives "Failed to join team" whatever the server wrote.
QCoro::Task<TeamActionResponse> SyncService::teamAction(SessionWork session, QString path, QByteArray body,
                                                        HeaderSet headers, QString failedText)
{
    const HttpResult reply = co_await call(session, "POST", path, headers, body);
    // Checked before the general failure, so the end of a session keeps its own error text and
    // sets the flag instead of showing as a network error.
    if (sessionEnded(reply)) {
        TeamActionResponse ended = TeamActionResponse::failed(reply.error());
        ended.sessionEnded = true;
        co_return ended;
    }
    if (!reply.ok())
        co_return TeamActionResponse::failed(reply.notSent() ? not_sent::after(kNetworkError, not_sent::makeAgain())
                                                             : kNetworkError);
    // A refused or unreadable reply gives the action's own text; a readable one that is not a
    // team answer counts as a network error.
    co_return readReply<TeamActionResponse>(reply, readTeamAction).value_or(TeamActionResponse::failed(failedText));
}

QCoro::Task<TeamActionResponse> SyncService::joinTeam(SessionWork session, QString joinCode, QString displayName)
{
    // Without a session nothing is sent, and the member gets a text naming the action instead of a
    // network error.
    if (!session.held())
        co_return TeamActionResponse::failed(QStringLiteral("Sign in to join a team"));
    const QByteArray body =
        orderedJsonObject({{QStringLiteral("join_code"), joinCode}, {QStringLiteral("display_name"), displayName}});
    co_return co_await teamAction(session, QStringLiteral("/api/teams/join"), body, HeaderSet::jsonClient,
                                  QStringLiteral("Failed to join team"));
}

QCoro::Task<TeamActionResponse> SyncService::createTeam(SessionWork session, QString name, QString teamNumber,
                                                        QString displayName)
{
    if (!session.held())
        co_return TeamActionResponse::failed(QStringLiteral("Sign in to create a team"));
    const QByteArray body = orderedJsonObject({{QStringLiteral("name"), name},
                                               {QStringLiteral("team_number"), teamNumber},
                                               {QStringLiteral("display_name"), displayName}});
    co_return co_await teamAction(session, QStringLiteral("/api/teams/create"), body, HeaderSet::jsonClient,
                                  QStringLiteral("Failed to create team"));
}

QCoro::Task<TeamActionResponse> SyncService::leaveTeam(SessionWork session)
{
    if (!session.held())
        co_return TeamActionResponse::failed(QStringLiteral("Not authenticated"));
    // Leaving sends an empty body, so no content type or client version headers are asked for.
    co_return co_await teamAction(session, QStringLiteral("/api/teams/leave"), QByteArray(), HeaderSet::none,
                                  QStringLiteral("Failed to leave team"));
}

// A guard in front of updateOwnProfile: the row is sent only if its id matches the account of the
// session. A row for another member is dropped silently.
QCoro::Task<void> SyncService::pushRosterRegistration(SessionWork session, QJsonObject member)
{
    // Only the member's own row, as the account of the session it is sent under.
    const std::optional<QString> userId = session.account();
    if (!userId)
        co_return;
    std::optional<QString> memberId = readOptionalAnyAsText(member.value(QLatin1String("id")));
    // "user_id" is a fallback, read only when "id" yields nothing; an "id" that is present but
    // different is not overruled by it.
    if (!memberId)
        memberId = readOptionalAnyAsText(member.value(QLatin1String("user_id")));
    // Both sides are optionals, and userId has a value here, so a row with neither id compares
    // unequal and is dropped as well.
    if (memberId != userId)
        co_return;
    co_await updateOwnProfile(session, member);
}

// Sends only the fields the profile contains, under the server's names; other keys, such as an id,
// are left out of the body.
QCoro::Task<void> SyncService::updateOwnProfile(SessionWork session, QJsonObject profile)
{
    if (!session.held())
        co_return;
    QJsonObject body;
    if (profile.contains(QLatin1String("displayName")))
        body.insert(QStringLiteral("display_name"), profile.value(QLatin1String("displayName")));
    // Runs after the displayName step, so "display_name" wins when both exist: displayName "A"
    // with display_name "B" sends "B". The test is for presence, not content, so a null bio is
    // sent as null.
    for (const char *key : {"display_name", "bio", "subteam"})
        if (profile.contains(QLatin1String(key)))
            body.insert(QLatin1String(key), profile.value(QLatin1String(key)));
    // A profile with none of the known fields causes no request.
    if (body.isEmpty())
        co_return;
    // The outcome does not matter to anyone: the next sync brings the roster back.
    co_await call(session, "PUT", QStringLiteral("/api/roster/profile"), HeaderSet::jsonClient,
                  QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<RoleChangeOutcome> SyncService::updateMemberRole(SessionWork session, QString memberId, QString roleName)
{
    RoleChangeOutcome outcome;
    if (!session.held()) {
        // Set to false only here, so callers can tell a change that was not attempted from one
        // that failed on the way.
        outcome.sent = false;
        co_return outcome;
    }
    const QByteArray body = orderedJsonObject({{QStringLiteral("role"), roleName}});
    const HttpResult reply = co_await call(session, "PUT", rosterMemberPath(memberId) + QStringLiteral("/role"),
                                           HeaderSet::jsonClient, body);
    // No reply came, so status, acceptance and detail keep their defaults.
    if (!reply.ok())
        co_return outcome;
    outcome.status = reply.statusCode();
    outcome.accepted = reply.statusCode() == 200;
    // Unlike the report calls, this also reads the detail of a 5xx. A 204 is neither accepted nor
    // searched for a detail.
    if (!outcome.accepted && reply.statusCode() >= 400) {
        const QJsonValue detail =
            QJsonDocument::fromJson(reply.response().body).object().value(QLatin1String("detail"));
        if (detail.isString() && !detail.toString().trimmed().isEmpty())
            outcome.detail = detail.toString().trimmed();
    }
    co_return outcome;
}

QCoro::Task<bool> SyncService::removeMember(SessionWork session, QString memberId)
{
    if (!session.held())
        co_return false;
    // The reply is read in full mode, so a body past the client's limit fails the exchange, unlike
    // the report deletions. Only a 200 counts as removed.
    const HttpResult reply = co_await call(session, "DELETE", rosterMemberPath(memberId), HeaderSet::none);
    co_return reply.ok() && reply.statusCode() == 200;
}

QCoro::Task<std::optional<ProfileUploadPermission>> SyncService::requestProfilePictureUpload(SessionWork session,
                                                                                             QString mimeType)
{
    if (!session.held())
        co_return std::nullopt;
    const QByteArray body = orderedJsonObject({{QStringLiteral("mime"), mimeType}});
    const HttpResult reply =
        co_await call(session, "POST", QStringLiteral("/api/profile/request-upload"), HeaderSet::json, body);
    // The address is checked by whoever uploads, so the member learns why an address was refused.
    co_return readReply<ProfileUploadPermission>(reply);
}

QCoro::Task<std::optional<QString>> SyncService::confirmProfilePictureUpload(SessionWork session, QString uploadId)
{
    if (!session.held())
        co_return std::nullopt;
    const QByteArray body = orderedJsonObject({{QStringLiteral("upload_id"), uploadId}});
    const HttpResult reply =
        co_await call(session, "POST", QStringLiteral("/api/profile/confirm-upload"), HeaderSet::json, body);
    const std::optional<QJsonObject> map = readJsonMap(reply);
    if (!map)
        co_return std::nullopt;
    // The text is trimmed before the check, so a 2xx reply with a blank address counts as a
    // failure and callers do not receive an empty string.
    const QString avatarUrl = readAnyAsText(map->value(QLatin1String("avatar_url"))).trimmed();
    if (avatarUrl.isEmpty())
        co_return std::nullopt;
    co_return avatarUrl;
}

} // namespace quorvel
