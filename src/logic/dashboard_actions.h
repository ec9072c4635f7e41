#pragma once

#include "base/date_time.h"
#include "models/permissions.h"
#include "models/event_team.h"
#include "models/frc_match.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace quorvel::dashboard {

// What a quick action does when tapped.
enum class ActionKind {
    acceptTerms,       // the terms flow
    goToTab,           // select `tabId`
    driveWithReminder, // the drive page with its add-reminder sheet
    sync,              // the sync flow
    scoutingReports,   // the scouting page's reports
    pitScout,          // the pit form for `teamNumber`
    scoutingForm,      // the match form without a target
    eventMatches,      // the event tab, then its matches
    analyticsCompare,  // the analytics compare tab
};

struct Action {
    ActionKind kind = ActionKind::goToTab;
    QString title;
    QString subtitle;
    QString icon;
    QString tabId;      // goToTab
    QString teamNumber; // pitScout
    bool errorAccent = false;
    bool operator==(const Action &) const = default;
};

// What the list needs of the report lists, made in one pass over them. A page keeps it while
// the lists (and the event's matches) stay as they are, so a notification that leaves them costs
// no pass.
struct ReportFacts {
    int matchReports = 0; // the team's
    int pitReports = 0;
    int matchesNeedingScouting = 0; // of the event matches it was made with
    QSet<QString> pitScouted;       // team numbers with a pit report of the team
};
ReportFacts reportFacts(const QList<ScoutingReport> &matchReports, const QList<PitScoutingReport> &pitReports,
                        const QString &teamId, const QList<FrcMatch> &eventMatches);

// Everything the list depends on, read from the application state by the page.
struct Inputs {
    QString teamId; // the current team's id
    bool termsAccepted = true;
    std::optional<QString> selectedEventCode;
    bool hasNamedProfile = false; // an own roster entry with a display name
    int driveReminderCount = 0;
    bool isSyncing = false;
    std::optional<DateTime> lastSyncTime;
    bool hasNewReports = false;
    int lastViewedRosterCount = 0;
    int rosterSize = 0;
    bool settingsEverOpened = false;
    ServerPermissions permissions;
    ReportFacts reports; // of the team `teamId`, with the event's matches
    QList<EventTeam> eventTeams;
    DateTime now;
    quint32 poolSeed = 0; // drawn once per page: the pool picks stay put while it lives
};

// The state-driven actions, each only when it applies and the member may use it, then the picks
// from the general pool.
QList<Action> buildActions(const Inputs &in);

// Played matches (a score on either side) in which at least one team lacks a match report of
// the team `teamId` for that team and match number.
int matchesNeedingScouting(const QList<FrcMatch> &matches, const QList<ScoutingReport> &reports,
                           const QString &teamId);
// The first event team, in event order, without a pit report of the team; none when all have one.
std::optional<QString> firstTeamWithoutPitReport(const QList<EventTeam> &teams, const QSet<QString> &pitScouted);

// The general pool the member may use, then the picks: all of them when fewer than four, else
// three in an order shuffled by the seed.
QList<Action> poolPicks(const ServerPermissions &permissions, quint32 seed);

// "just now", "5m ago", "3h ago", "2d ago".
QString formatAgo(const DateTime &then, const DateTime &now);
// "Good morning", "Good afternoon" or "Good evening" by the local hour, then ", <name>".
QString greeting(const DateTime &now, const QString &username);

} // namespace quorvel::dashboard
