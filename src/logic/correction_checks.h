#pragma once

#include "logic/correction_shares.h"
#include "models/frc_match.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// What the correction page finds wrong with a match's reports against its schedule. Team
// numbers and alliances are compared exactly, as texts ("0254" is not 254, "Red" is neither side).

// The reports the page works on: those whose match number text is exactly the page's, at the
// selected event (another event's match of the same number is another match).
QList<ScoutingReport> correctionPageReports(const QList<ScoutingReport> &all, const QString &matchNumber,
                                            const std::optional<QString> &eventCode);

// The scheduled teams of an alliance ("red"; anything else is blue) that no report of that
// alliance names, in station order.
QStringList missingTeams(const QList<ScoutingReport> &reports, const FrcMatch &match, const QString &alliance);
// Reports for teams scheduled on neither side.
QList<ScoutingReport> nonParticipants(const QList<ScoutingReport> &reports, const FrcMatch &match);
// Reports for teams that play on the other side than the report says (or on no named side).
QList<ScoutingReport> wrongAlliance(const QList<ScoutingReport> &reports, const FrcMatch &match);
// "red" when the team is scheduled in red, else "blue".
QString correctAlliance(const FrcMatch &match, const QString &teamNumber);

// Reports sharing an "alliance:team" key, groups of two or more, in order of their first report.
struct DuplicateGroup {
    QString key;
    QList<ScoutingReport> reports;
};
QList<DuplicateGroup> duplicates(const QList<ScoutingReport> &reports);

// Edit distance over UTF-16 code units.
int levenshtein(const QString &a, const QString &b);
// The first scheduled team (red stations, then blue) at most one edit away.
std::optional<QString> similarTeam(const FrcMatch &match, const QString &teamNumber);

// Whether the three shares add up to 100 within less than 0.5.
bool pctAt100(const Percentages &pct);
// Everything in order: shares at 100, nobody missing, no duplicate, none misplaced or outside,
// and exactly three reports for each alliance.
bool canResolve(const QList<ScoutingReport> &reports, const FrcMatch &match, const Percentages &red,
                const Percentages &blue);

} // namespace quorvel
