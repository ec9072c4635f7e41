/*
 * Checks how an alliance's autonomous programs are chosen, from the zone of a target through the
 * severity of one pair to the list of conflicts and the final choice with its penalty. Fixed
 * tables pin down the small functions first. The last test then compares findOptimalAutos with a
 * plain search over random alliances. That search calls the same detectConflicts and
 * targetDiversityScore, so it proves the choice and the tie-breaking, while the severities
 * themselves rest on the tables. Results that must agree to the last bit are compared as text.
 */
#include "logic/auto_assignment.h"

#include "engine_fixtures.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>

using namespace quorvel;
using test::program;
using test::team;

namespace {

const QString red = QStringLiteral("red");
const QString blue = QStringLiteral("blue");

// The assignment as the rules state it, one combination at a time, without shortcuts.
AutoAssignmentResult naiveAssignment(const QList<TeamStats> &teams, const QString &alliance)
{
    // One list of candidates for each team, in team order. The search below reads entries 0 to 2
    // directly, so this reference needs at least three teams, unlike findOptimalAutos.
    QList<QList<AutoProgram>> candidates;
    for (const TeamStats &t : teams) {
        QList<AutoProgram> own;
        for (const AutoProgram &p : t.autoPrograms) {
            if (p.alliance == alliance)
                own.append(p);
        }
        // A team without a program for this side still takes part with the default one. This also
        // keeps each list non-empty, without which the loops would not run and candidates[i][0]
        // would not exist.
        if (own.isEmpty())
            own.append(AutoProgram().withAlliance(alliance));
        candidates.append(own);
    }
    QList<AutoProgram> best = {candidates[0][0], candidates[1][0], candidates[2][0]};
    // Scores can be negative: three programs that start at the same position carry a severity of
    // 3, which costs 6. Starting from zero would reject all such combinations, so the search
    // starts below any score.
    double bestScore = -std::numeric_limits<double>::infinity();
    for (const AutoProgram &c1 : candidates[0]) {
        for (const AutoProgram &c2 : candidates[1]) {
            for (const AutoProgram &c3 : candidates[2]) {
                const QList<AutoProgram> combo = {c1, c2, c3};
                double s = 0.0;
                for (const AutoConflict &c : detectConflicts(teams, combo))
                    s += c.severity;
                int k = 0;
                qint64 d = 0;
                // Just the pairs in which both robots leave their start zone count towards the
                // spread, and k remembers how many there were for the average.
                for (auto [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
                    if (combo[i].leavesStartZone && combo[j].leavesStartZone) {
                        ++k;
                        d += std::abs(combo[i].startingPosition - combo[j].startingPosition);
                    }
                }
                // The average distance of those pairs, divided by 10. Positions 0, 6 and 9, all
                // leaving, give (6 + 9 + 3) / 30 = 0.6. With no such pair the spread is 0, which
                // avoids a division by zero.
                const double spread = k > 0 ? double(d) / double(k * 10) : 0.0;
                // Conflicts weigh most: one at full severity costs 2 points. The order of the
                // additions matters too, because rounding could otherwise decide a near tie
                // differently from the tested function.
                const double score = 0.3 * targetDiversityScore(combo) + spread - 2 * s;
                // Strictly greater, so of several equal combinations the first in loop order
                // stays. With >= the last would win and the comparison in sameAsTheRules() would
                // fail on ties.
                if (score > bestScore) {
                    bestScore = score;
                    best = combo;
                }
            }
        }
    }
    AutoAssignmentResult r;
    r.programs = best;
    r.conflicts = detectConflicts(teams, best);
    double s = 0.0;
    for (const AutoConflict &c : r.conflicts)
        s += c.severity;
    // Each unit of severity costs 0.07, up to 0.28, which is reached at a sum of 4. Three teams
    // have three pairs of at most 1.0 each, so they stop at 0.21.
    r.penalty = std::clamp(s * 0.07, 0.0, 0.28);
    return r;
}

// Seventeen significant digits tell any two different doubles apart. QCOMPARE on doubles allows a
// small relative difference, so comparing this text is the stricter test.
QString exact(double v) { return QString::number(v, 'g', 17); }

} // namespace

class TestAutoAssignment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zones_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("zone");
        QTest::newRow("flexible") << "flexible"
                                  << "flexible";
        QTest::newRow("left-middle") << "left-middle"
                                     << "left";
        QTest::newRow("right-middle") << "right-middle"
                                      << "right";
        QTest::newRow("center-middle") << "center-middle"
                                       << "center";
        QTest::newRow("left-team-side") << "left-team-side"
                                        << "left";
        QTest::newRow("right-team-side") << "right-team-side"
                                         << "right";
        QTest::newRow("middle-team-side") << "middle-team-side"
                                          << "center";
        // A climb falls into the same zone as unknown text. The diversity score still tells it
        // from "flexible", as choice() shows, so the zone alone does not replace the target.
        QTest::newRow("climb") << "climb"
                               << "flexible";
        QTest::newRow("other text") << "centre"
                                    << "flexible";
    }
    void zones()
    {
        QFETCH(QString, target);
        QFETCH(QString, zone);
        QCOMPARE(targetZone(target), zone);
    }

    // Compared to the last bit: the sums are part of what other implementations must match.
    void severity_data()
    {
        // The severity starts from the distance of the positions: 1.0, 0.55, 0.18, then 0 from
        // three apart. A shared zone adds 0.15, and pickups by both robots add 0.1 when they start
        // one apart. The sum is capped at 1.0.
        QTest::addColumn<AutoProgram>("a");
        QTest::addColumn<AutoProgram>("b");
        QTest::addColumn<double>("severity");
        const QString lm = QStringLiteral("left-middle"), lt = QStringLiteral("left-team-side"),
                      rm = QStringLiteral("right-middle");
        QTest::newRow("0 apart") << program(red, 4) << program(red, 4) << 1.0;
        QTest::newRow("1 apart") << program(red, 4) << program(red, 5) << 0.55;
        QTest::newRow("2 apart") << program(red, 4) << program(red, 2) << 0.18;
        QTest::newRow("3 apart") << program(red, 4) << program(red, 7) << 0.0;
        // The same position would be the worst case, but a robot that does not leave its start
        // zone cannot collide on the way, so the result is 0.
        QTest::newRow("one stays put") << program(red, 4) << program(red, 4, lm, false) << 0.0;
        // Written as a sum because adding 0.55 and 0.15 in binary does not have to give the same
        // double as the literal 0.7, and the test compares every digit.
        QTest::newRow("1 apart, shared zone") << program(red, 1, lm) << program(red, 2, lt) << 0.55 + 0.15;
        QTest::newRow("1 apart, other zones") << program(red, 1, lm) << program(red, 2, rm) << 0.55;
        QTest::newRow("1 apart, pickups") << program(red, 1, lm, true, 2) << program(red, 2, rm, true, 1) << 0.65;
        QTest::newRow("1 apart, one picks up") << program(red, 1, lm, true, 2) << program(red, 2, rm) << 0.55;
        QTest::newRow("1 apart, zone and pickups")
            << program(red, 1, lm, true, 1) << program(red, 2, lt, true, 1) << 0.8;
        QTest::newRow("2 apart, shared zone") << program(red, 0, lm) << program(red, 2, lt) << 0.18 + 0.15;
        QTest::newRow("2 apart, pickups do not count")
            << program(red, 0, lm, true, 1) << program(red, 2, rm, true, 1) << 0.18;
        // Uncapped this would be 1.0 + 0.15 + 0.1 = 1.25.
        QTest::newRow("0 apart, capped") << program(red, 3, lm, true, 1) << program(red, 3, lt, true, 1) << 1.0;
        QTest::newRow("flexible twice: no zone") << program(red, 1) << program(red, 2) << 0.55;
        // 0.55 + 0.15 + 0.1 = 0.8: two climbs do share a zone, although targetZone calls both
        // "flexible", while two flexible targets in the row above do not.
        QTest::newRow("climb twice with pickups")
            << program(red, 1, "climb", true, 1) << program(red, 2, "climb", true, 3) << 0.8;
        // The difference of these two positions does not fit in a qint64. The distance must be
        // judged without overflowing, or the pair could appear to be close.
        QTest::newRow("far positions") << program(red, std::numeric_limits<qint64>::min())
                                       << program(red, std::numeric_limits<qint64>::max()) << 0.0;
    }
    void severity()
    {
        QFETCH(AutoProgram, a);
        QFETCH(AutoProgram, b);
        QFETCH(double, severity);
        QCOMPARE(exact(collisionSeverity(a, b)), exact(severity));
        // The order of the two programs must not matter, down to the last digit, so each row is
        // checked both ways.
        QCOMPARE(exact(collisionSeverity(b, a)), exact(severity));
    }

    void labels()
    {
        // The severity is 1.0 in each of these, so the word "critical" depends on equal positions
        // and not on the severity. The distance is absolute, while the two positions keep their
        // order.
        const auto label = [](qint64 a, qint64 b) { return AutoConflict{"1", "2", "", "", a, b, 1.0}.label(); };
        QCOMPARE(label(5, 2), QStringLiteral("3 apart (5 vs 2)"));
        QCOMPARE(label(1, 3), QStringLiteral("2 apart (1 vs 3)"));
        QCOMPARE(label(4, 4), QStringLiteral("Same position (4) — critical"));
        QCOMPARE((AutoConflict{"1", "2", "", "", 5, 2, 1.0}.posDiff()), qint64(3));
    }

    void detectInPairOrder()
    {
        const QList<TeamStats> teams = {team("1"), team("2"), team("3")};
        // Positions 0, 5 and 1: just the first and third are near enough, one apart in different
        // zones, which gives 0.55. Pairs with severity 0 are left out of the list.
        const QList<AutoConflict> conflicts = detectConflicts(
            teams, {program(red, 0, "left-middle"), program(red, 5, "nowhere"), program(red, 1, "right-team-side")});
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts[0], (AutoConflict{"1", "3", "Left Middle", "Right Team-Side", 0, 1, 0.55}));
        // (0, 1), (0, 2), (1, 2); an unknown target is shown as it is.
        const QList<AutoConflict> all =
            detectConflicts(teams, {program(red, 2), program(red, 2, "nowhere"), program(red, 2)});
        QCOMPARE(all.size(), 3);
        // Joining the numbers checks the pairs and their order at once: 1 with 2, 1 with 3, 2 with
        // 3.
        QCOMPARE(all[0].teamA + all[0].teamB + all[1].teamA + all[1].teamB + all[2].teamA + all[2].teamB,
                 QStringLiteral("121323"));
        QCOMPARE(all[0].targetLabelB, QStringLiteral("nowhere"));
        // Lists of different lengths: the extra entries are left out.
        QCOMPARE(detectConflicts(teams, {program(red, 0), program(red, 0)}).size(), 1);
    }

    void teamsWithoutPitReports()
    {
        // The default pair of programs: each side runs its default, all three at position 0.
        const QList<TeamStats> teams = {TeamStats::fromData(nullptr, {}, "1"), TeamStats::fromData(nullptr, {}, "2"),
                                        TeamStats::fromData(nullptr, {}, "3")};
        for (const QString &side : {red, blue}) {
            const AutoAssignmentResult r = findOptimalAutos(teams, side);
            // The default program equals a fresh AutoProgram given the side. It leaves the start
            // zone, otherwise the three teams at position 0 would not conflict.
            QCOMPARE(r.programs, QList<AutoProgram>(3, AutoProgram().withAlliance(side)));
            QCOMPARE(r.conflicts.size(), 3);
            for (const AutoConflict &c : r.conflicts) {
                QCOMPARE(c.label(), QStringLiteral("Same position (0) — critical"));
                QCOMPARE(c.targetLabelA, QStringLiteral("Flexible"));
                QCOMPARE(c.severity, 1.0);
            }
            // 3 x 0.07, compared with a tolerance because the product need not be the same double
            // as the literal 0.21.
            QVERIFY(std::abs(r.penalty - 0.21) < 1e-12);
        }
    }

    void choice()
    {
        // Only blue programs on the red side: the red default.
        TeamStats blueOnly = team("1");
        blueOnly.autoPrograms = {program(blue, 7, "climb")};
        TeamStats none = team("2");
        none.autoPrograms = {};
        TeamStats spread = team("3");
        spread.autoPrograms = {program(red, 0), program(red, 6), program(blue, 3)};
        AutoAssignmentResult r = findOptimalAutos({blueOnly, none, spread}, red);
        // The third team takes position 6. At 0 it would clash with both defaults and raise the
        // severity from 1 to 3. A plain AutoProgram() matches the red default, so its alliance is
        // red from the start.
        QCOMPARE(r.programs, (QList<AutoProgram>{AutoProgram(), AutoProgram(), program(red, 6)}));
        QCOMPARE(r.conflicts.size(), 1); // the two defaults
        QVERIFY(std::abs(r.penalty - 0.07) < 1e-15);

        // Zones decide when nothing leaves: "climb" counts as a zone of its own, "flexible" does not.
        TeamStats a = team("1"), b = team("2"), c = team("3");
        // No robot leaves, so spread and severity are 0 and the diversity score alone decides. The
        // winning programs of the second and third team are listed last, so loop order cannot
        // explain the result.
        a.autoPrograms = {program(red, 0, "left-middle", false)};
        b.autoPrograms = {program(red, 5, "left-team-side", false), program(red, 5, "right-middle", false)};
        c.autoPrograms = {program(red, 9, "flexible", false), program(red, 9, "climb", false)};
        r = findOptimalAutos({a, b, c}, red);
        QCOMPARE(r.programs[1].target, QStringLiteral("right-middle"));
        QCOMPARE(r.programs[2].target, QStringLiteral("climb"));
        QVERIFY(r.conflicts.isEmpty());
        QCOMPARE(r.penalty, 0.0);

        // Equal scores: the first combination in loop order stays.
        b.autoPrograms = {program(red, 5, "left-team-side", false).withNotes("first"),
                          program(red, 5, "left-team-side", false).withNotes("second")};
        // The two candidates differ in their notes alone, which carry no score, so the note
        // reveals which of the equal combinations was kept.
        QCOMPARE(findOptimalAutos({a, b, c}, red).programs[1].notes, QStringLiteral("first"));

        // Fewer teams than three, or none: no crash, one program each.
        QCOMPARE(findOptimalAutos({a}, red).programs.size(), 1);
        QVERIFY(findOptimalAutos({}, red).programs.isEmpty());
    }

    void penaltyIsBounded()
    {
        // Three conflicts of 1.0 give 0.21; the bound of 0.28 needs more teams.
        QList<TeamStats> many;
        for (int i = 0; i < 5; ++i)
            many.append(TeamStats::fromData(nullptr, {}, QString::number(i)));
        // Five teams at the same position form ten pairs, 10 x 0.07 = 0.7, well over the bound.
        QCOMPARE(findOptimalAutos(many, red).penalty, 0.28);
    }

    // The pair tables change no choice: random alliances against the rules applied one
    // combination at a time.
    void sameAsTheRules()
    {
        // The fixed seed lets a failing round come up again when the same build is run.
        QRandomGenerator rng(1905);
        const QStringList targets = {"flexible",       "left-middle",     "right-middle",     "center-middle",
                                     "left-team-side", "right-team-side", "middle-team-side", "climb"};
        for (int round = 0; round < 300; ++round) {
            QList<TeamStats> teams;
            for (int t = 0; t < 3; ++t) {
                TeamStats s = team(QString::number(t + 1));
                s.autoPrograms.clear();
                // From 0 to 6 programs, so a team may have none, or none for red, and the default
                // is exercised. Six positions for three teams make close starts, and so conflicts,
                // frequent.
                const int count = rng.bounded(7);
                for (int p = 0; p < count; ++p) {
                    s.autoPrograms.append(program(rng.bounded(4) == 0 ? blue : red, rng.bounded(6),
                                                  targets[rng.bounded(8)], rng.bounded(5) != 0, rng.bounded(3)));
                }
                teams.append(s);
            }
            const AutoAssignmentResult fast = findOptimalAutos(teams, red);
            const AutoAssignmentResult slow = naiveAssignment(teams, red);
            // The programs are compared first because the conflicts and the penalty follow from
            // them. A different choice then shows up as such and not as an odd penalty.
            QCOMPARE(fast.programs, slow.programs);
            QCOMPARE(fast.conflicts, slow.conflicts);
            QCOMPARE(exact(fast.penalty), exact(slow.penalty));
        }
    }
};

QTEST_GUILESS_MAIN(TestAutoAssignment)
#include "tst_auto_assignment.moc"
