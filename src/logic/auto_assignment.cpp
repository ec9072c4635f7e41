/*
 * Picks one autonomous program per team of an alliance so that the robots collide little, start
 * far apart and head for different zones. Each program is reduced to a few numbers, each pair of
 * candidates of different teams is rated once into a table, and then every combination is scored
 * by adding up table cells. The winning programs go through detectConflicts, whose severities
 * become the penalty. The search and detectConflicts share one severity rule, so the reported
 * conflicts agree with what the search weighed. The work grows with the product of the teams'
 * candidate counts.
 */
#include "logic/auto_assignment.h"

#include "models/robot_trait_templates.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace quorvel {

namespace {

const QLatin1String kFlexible("flexible");

enum ZoneBit : unsigned { leftZone = 1, rightZone = 2, centerZone = 4, flexibleZone = 8 };

// The order of the tests decides: a text containing both "left" and "right" counts as left. Left
// and right match anywhere in the text, the two centre targets only as a whole, and the comparison
// is case-sensitive. Each zone is its own bit, so a set of zones fits in one number and is counted
// by its set bits.
unsigned zoneBit(const QString &target)
{
    if (target.contains(QLatin1String("left")))
        return leftZone;
    if (target.contains(QLatin1String("right")))
        return rightZone;
    if (target == QLatin1String("center-middle") || target == QLatin1String("middle-team-side"))
        return centerZone;
    return flexibleZone;
}

quint64 absDiff(qint64 a, qint64 b)
{
    // Unsigned arithmetic: no overflow whatever the stored positions.
    return a > b ? quint64(a) - quint64(b) : quint64(b) - quint64(a);
}

// What the collision and score rules read of one program, worked out once.
struct Prepared {
    qint64 pos = 0;
    unsigned zone = flexibleZone;
    bool flexibleTarget = true; // exactly "flexible"
    bool leaves = true;
    bool picksUp = false;

    explicit Prepared(const AutoProgram &p)
        : pos(p.startingPosition)
        , zone(zoneBit(p.target))
        , flexibleTarget(p.target == kFlexible)
        , leaves(p.leavesStartZone)
        , picksUp(p.pickupCount > 0)
    {}
};

// Symmetric in its arguments. Two leaving programs at positions 2 and 3, both aimed left and both
// picking up, give 0.55 + 0.15 + 0.1 = 0.8. The extras only add to a base above 0, so starts three
// or more apart never conflict, whatever their targets.
double severity(const Prepared &a, const Prepared &b)
{
    // A robot that stays in its start zone rules out a collision here, even from the same
    // position.
    if (!a.leaves || !b.leaves)
        return 0.0;
    const quint64 d = absDiff(a.pos, b.pos);
    double s;
    if (d == 0)
        s = 1.0;
    else if (d == 1)
        s = 0.55;
    else if (d == 2)
        s = 0.18;
    else
        return 0.0;
    // Only the exact text "flexible" is exempt. Two "climb" targets both fall into the flexible
    // zone bit and so count as sharing a zone.
    if (!a.flexibleTarget && !b.flexibleTarget && a.zone == b.zone)
        s = std::min(s + 0.15, 1.0);
    if (a.picksUp && b.picksUp && d <= 1)
        s = std::min(s + 0.1, 1.0);
    return s;
}

// A target without an entry in the label table is shown as its own raw text.
QString targetLabel(const QString &target) { return autoProgramTargetLabels().value(target, target); }

AutoProgram defaultProgram(const QString &alliance)
{
    // The pit form's defaults: position 0, "flexible", leaving the start zone, no pickups.
    return AutoProgram().withAlliance(alliance);
}

// The pair tables of teams i < j: severity and spread terms of every candidate pair, so that
// the enumeration only adds them up.
struct PairTable {
    // Both vectors hold one row per candidate of team i and one column per candidate of team j,
    // row after row; `cols` is the row length needed to find a cell.
    int i = 0, j = 0;
    qsizetype cols = 0;
    std::vector<double> severity;
    std::vector<double> distance; // |position difference| when both leave, else -1
};

} // namespace

QString targetZone(const QString &target)
{
    switch (zoneBit(target)) {
    case leftZone: return QStringLiteral("left");
    case rightZone: return QStringLiteral("right");
    case centerZone: return QStringLiteral("center");
    default: return QStringLiteral("flexible");
    }
}

double collisionSeverity(const AutoProgram &a, const AutoProgram &b) { return severity(Prepared(a), Prepared(b)); }

qint64 AutoConflict::posDiff() const
{
    const quint64 d = absDiff(posA, posB);
    // Two stored positions can lie further apart than a qint64 can hold, so the difference stops
    // at its maximum instead of turning negative.
    return d > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(d);
}

QString AutoConflict::label() const
{
    if (posA == posB)
        return QStringLiteral("Same position (%1) — critical").arg(posA);
    return QStringLiteral("%1 apart (%2 vs %3)").arg(posDiff()).arg(posA).arg(posB);
}

