#pragma once

#include "router.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace quorvel::sim {

class Accounts;
class Store;
class Teams;

// The season's events, their teams, schedules and official match details, read from the demo
// season file, and the team's choice of event.
class Events {
public:
    Events(Store &store, Router &router, Accounts &accounts, Teams &teams);

    // Reads a season document: {"season", "events": [{"event", "teams", "matches",
    // "match_details"}]}. Its dates move to the given year, so the demo is always this season's.
    // Throws std::runtime_error when the document is not of that form.
    void loadSeason(const QByteArray &json, int year);
    // Adds one event in the form of the season file's entries, its dates moved by the years.
    void addEvent(const QJsonObject &entry, int years = 0);

    int season() const { return season_; }
    QStringList eventCodes() const;

private:
    struct Event {
        QJsonObject info;
        QJsonArray teams;
        QJsonArray matches;
        QHash<int, QJsonObject> details; // qualification match number -> {"red": ..., "blue": ...}
    };

    Reply list(const Request &request);
    Reply eventTeams(const Request &request);
    Reply eventMatches(const Request &request);
    Reply matchDetails(const Request &request);
    Reply select(const Request &request);
    const Event &eventOf(const QString &code) const; // HttpError 404 when unknown

    Store &store_;
    Accounts &accounts_;
    Teams &teams_;
    int season_ = 0;
    QList<Event> events_;
    QHash<QString, qsizetype> byCode_; // upper-case code -> index
};

} // namespace quorvel::sim
