#pragma once

#include "stand_in_backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace quorvel::test {

// The sync and server-call routes as most tests want them: the simulation's, with "u1" a scout
// of the stand-in team (see stand_in_world.h), plus scripted documents a test sets in place of
// what the state would answer (a document the server could not produce, say).
class StandInSync {
public:
    explicit StandInSync(StandInBackend &backend);

    // The account-sync reply (GET and POST "/api/auth/sync").
    void setAccount(const QJsonObject &reply);
    // What the report pulls answer, whatever the event code ("reports" of the reply).
    void setMatchReports(const QJsonArray &items);
    void setPitReports(const QJsonArray &items);
    void setEvents(const QJsonArray &events);
    void setServerManifest(const QJsonObject &manifest);

    // Seeding the state. A team other than the stand-in team; returns its join code.
    QString addTeam(const QString &name, const QString &teamNumber, const QString &joinCode = QString());
    // The user (made when missing) in the stand-in team with this role ("u1" may change role).
    void addTeammate(const QString &userId, const QString &displayName, const QString &role = QStringLiteral("scout"));
    // An event in the form of the dev backend's season file: {"event": {"code", ...}, "teams",
    // "matches", "match_details"}.
    void addEvent(const QJsonObject &entry);

    // What the simulation answers "u1" in the stand-in team, for tests that compare against it
    // or change it.
    static QJsonObject defaultAccount();
    // The stand-in team as a team map that names its code "join_code", a key the client does
    // not read.
    static QJsonObject defaultTeam();
    static QJsonObject reportItem(const QString &reportId, const QJsonObject &data);


private:
    StandInBackend &backend_;
};

// An http address on 127.0.0.1 where nothing listens: requests there fail without a reply.
QUrl unreachableBase();

} // namespace quorvel::test