QList<AutoConflict> detectConflicts(const QList<TeamStats> &teams, const QList<AutoProgram> &programs)
{
    QList<AutoConflict> conflicts;
    const qsizetype n = std::min(teams.size(), programs.size());
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = i + 1; j < n; ++j) {
            const double s = collisionSeverity(programs[i], programs[j]);
            if (s > 0.0) {
                conflicts.append(AutoConflict{teams[i].teamNumber, teams[j].teamNumber, targetLabel(programs[i].target),
                                              targetLabel(programs[j].target), programs[i].startingPosition,
                                              programs[j].startingPosition, s});
            }
        }
    }
    return conflicts;
}

int targetDiversityScore(const QList<AutoProgram> &programs)
{
    unsigned zones = 0;
    for (const AutoProgram &p : programs) {
        // Other targets of the flexible zone, such as "climb", still set that zone's bit, so the
        // result runs from 0 to 4.
        if (p.target != kFlexible)
            zones |= zoneBit(p.target);
    }
    return std::popcount(zones);
}

AutoAssignmentResult findOptimalAutos(const QList<TeamStats> &teams, const QString &alliance)
{
    const int n = int(teams.size());

    // Candidates of the alliance's colour, in list order; the default program when there are none.
    std::vector<QList<AutoProgram>> candidates(n);
    std::vector<std::vector<Prepared>> prepared(n);
    for (int t = 0; t < n; ++t) {
        for (const AutoProgram &p : teams[t].autoPrograms) {
            if (p.alliance == alliance)
                candidates[t].append(p);
        }
        // Every team needs at least one candidate: the search reads candidate 0 of each team from
        // its first round.
        if (candidates[t].isEmpty())
            candidates[t].append(defaultProgram(alliance));
        // Built in the same order as the candidates, so one index addresses both lists.
        for (const AutoProgram &p : candidates[t])
            prepared[t].emplace_back(p);
    }

    // Every pair of candidates is rated once; a combination only sums its pairs.
    std::vector<PairTable> pairs;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            PairTable table{i, j, qsizetype(prepared[j].size()), {}, {}};
            for (const Prepared &a : prepared[i]) {
                for (const Prepared &b : prepared[j]) {
                    table.severity.push_back(severity(a, b));
                    // -1 marks a pair in which a robot stays put, which keeps it apart from a real
                    // distance of 0.
                    table.distance.push_back(a.leaves && b.leaves ? double(absDiff(a.pos, b.pos)) : -1.0);
                }
            }
            pairs.push_back(std::move(table));
        }
    }

    // Combinations in loop order, the last team fastest; only a strictly better score replaces.
    std::vector<qsizetype> index(n, 0), best(n, 0);
    // Any real score beats minus infinity, so the first combination is always taken. With no teams
    // the loop runs once over nothing and ends.
    double bestScore = -std::numeric_limits<double>::infinity();
    while (true) {
        double collisions = 0.0;
        double distance = 0.0;
        int leaving = 0;
        for (const PairTable &pair : pairs) {
            // With 3 columns, candidate 1 of team i and candidate 2 of team j sit in cell 1 * 3 +
            // 2 = 5, matching the order in which the table was filled.
            const qsizetype cell = index[pair.i] * pair.cols + index[pair.j];
            collisions += pair.severity[cell];
            if (pair.distance[cell] >= 0.0) {
                ++leaving;
                distance += pair.distance[cell];
            }
        }
        unsigned zones = 0;
        for (int t = 0; t < n; ++t) {
            const Prepared &p = prepared[t][index[t]];
            if (!p.flexibleTarget)
                zones |= p.zone;
        }
        // The mean distance of the leaving pairs divided by 10: distances 2, 4 and 6 give 12 / 30
        // = 0.4. The check avoids dividing by 0 when no pair leaves.
        const double spread = leaving > 0 ? distance / double(leaving * 10) : 0.0;
        // Collisions dominate: a pair at severity 1.0 costs 2.0, while one more distinct zone
        // earns 0.3.
        const double score = 0.3 * double(std::popcount(zones)) + spread - 2.0 * collisions;
        if (score > bestScore) {
            bestScore = score;
            best = index;
        }
        int t = n - 1;
        // Counts like an odometer: a team that runs out of candidates returns to 0 and moves the
        // team before it on by one. When the first team runs out too, `t` drops below 0 and every
        // combination has been seen.
        while (t >= 0 && ++index[t] == qsizetype(prepared[t].size())) {
            index[t] = 0;
            --t;
        }
        if (t < 0)
            break;
    }

    AutoAssignmentResult result;
    for (int t = 0; t < n; ++t)
        result.programs.append(candidates[t][best[t]]);
    result.conflicts = detectConflicts(teams, result.programs);
    double total = 0.0;
    for (const AutoConflict &c : result.conflicts)
        total += c.severity;
    // A total severity of 1.0 costs 0.07, and from a total of 4.0 on the penalty stays at 0.28.
    result.penalty = std::clamp(total * 0.07, 0.0, 0.28);
    return result;
}

} // namespace quorvel
