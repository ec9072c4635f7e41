/*
 * Scores how well a candidate would partner the user's team and translates scores to grades.
 * scoreAllianceCandidate works out nine factors, keeps them unweighted in the breakdown for
 * display, and folds them into a weighted mean. One table, kGrades, serves both allianceGrade,
 * which reads its bounds, and gradeOrder, which reads its row order, so a change to its rows
 * affects both.
 */
#include "logic/alliance_scoring.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

double unit(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

// Takes the best pair of programs of one colour, one from each team. Different targets at
// positions 1 and 3 give 0.25 + 0.2 = 0.45; at distance 3 the 0.55 is cut to 0.5. If either team
// has no program of the colour the result is 0, so a full 1.0 needs both colours.
double bestForAlliance(const QList<AutoProgram> &mine, const QList<AutoProgram> &candidate, QLatin1String colour)
{
    bool mineHas = false, candidateHas = false;
    for (const AutoProgram &p : mine)
        mineHas = mineHas || p.alliance == colour;
    for (const AutoProgram &p : candidate)
        candidateHas = candidateHas || p.alliance == colour;
    if (!mineHas || !candidateHas)
        return 0.0;
    double best = 0.0;
    for (const AutoProgram &c : candidate) {
        if (c.alliance != colour)
            continue;
        for (const AutoProgram &m : mine) {
            if (m.alliance != colour)
                continue;
            const double distance = std::abs(double(c.startingPosition) - double(m.startingPosition));
            best = std::max(best, (c.target != m.target ? 0.25 : 0.0) + 0.1 * distance);
        }
    }
    return std::min(best, 0.5);
}

struct Grade {
    double above;
    const char *name;
};

// Bounds must stay in descending order, since allianceGrade takes the first row the score exceeds.
constexpr Grade kGrades[] = {{0.95, "S+"}, {0.90, "S"}, {0.85, "A+"}, {0.80, "A"}, {0.70, "B+"}, {0.60, "B"},
                             {0.55, "C+"}, {0.50, "C"}, {0.40, "D+"}, {0.35, "D"}, {0.30, "F+"}};

} // namespace

double scoreAutoComplement(const QList<AutoProgram> &myPrograms, const QList<AutoProgram> &candidatePrograms)
{
    return bestForAlliance(myPrograms, candidatePrograms, QLatin1String("red"))
        + bestForAlliance(myPrograms, candidatePrograms, QLatin1String("blue"));
}

AllianceScore scoreAllianceCandidate(const TeamStats &candidate, const TeamStats &mine, qint64 candidateIndex,
                                     qint64 myIndex, qint64 teamCount, double maxTeleop)
{
    // An unknown role on either side is neutral at 0.5; a shared role earns nothing and different
    // roles earn the full value.
    const double role = candidate.preferredRole.isEmpty() || mine.preferredRole.isEmpty()
        ? 0.5
        : (candidate.preferredRole == mine.preferredRole ? 0.0 : 1.0);
    // A weak defender wants a strong partner and the reverse: an own average of 2 sets the target
    // at 4, and a candidate at 3 then gets 1 - 1/4 = 0.75. The clamp keeps the target within 1 to
    // 5, so 5.5 gives 1 rather than 0.5.
    const double defenseTarget = std::clamp(6.0 - mine.avgDefense, 1.0, 5.0);
    const double defense = unit(1.0 - std::abs(candidate.avgDefense - defenseTarget) / 4.0);
    const double skill = unit(1.0 - std::abs(candidate.avgDriverSkill - mine.avgDriverSkill) / 4.0);
    const double climb = double(candidate.maxClimbLevel) / 3.0;
    const double autonomous = scoreAutoComplement(mine.autoPrograms, candidate.autoPrograms);
    // `maxTeleop` must be above zero; the ranking functions start it at 1.0.
    const double teleop = unit(1.0 - std::abs(candidate.avgTeleopFuel - mine.avgTeleopFuel) / maxTeleop);
    // Zero for a single team, which is why both ranking factors below skip the division when there
    // is at most one.
    const double span = double(teamCount - 1);
    // Closeness to the user's team: among 11 teams, indices 2 and 7 give 1 - 5/10 = 0.5.
    const double relRanking =
        teamCount <= 1 ? 1.0 : unit(1.0 - std::abs(double(candidateIndex) - double(myIndex)) / span);
    // The candidate's own standing: the first of the list gets 1, the last 0, and index 2 of 11
    // gets 8/10.
    const double ranking = teamCount <= 1 ? 1.0 : unit((double(teamCount) - 1.0 - double(candidateIndex)) / span);
    const double consistency = unit(1.0 - candidate.disableRate);

    AllianceScore result;
    result.breakdown = {
        {QStringLiteral("Role"), role},
        {QStringLiteral("Defense"), defense},
        {QStringLiteral("Driver Skill"), skill},
        {QStringLiteral("Climb"), climb},
        {QStringLiteral("Autonomous"), autonomous},
        {QStringLiteral("Teleop Fuel"), teleop},
        {QStringLiteral("Rel. Ranking"), relRanking},
        {QStringLiteral("Ranking"), ranking},
        {QStringLiteral("Consistency"), consistency},
    };
    // Weights are matched to the breakdown by position and add up to 19, the divisor below.
    // Adding, removing or moving a factor means changing the list, the weights and the divisor
    // together.
    constexpr double weights[] = {3, 3, 3, 2, 2, 2, 2, 1, 1};
    double sum = 0.0;
    for (qsizetype i = 0; i < result.breakdown.size(); ++i)
        sum += weights[i] * result.breakdown[i].value;
    result.score = unit(sum / 19.0);
    return result;
}

QString allianceGrade(double score)
{
    for (const Grade &g : kGrades) {
        // A score of exactly 0.60 is not above the "B" bound and becomes "C+".
        if (score > g.above)
            return QString::fromLatin1(g.name);
    }
    return QStringLiteral("F");
}

int gradeOrder(const QString &grade)
{
    // Counts down one per row from 12, so "B" in the sixth row gives 7. The start value has to
    // follow the number of rows: eleven here, plus "F", which has no row.
    int order = 12;
    for (const Grade &g : kGrades) {
        if (grade == QLatin1String(g.name))
            return order;
        --order;
    }
    return grade == QLatin1String("F") ? 1 : 0;
}

} // namespace quorvel
