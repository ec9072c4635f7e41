#pragma once

#include "stand_in_backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace quorvel::test {

// The backend's sync and server-call routes on a stand-in, with sensible default replies: the
// account sync, the report pulls and pushes, compatibility, modules, events, teams, matches,
// match details, team join/create/leave, roster and profile calls, and the picture upload.
//
// Routes without arguments have fixed replies: setReply or queueReply on the same method and
// path replaces or precedes them. Routes with arguments ("/api/events/{code}/...",
// "/api/reports/match/{id}", "/api/roster/{id}...") answer from "/*" handlers; override one
// with setReply or queueReply on the exact (percent-encoded) path, or with queueReply on the
// "/*" route. Install it on a started backend (the upload address names its port).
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

    // Default documents, for tests that compare against them.
    static QJsonObject defaultAccount();
    static QJsonObject defaultTeam();
    static QJsonObject reportItem(const QString &reportId, const QJsonObject &data);

    static constexpr const char *avatarUrl = "https://cdn.example.org/avatars/u1.png";

private:
    ScriptedReply eventRoute(const RecordedRequest &request) const;

    StandInBackend &backend_;
};

// An http address on 127.0.0.1 where nothing listens: requests there fail without a reply.
QUrl unreachableBase();

} // namespace quorvel::test
