/*
 * Turns predictions, teams and overrides into the texts, hues and bar weights that are shown, and
 * handles the edits made to overrides. Nothing here keeps state: the current time, the saved
 * predictions and the overrides all arrive as arguments. Editing takes two steps: a tap function
 * changes one TeamOverride in place, then storeOverride writes it back to the hash or drops its
 * entry.
 */
#include "logic/prediction_view.h"

#include "logic/pit_forms.h"
#include "logic/shown_numbers.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// The lower bound keeps a bar segment from disappearing at zero. A win probability of 1 gives 200
// and 0, held to 199 and 1, so the pair still adds up to 200.
int heldWeight(double value)
{
    return int(std::clamp<qint64>(wholeNumber(value), 1, 199));
}

// Shared by recentPredictions and hasRecentPrediction, so the list and the yes-or-no answer use
// the same half hour.
constexpr qint64 kRecentSeconds = 1800;

} // namespace

ResultHead resultHead(double redTotal, double blueTotal, double redWinProb)
{
    ResultHead head;
    head.tie = std::abs(redTotal - blueTotal) < 0.01;
    // This is the plain comparison and can be true in a tie as well: 50.005 against 50 sets both
    // flags. Readers must look at tie first.
    head.redFavoured = redTotal > blueTotal;
    if (head.tie) {
        head.title = QStringLiteral("Predicted Tie");
        head.winPct = 50;
        head.accent = Hue::muted;
    } else {
        head.title = (head.redFavoured ? QStringLiteral("Red") : QStringLiteral("Blue"))
                     + QStringLiteral(" Alliance Favoured");
        // The probability given is red's, so blue's chance is its complement: with blue ahead and
        // redWinProb 0.3, percentOf gets 0.7.
        head.winPct = percentOf(head.redFavoured ? redWinProb : 1 - redWinProb);
        head.accent = head.redFavoured ? Hue::allianceRed : Hue::allianceBlue;
    }
    // The weights follow redWinProb even in a tie, where winPct is fixed at 50. A probability of
    // 0.71 gives 142 and 58.
    head.winWeights = {heldWeight(200 * redWinProb), heldWeight(200 * (1 - redWinProb))};
    return head;
}

std::pair<int, int> phaseWeights(double red, double blue)
{
    // The floor of 1 avoids dividing by zero when neither side scores; both weights are then held
    // to 1 and the bar is split evenly. Totals of 30 and 10 give 150 and 50.
    const double s = std::max(red + blue, 1.0);
    return {heldWeight(200 * red / s), heldWeight(200 * blue / s)};
}

QString autoPenaltyTag(double penalty)
{
    // Written as a negated comparison so that a NaN penalty also gives no tag.
    if (!(penalty > 0.01))
        return QString();
    return QChar(0x2212) + fixedText(penalty * 100, 0) + QStringLiteral("% auto");
}

Hue conflictHue(double severity)
{
    // Tested from the highest threshold down, with each bound included: exactly 0.7 is red and
    // exactly 0.4 is orange.
    if (severity >= 0.7)
        return Hue::red;
    if (severity >= 0.4)
        return Hue::orange;
    return Hue::amber;
}

QList<SavedPrediction> recentPredictions(const QList<SavedPrediction> &saved, const DateTime &now)
{
    const DateTime cutoff = now.addSecs(-kRecentSeconds);
    QList<SavedPrediction> out;
    // The comparison is strict, so a prediction exactly 1800 seconds old is left out, while one
    // stamped later than now still counts as recent.
    for (const SavedPrediction &p : saved)
        if (p.timestamp > cutoff)
            out.append(p);
    return out;
}

bool hasRecentPrediction(const QList<SavedPrediction> &saved, const DateTime &now)
{
    const DateTime cutoff = now.addSecs(-kRecentSeconds);
    // The same test as in recentPredictions, but it stops at the first hit and copies nothing.
    return std::any_of(saved.cbegin(), saved.cend(), [&](const SavedPrediction &p) { return p.timestamp > cutoff; });
}

QString predictionAge(const DateTime &timestamp, const DateTime &now)
{
    // Integer division drops the fraction, so 59.9 seconds is still 59 and reads "just now". A
    // timestamp in the future gives a negative or zero value, which the first branch takes as
    // well.
    const qint64 seconds = (now.microsSinceEpoch() - timestamp.microsSinceEpoch()) / 1000000;
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    // Hours are the largest unit and are cut, not rounded: 7199 seconds is "1h ago" and 26 hours
    // is "26h ago".
    return QString::number(seconds / 3600) + QStringLiteral("h ago");
}

