#include "stand_in_teams.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel::test {

namespace {

ScriptedReply reply(int status, const QJsonObject &body) { return ScriptedReply::json(status, QJsonDocument(body)); }
ScriptedReply refusal(const QString &detail) { return reply(200, QJsonObject{{"success", false}, {"detail", detail}}); }
ScriptedReply unauthenticated() { return reply(401, QJsonObject{{"detail", "Not authenticated"}}); }

QString textOf(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

const QStringList kViews{"view_dashboard", "view_scouting", "view_analytics", "view_event", "view_scoreboard",
                         "view_drive", "view_chat", "view_manual", "view_roster", "view_settings"};

} // namespace

StandInTeams::StandInTeams(StandInBackend &backend)
{
    backend.setHandler("POST", QStringLiteral("/api/teams/create"), [this](const RecordedRequest &r) { return create(r); });
    backend.setHandler("POST", QStringLiteral("/api/teams/join"), [this](const RecordedRequest &r) { return join(r); });
    for (const char *method : {"GET", "POST"})
        backend.setHandler(method, QStringLiteral("/api/auth/sync"),
                           [this](const RecordedRequest &r) { return accountSync(r); });
}

std::optional<QString> StandInTeams::callerOf(const RecordedRequest &request)
{
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    const QList<QByteArray> parts = header.mid(7).split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray payload = QByteArray::fromBase64(parts.at(1), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString sub = QJsonDocument::fromJson(payload).object().value(QStringLiteral("sub")).toString();
    return sub.isEmpty() ? std::nullopt : std::optional<QString>(sub);
}

void StandInTeams::setPermissions(const QString &role, const QStringList &permissions)
{
    permissions_.insert(role, permissions);
}

QStringList StandInTeams::permissionsOf(const QString &role) const
{
    if (permissions_.contains(role))
        return permissions_.value(role);
    QStringList granted = kViews + QStringList{QStringLiteral("sync_data"), QStringLiteral("edit_own_profile")};
    if (role == QLatin1String("owner") || role == QLatin1String("admin"))
        granted.append(QStringLiteral("manage_roster"));
    return granted;
}

QStringList StandInTeams::teamlessPermissions()
{
    return {QStringLiteral("view_dashboard"), QStringLiteral("view_manual"), QStringLiteral("view_settings"),
            QStringLiteral("edit_own_profile")};
}

QString StandInTeams::newJoinCode()
{
    QString code;
    do
        code = QStringLiteral("QRV%1").arg(++serial_);
    while (teams_.contains(code));
    return code;
}

QString StandInTeams::addTeam(const QString &name, const QString &teamNumber, const QString &joinCode)
{
    const QString code = joinCode.isEmpty() ? newJoinCode() : joinCode.toUpper();
    teams_.insert(code, Team{name, teamNumber, code});
    return code;
}

void StandInTeams::addMember(const QString &userId, const QString &joinCode, const QString &role)
{
    members_.insert(userId, Member{userId, userId, role, joinCode.toUpper()});
}

std::optional<StandInTeams::Team> StandInTeams::teamOf(const QString &userId) const
{
    const auto it = members_.constFind(userId);
    if (it == members_.cend() || !teams_.contains(it->joinCode))
        return std::nullopt;
    return teams_.value(it->joinCode);
}

QJsonObject StandInTeams::teamJson(const Team &team) const
{
    return QJsonObject{{"name", team.name}, {"team_number", team.teamNumber}, {"team_code", team.joinCode}};
}

QJsonObject StandInTeams::success(const Team &team, const QString &role) const
{
    return QJsonObject{{"success", true},
                       {"team", teamJson(team)},
                       {"role", role},
                       {"permissions", QJsonArray::fromStringList(permissionsOf(role))}};
}

ScriptedReply StandInTeams::create(const RecordedRequest &request)
{
    const auto caller = callerOf(request);
    if (!caller)
        return unauthenticated();
    const QJsonObject body = request.json().object();
    const QString name = textOf(body, "name");
    if (name.isEmpty())
        return refusal(QStringLiteral("Enter a team name"));
    if (members_.contains(*caller))
        return refusal(QStringLiteral("Leave your current team before creating another"));
    const QString code = addTeam(name, textOf(body, "team_number"));
    addMember(*caller, code, QStringLiteral("owner"));
    members_[*caller].displayName = textOf(body, "display_name");
    return reply(201, success(teams_.value(code), QStringLiteral("owner")));
}

ScriptedReply StandInTeams::join(const RecordedRequest &request)
{
    const auto caller = callerOf(request);
    if (!caller)
        return unauthenticated();
    const QJsonObject body = request.json().object();
    const QString code = textOf(body, "join_code").toUpper();
    if (code.isEmpty() || !teams_.contains(code))
        return refusal(QStringLiteral("No team has this join code"));
    if (const auto current = members_.constFind(*caller); current != members_.cend()) {
        if (current->joinCode == code)
            return reply(200, success(teams_.value(code), current->role));
        return refusal(QStringLiteral("Leave your current team before joining another"));
    }
    addMember(*caller, code, QStringLiteral("scout"));
    members_[*caller].displayName = textOf(body, "display_name");
    return reply(200, success(teams_.value(code), QStringLiteral("scout")));
}

ScriptedReply StandInTeams::accountSync(const RecordedRequest &request) const
{
    const auto caller = callerOf(request);
    if (!caller)
        return unauthenticated();
    QJsonObject account{{"min_client_schema_version", 1}, {"schema_version", 2}};
    const std::optional<Team> team = teamOf(*caller);
    if (!team) {
        account.insert(QStringLiteral("role"), QStringLiteral("viewer"));
        account.insert(QStringLiteral("permissions"),
                       QJsonArray::fromStringList(permissions_.value(QStringLiteral("viewer"), teamlessPermissions())));
        account.insert(QStringLiteral("roster"), QJsonArray());
        return reply(200, account);
    }
    const QString role = members_.value(*caller).role;
    QJsonArray roster;
    for (const Member &m : members_) {
        if (m.joinCode == team->joinCode)
            roster.append(QJsonObject{{"id", m.userId}, {"user_id", m.userId}, {"display_name", m.displayName}, {"role", m.role}});
    }
    account.insert(QStringLiteral("role"), role);
    account.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(permissionsOf(role)));
    account.insert(QStringLiteral("team"), teamJson(*team));
    account.insert(QStringLiteral("roster"), roster);
    return reply(200, account);
}

} // namespace quorvel::test
