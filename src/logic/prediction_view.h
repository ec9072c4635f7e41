#pragma once

#include "base/date_time.h"
#include "logic/analytics_hues.h"
#include "logic/prediction_run.h"
#include "models/saved_prediction.h"
#include "models/team_stats.h"

#include <QList>
#include <QSet>
#include <QString>
#include <utility>

namespace quorvel {

// ---- Result sheet ----

// The head of a finished prediction: a tie below 0.01 points of difference (50% shown), else the
// strictly higher total's side and its win chance; the win bar's two weights.
struct ResultHead {
    bool tie = false;
    bool redFavoured = false;
    QString title; // "Predicted Tie", "Red Alliance Favoured" or "Blue Alliance Favoured"
    qint64 winPct = 50;
    Hue accent = Hue::muted;
    std::pair<int, int> winWeights; // red, blue; each 1 .. 199
};
ResultHead resultHead(double redTotal, double blueTotal, double redWinProb);

// Two adjoining bar segments in the ratio of the values: N(200 × v ÷ s) each, held to 1 .. 199,
// with s the larger of the sum and 1.
std::pair<int, int> phaseWeights(double red, double blue);

// "−14% auto" for a penalty above 0.01, else empty.
QString autoPenaltyTag(double penalty);
// Red from 0.7, orange from 0.4, amber below.
Hue conflictHue(double severity);

// ---- Recent predictions ----

// Saved predictions newer than 1800 seconds before `now`, in stored order.
QList<SavedPrediction> recentPredictions(const QList<SavedPrediction> &saved, const DateTime &now);
bool hasRecentPrediction(const QList<SavedPrediction> &saved, const DateTime &now);
// "just now" under a minute (also in the future), "12m ago" under an hour, else "2h ago".
QString predictionAge(const DateTime &timestamp, const DateTime &now);

struct RecentRow {
    QString result; // "Tie" or "63–49"
    Hue hue = Hue::muted;
    QString detail; // "71% · 4m ago"
};
RecentRow recentRow(const SavedPrediction &prediction, const DateTime &now);

// ---- Predict tab ----

// "6 more teams to go" .. "1 more team to go" for the filled slot count.
QString teamsToGoText(int filledSlots);
// The teams a slot's picker offers: every team not in another slot (the slot's own stays).
QList<TeamStats> offeredTeams(const QList<TeamStats> &teams, const QSet<QString> &taken, const QString &current);
// The picker's filter: the number contains the query as typed, or the lower-cased role contains
// the lower-cased query; an empty query passes everything.
bool pickerMatches(const TeamStats &team, const QString &query);
// "42 pts avg · defense · 3 matches" or "... · pit only".
QString pickerSubtitle(const TeamStats &team);
// A filled slot's second line: "42 pts · defense".
QString slotSubtitle(const TeamStats &team);

// ---- Tuning ----

// A climb chip: the same level again unsets the field, another sets it.
void tapClimbLevel(TeamOverride &override_, qint64 level);
// A program chip: the same index again unsets the field, another sets it.
void tapAutoProgram(TeamOverride &override_, qint64 index);
// What the tab keeps after a change: an empty override drops the team's entry.
void storeOverride(TeamOverrides &overrides, const QString &teamNumber, const TeamOverride &override_);
// Whether any override is set (the tune button's highlight).
bool anyOverride(const TeamOverrides &overrides);
// "RED · Left Middle · pos 3".
QString programChipLabel(const AutoProgram &program);

} // namespace quorvel
