/*
 * Checks played matches against the scouting reports and maintains the resulting list of
 * correction marks. For each match, correctionFlags picks out the reports with its number, splits
 * them by alliance and lets checkAlliance add each side's problems to one set; detectCorrections
 * keeps the matches whose set is not empty. Two further functions work on the marks: one merges a
 * new check with the marks made by hand, the other removes what a resolved match leaves behind.
 */
#include "logic/report_corrections.h"

#include <QHash>

#include <algorithm>

namespace quorvel {

namespace {

// The limit itself is still accepted: a difference of 10 passes and 11 is flagged.
constexpr qint64 kTolerance = 10;

qint64 endGamePoints(qint64 level)
{
    switch (level) {
    case 1: return 10;
    case 2: return 20;
    case 3: return 30;
    default: return 0;
    }
}

void checkAlliance(const QList<qint64> &teams, qint64 officialScore, const QList<ScoutingReport> &reports,
                   QSet<MatchCorrectionFlag> &flags)
{
    // Only the first team without a report matters: the flag is the same for any number of them.
    for (const qint64 team : teams) {
        const QString number = QString::number(team);
        // The schedule holds team numbers as integers and the reports hold text, so the comparison
        // is on plain decimal text; a report for "0254" does not cover team 254.
        const bool reported = std::any_of(reports.cbegin(), reports.cend(),
                                          [&](const ScoutingReport &r) { return r.teamNumber == number; });
        if (!reported) {
            flags.insert(MatchCorrectionFlag::missingTeam);
            break;
        }
    }
    QHash<QString, int> perTeam;
    // A new key starts at 0, so the count reaches 2 at a team's second report, and a third one
    // changes nothing.
    for (const ScoutingReport &r : reports)
        if (++perTeam[r.teamNumber] == 2)
            flags.insert(MatchCorrectionFlag::duplicateTeam);
    // Without reports the estimate would be 0 and nearly every official score would also count as
    // a mismatch. The scheduled teams have already been flagged as missing above.
    if (reports.isEmpty())
        return;
    const qint64 estimate = estimatedAllianceScore(reports);
    if (estimate - officialScore > kTolerance || officialScore - estimate > kTolerance)
        flags.insert(MatchCorrectionFlag::scoreMismatch);
}

} // namespace

qint64 estimatedAllianceScore(const QList<ScoutingReport> &allianceReports)
{
    qint64 fuel = 0;
    int autoTowers = 0;
    qint64 endGame = 0;
    // Each stored count is bounded, as the fill does, so the sum cannot overflow whatever the
    // server sent.
    constexpr qint64 bound = 1000000000000LL;
    for (const ScoutingReport &r : allianceReports) {
        // One report adds at most 2 × 10^12 either way, which leaves room in a qint64 for more
        // than four million reports.
        fuel += std::clamp<qint64>(r.autoFuelScored, -bound, bound) + std::clamp<qint64>(r.teleopFuelScored, -bound, bound);
        if (r.autoTowerLevel > 0)
            ++autoTowers;
        endGame += endGamePoints(r.teleopTowerLevel);
    }
    // For example, 40 fuel, three reports with an autonomous tower level and end-game levels 3 and
    // 1 give 40 + 15 × 2 + 40 = 110.
    return fuel + 15 * std::min(autoTowers, 2) + endGame;
}

QSet<MatchCorrectionFlag> correctionFlags(const FrcMatch &match, const QList<ScoutingReport> &reports)
{
    QSet<MatchCorrectionFlag> flags;
    // The dereferences below rely on both scores being present. A score of 0 counts as present.
    if (!match.redScore || !match.blueScore)
        return flags;
    const QString number = QString::number(match.matchNumber);
    QList<ScoutingReport> red, blue;
    for (const ScoutingReport &r : reports) {
        // Match numbers are compared as text, so a report for "07" is not taken for match 7.
        if (r.matchNumber != number)
            continue;
        // Exact names only: a report without an alliance belongs to neither side.
        if (r.alliance == QLatin1String("red"))
            red.append(r);
        else if (r.alliance == QLatin1String("blue"))
            blue.append(r);
    }
    // Each side sees only its own reports, so a robot reported under the other alliance is missing
    // from its own. Both calls fill the same set, which therefore does not tell which alliance a
    // flag came from.
    checkAlliance(match.redTeams, *match.redScore, red, flags);
    checkAlliance(match.blueTeams, *match.blueScore, blue, flags);
    return flags;
}

QList<MatchCorrection> detectCorrections(const QList<FrcMatch> &matches, const QList<ScoutingReport> &reports)
{
    QList<MatchCorrection> corrections;
    // Every match goes through all reports again, so the cost grows with matches times reports.
    for (const FrcMatch &match : matches)
        if (!correctionFlags(match, reports).isEmpty())
            corrections.append({match.matchKey, QString::number(match.matchNumber)});
    return corrections;
}

QString manualMarkKey(const QString &matchNumber) { return QStringLiteral("manual_") + matchNumber; }

QList<MatchCorrection> correctionsAfterCheck(const QList<MatchCorrection> &current,
                                             const QList<MatchCorrection> &detected)
{
    QList<MatchCorrection> hand;
    QSet<QString> handKeys;
    // Only hand marks are carried over from the current list; a mark from an earlier check stays
    // only if the new check finds it again. With A from a check and B by hand, a check that finds
    // B and C leaves C, then B by hand.
    for (const MatchCorrection &c : current) {
        if (c.byHand) {
            hand.append(c);
            handKeys.insert(c.matchKey);
        }
    }
    QList<MatchCorrection> out;
    for (const MatchCorrection &c : detected)
        if (!handKeys.contains(c.matchKey))
            out.append(c);
    return out + hand;
}

QList<MatchCorrection> correctionsAfterResolving(const QList<MatchCorrection> &marks, const QString &matchKey,
                                                 const QList<FrcMatch> &eventMatches)
{
    // Stays empty when no event match has the key, and then only marks with exactly that key go.
    // If the key belongs to match 7, a mark keyed "manual_7" goes too.
    QString manualKey;
    for (const FrcMatch &m : eventMatches) {
        if (m.matchKey == matchKey) {
            manualKey = manualMarkKey(QString::number(m.matchNumber));
            break;
        }
    }
    QList<MatchCorrection> out = marks;
    out.removeIf([&](const MatchCorrection &c) {
        return c.matchKey == matchKey || (!manualKey.isEmpty() && c.matchKey == manualKey);
    });
    return out;
}

QString correctionsMessage(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("No report corrections found.");
    return QString::number(count) + QStringLiteral(" match") + (count == 1 ? QString() : QStringLiteral("es"))
        + QStringLiteral(" flagged for correction.");
}

} // namespace quorvel