RecentRow recentRow(const SavedPrediction &prediction, const DateTime &now)
{
    RecentRow row;
    if (prediction.isTie()) {
        row.result = QStringLiteral("Tie");
        row.hue = Hue::muted;
    } else {
        // Red's total comes first whichever side is ahead; only the hue tells the winner.
        row.result = fixedText(prediction.redTotal, 0) + QChar(0x2013) + fixedText(prediction.blueTotal, 0);
        row.hue = prediction.redTotal > prediction.blueTotal ? Hue::allianceRed : Hue::allianceBlue;
    }
    row.detail = percentText(prediction.favouredWinProb()) + QStringLiteral("% · ")
                 + predictionAge(prediction.timestamp, now);
    return row;
}

QString teamsToGoText(int filledSlots)
{
    const int n = 6 - filledSlots;
    return QString::number(n) + QStringLiteral(" more ") + (n == 1 ? QStringLiteral("team") : QStringLiteral("teams"))
           + QStringLiteral(" to go");
}

QList<TeamStats> offeredTeams(const QList<TeamStats> &teams, const QSet<QString> &taken, const QString &current)
{
    QList<TeamStats> out;
    // The slot's own team may be in taken, and the second condition lets it back in. The null
    // check matters because Qt treats a null and an empty string as equal, so an empty slot would
    // otherwise match a team with an empty number.
    for (const TeamStats &t : teams)
        if (!taken.contains(t.teamNumber) || (!current.isNull() && t.teamNumber == current))
            out.append(t);
    return out;
}

bool pickerMatches(const TeamStats &team, const QString &query)
{
    // The query is used untrimmed, so a space typed before or after it takes part in the match.
    if (query.isEmpty())
        return true;
    return team.teamNumber.contains(query) || team.preferredRole.toLower().contains(query.toLower());
}

QString pickerSubtitle(const TeamStats &team)
{
    QString text = fixedText(team.expectedScore, 0) + QStringLiteral(" pts avg");
    if (!team.preferredRole.isEmpty())
        text += QStringLiteral(" · ") + team.preferredRole;
    if (team.matchCount < 1)
        text += QStringLiteral(" · pit only");
    else
        text += QStringLiteral(" · ") + QString::number(team.matchCount) + QStringLiteral(" matches");
    return text;
}

QString slotSubtitle(const TeamStats &team)
{
    QString text = fixedText(team.expectedScore, 0) + QStringLiteral(" pts");
    if (!team.preferredRole.isEmpty())
        text += QStringLiteral(" · ") + team.preferredRole;
    return text;
}

void tapClimbLevel(TeamOverride &override_, qint64 level)
{
    // An unset field equals no level, so the first tap sets it. Tapping 2, 2, 3 gives 2, then
    // unset, then 3.
    if (override_.climbLevel == level)
        override_.climbLevel.reset();
    else
        override_.climbLevel = level;
}

void tapAutoProgram(TeamOverride &override_, qint64 index)
{
    // Index 0 is a real choice and differs from an unset field, so this must compare values and
    // not test for zero.
    if (override_.autoProgramIndex == index)
        override_.autoProgramIndex.reset();
    else
        override_.autoProgramIndex = index;
}

void storeOverride(TeamOverrides &overrides, const QString &teamNumber, const TeamOverride &override_)
{
    // Removing a team that has no entry does nothing, so this also works for a team that was never
    // tuned.
    if (override_.isEmpty())
        overrides.remove(teamNumber);
    else
        overrides.insert(teamNumber, override_);
}

bool anyOverride(const TeamOverrides &overrides)
{
    // Each entry is tested instead of the hash's size, so an entry that is present but empty does
    // not count.
    return std::any_of(overrides.cbegin(), overrides.cend(), [](const TeamOverride &o) { return !o.isEmpty(); });
}

QString programChipLabel(const AutoProgram &program)
{
    return program.alliance.toUpper() + QStringLiteral(" · ") + targetLabel(program.target) + QStringLiteral(" · pos ")
           + QString::number(program.startingPosition);
}

} // namespace quorvel
