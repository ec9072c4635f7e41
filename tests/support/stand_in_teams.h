#pragma once

#include "stand_in_backend.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::test {

// Teams with state on a stand-in: "/api/teams/create" makes a team with a fresh join code and
// its caller the owner, "/api/teams/join" adds the caller to the team of a code, and the account
// sync ("/api/auth/sync", GET and POST) answers each caller with their team, role, permissions
// and roster. Callers are told apart by the "sub" of their bearer token; a request without one
// gets 401. Installing it replaces the fixed replies of those routes (queued replies still come
// first).
class StandInTeams {
public:
    struct Team {
        QString name;
        QString teamNumber;
        QString joinCode;
    };
    struct Member {
        QString userId;
        QString displayName;
        QString role;
        QString joinCode;
    };

    explicit StandInTeams(StandInBackend &backend);

    // The permissions the server grants a role; "viewer" is also used for a member without a
    // team (then the guest set unless set otherwise). Defaults: every view and "sync_data" for
    // members of a team, "manage_roster" too for owners.
    void setPermissions(const QString &role, const QStringList &permissions);
    QStringList permissionsOf(const QString &role) const;
    static QStringList teamlessPermissions();

    // Adds a team (its code given, or made up) and returns its join code.
    QString addTeam(const QString &name, const QString &teamNumber, const QString &joinCode = QString());
    void addMember(const QString &userId, const QString &joinCode, const QString &role = QStringLiteral("scout"));

    QList<Team> teams() const { return teams_.values(); }
    std::optional<Team> teamOf(const QString &userId) const;
    std::optional<Member> member(const QString &userId) const { return members_.contains(userId) ? std::optional(members_.value(userId)) : std::nullopt; }

    // The bearer's "sub", or nothing.
    static std::optional<QString> callerOf(const RecordedRequest &request);

private:
    ScriptedReply create(const RecordedRequest &request);
    ScriptedReply join(const RecordedRequest &request);
    ScriptedReply accountSync(const RecordedRequest &request) const;
    QJsonObject teamJson(const Team &team) const;
    QJsonObject success(const Team &team, const QString &role) const;
    QString newJoinCode();

    QHash<QString, Team> teams_;     // by join code
    QHash<QString, Member> members_; // by user id
    QHash<QString, QStringList> permissions_;
    int serial_ = 100;
};

} // namespace quorvel::test
