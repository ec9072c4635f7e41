/*
 * Compares the scouting reports of one match with its schedule and decides whether the match can
 * be resolved. The reports are first narrowed to one match and event, and the separate checks then
 * each scan that list without changing it. Scheduled numbers are turned into text before
 * comparing, since reports carry their team as text. The final decision combines the checks with
 * the share totals and report counts.
 */
#include "logic/correction_checks.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel {

QList<ScoutingReport> correctionPageReports(const QList<ScoutingReport> &all, const QString &matchNumber,
                                            const std::optional<QString> &eventCode)
{
    QList<ScoutingReport> out;
    for (const ScoutingReport &r : all)
        if (r.matchNumber == matchNumber && r.eventCode == eventCode)
            out.append(r);
    return out;
}

namespace {

QStringList texts(const QList<qint64> &teams)
{
    QStringList out;
    out.reserve(teams.size());
    for (const qint64 t : teams)
        out.append(QString::number(t));
    return out;
}

} // namespace

QStringList missingTeams(const QList<ScoutingReport> &reports, const FrcMatch &match, const QString &alliance)
{
    const bool red = alliance == QLatin1String("red");
    QSet<QString> reported;
    // Only reports filed under this alliance count, so a scheduled red team reported as blue is
    // missing from red here and also turns up in wrongAlliance.
    for (const ScoutingReport &r : reports)
        if (r.alliance == alliance)
            reported.insert(r.teamNumber);
    QStringList out;
    for (const QString &team : texts(red ? match.redTeams : match.blueTeams))
        if (!reported.contains(team))
            out.append(team);
    return out;
}

QList<ScoutingReport> nonParticipants(const QList<ScoutingReport> &reports, const FrcMatch &match)
{
    const QStringList red = texts(match.redTeams);
    const QStringList blue = texts(match.blueTeams);
    QList<ScoutingReport> out;
    for (const ScoutingReport &r : reports)
        if (!red.contains(r.teamNumber) && !blue.contains(r.teamNumber))
            out.append(r);
    return out;
}

QList<ScoutingReport> wrongAlliance(const QList<ScoutingReport> &reports, const FrcMatch &match)
{
    const QStringList red = texts(match.redTeams);
    const QStringList blue = texts(match.blueTeams);
    QList<ScoutingReport> out;
    for (const ScoutingReport &r : reports) {
        // Teams on neither side match no branch and are left to nonParticipants, so one report
        // does not appear in both results.
        if (red.contains(r.teamNumber)) {
            if (r.alliance != QLatin1String("red"))
                out.append(r);
        } else if (blue.contains(r.teamNumber) && r.alliance != QLatin1String("blue")) {
            out.append(r);
        }
    }
    return out;
}

QString correctAlliance(const FrcMatch &match, const QString &teamNumber)
{
    // Blue is also the answer for a team that is not scheduled at all, so check for that first
    // where it matters.
    return texts(match.redTeams).contains(teamNumber) ? QStringLiteral("red") : QStringLiteral("blue");
}

QList<DuplicateGroup> duplicates(const QList<ScoutingReport> &reports)
{
    QList<DuplicateGroup> groups;
    // Maps a key such as "red:254" to its position in groups. Single reports must stay in the list
    // until the loop ends, because removing one earlier would shift the stored positions.
    QHash<QString, qsizetype> index;
    for (const ScoutingReport &r : reports) {
        const QString key = r.alliance + QLatin1Char(':') + r.teamNumber;
        auto it = index.constFind(key);
        if (it == index.cend()) {
            it = index.insert(key, groups.size());
            groups.append(DuplicateGroup{key, {}});
        }
        groups[*it].reports.append(r);
    }
    groups.removeIf([](const DuplicateGroup &g) { return g.reports.size() < 2; });
    return groups;
}

int levenshtein(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // Cell (i, j) holds the fewest edits that turn the first i characters of a into the first j of
    // b. The extra row and column stand for the empty prefix, reached by i deletions or j
    // insertions.
    std::vector<int> table(size_t((n + 1) * (m + 1)));
    auto at = [&](qsizetype i, qsizetype j) -> int & { return table[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = 0; i <= n; ++i)
        at(i, 0) = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        at(0, j) = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            // The three choices are a deletion, an insertion and a substitution, free when the
            // characters match. Swapped digits cost two, so "254" to "245" gives 2, while "254" to
            // "25" gives 1.
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
        }
    return at(n, m);
}

std::optional<QString> similarTeam(const FrcMatch &match, const QString &teamNumber)
{
    // The search stops at the first number within reach, not the closest; an exact match has
    // distance 0 and passes too.
    for (const QString &team : texts(match.redTeams) + texts(match.blueTeams))
        if (levenshtein(team, teamNumber) <= 1)
            return team;
    return std::nullopt;
}

bool pctAt100(const Percentages &pct)
{
    // The bound is strict: a total of 99.6 passes and 99.5 does not.
    return std::abs(pct[0] + pct[1] + pct[2] - 100) < 0.5;
}

bool canResolve(const QList<ScoutingReport> &reports, const FrcMatch &match, const Percentages &red,
                const Percentages &blue)
{
    const auto count = [&](const QString &alliance) {
        return std::count_if(reports.cbegin(), reports.cend(),
                             [&](const ScoutingReport &r) { return r.alliance == alliance; });
    };
    const QString r = QStringLiteral("red");
    const QString b = QStringLiteral("blue");
    // The counts are not redundant: with an empty schedule and no reports every list check passes,
    // and only the demand for three reports per side refuses.
    return pctAt100(red) && pctAt100(blue) && missingTeams(reports, match, r).isEmpty() &&
           missingTeams(reports, match, b).isEmpty() && duplicates(reports).isEmpty() &&
           wrongAlliance(reports, match).isEmpty() && nonParticipants(reports, match).isEmpty() && count(r) == 3 &&
           count(b) == 3;
}

} // namespace quorvel
