#pragma once

#include "logic/paging.h"
#include "models/frc_match.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// How the Matches tab files a match: a time but no score, a score, or neither.
enum class MatchKind { upcoming, completed, unscheduled };

// Order of the tournament levels: "p" 0, "qm" 1, "ef" 2, "qf" 3, "sf" 4, "f" 5; others 1.
int compLevelRank(const QString &compLevel);
// By level rank, then match number; the set number takes no part.
QList<FrcMatch> sortedMatches(QList<FrcMatch> matches);
MatchKind matchKind(const FrcMatch &match);

// Whether `teamId`'s own reports hold one on `teamNumber` in match `matchNumber` (event, alliance
// and level are not compared).
bool hasTeamReport(const QList<ScoutingReport> &reports, const QString &teamId, qint64 teamNumber, qint64 matchNumber);
// A completed match needs scouting when one of its robots lacks a report of the current team;
// without a team (`teamId` absent) none does.
bool needsScouting(const FrcMatch &match, const QList<ScoutingReport> &reports, const std::optional<QString> &teamId);

// One entry of the list: a section header or a match.
struct MatchListItem {
    bool isHeader = false;
    QString title;
    int count = 0;
    QString icon; // Material icon name
    FrcMatch match;
    MatchKind kind = MatchKind::upcoming;
    bool needsScouting = false; // a completed match that still lacks a report of the team

    static MatchListItem header(QString title, int count, QString icon);
    static MatchListItem forMatch(FrcMatch match, MatchKind kind);
};

// The sections "Needs Scouting", "Completed", "Upcoming" and "Scheduled" (unscheduled matches),
// each opened by its header and shown only when it holds a match; matches sorted as above. The
// reports are read once, whatever the number of matches.
QList<MatchListItem> buildMatchList(const QList<FrcMatch> &matches, const QList<ScoutingReport> &reports,
                                    const std::optional<QString> &teamId);

// The number of matches in a list built above, its headers left out.
int matchCount(const QList<MatchListItem> &items);

// One page of such a list: the matches from page × perPage on, at most perPage of them, each
// section opened by its header, also where the section began on an earlier page (the header keeps
// the section's whole count). Headers take no match's place, so pages and their ranges count
// matches only.
QList<MatchListItem> matchListPage(const QList<MatchListItem> &items, int page, int perPage = paging::kPerPage);

// The matches of a tournament level ("practice", "qualification", "playoff") by their kind
// ("p", "qm", the rest); an unknown level has none.
QList<FrcMatch> matchesOfLevel(const QList<FrcMatch> &matches, const QString &tournamentLevel);

// "Qual 14", "Semis 2-1", "Finals 3", "Match 7" for an unknown level.
QString matchLabel(const FrcMatch &match);

} // namespace quorvel
