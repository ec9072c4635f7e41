/*
 * Checks how two alliance partners are picked from a ranked list, how that ranking is built and
 * which teams are offered as backups. Small fixtures build teams and ranking entries by hand, and
 * a recommendation is reduced to a text such as "3+4" or "none" so that one comparison covers it.
 * Hand-made cases pin single rules, then a randomised slot compares computeRecommended with a slow
 * reference scan written out below. That reference takes rankingSpread and gradeOrder from the
 * code under test, so the numbers those two return are pinned in the alliance scoring tests
 * instead.
 */
#include "logic/alliance_recommendation.h"

#include "engine_fixtures.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quorvel;
using test::program;
using test::team;

namespace {

// Score and grade are set independently: the default 0.7 need not match the grade, since the
// reference scan reads only the grade.
RankingEntry entry(const TeamStats &t, const QString &grade, double score = 0.7)
{
    return RankingEntry{t, score, grade, {}};
}

// Sets the four things the pair checks read from a team itself; the fifth input, its position,
// comes from the list passed alongside.
TeamStats member(const QString &number, const QString &role, double defense, double skill, QList<AutoProgram> programs)
{
    TeamStats t = team(number);
    t.preferredRole = role;
    t.avgDefense = defense;
    t.avgDriverSkill = skill;
    t.autoPrograms = std::move(programs);
    return t;
}

// Keeps the order of the picks, so "3+2" would not pass for "2+3".
QString pair(const std::optional<Recommendation> &r)
{
    return r ? r->pick1.stats.teamNumber + QStringLiteral("+") + r->pick2.stats.teamNumber : QStringLiteral("none");
}

// The scan as the rules state it: every step tests every check afresh.
QString naiveRecommendation(const TeamStats &mine, const QList<RankingEntry> &rankings, const QList<TeamStats> &list)
{
    // Ranking order is kept, because "first passing pair" is defined by it.
    QList<RankingEntry> eligible;
    for (const RankingEntry &r : rankings) {
        // C+ has order 6 and B has 7, so B is the lowest grade that can be picked.
        if (gradeOrder(r.grade) > 6)
            eligible.append(r);
    }
    if (eligible.size() < 2)
        return QStringLiteral("none");
    // A number that is not in the list counts as position 0, like the top team. The loop runs on
    // after a match, so for a duplicate number the last position wins.
    const auto position = [&list](const QString &n) {
        qint64 p = 0;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].teamNumber == n)
                p = i;
        }
        return p;
    };
    // Taken from the whole list, not from the eligible teams, since the positions are counted in
    // the whole list.
    const qint64 spread = rankingSpread(list.size());
    // Columns are distinct roles, spread, ratings and programs. The rows loosen them: all four,
    // spread dropped, roles dropped with spread back, both dropped, programs alone, and finally
    // nothing.
    const bool steps[6][4] = {{1, 1, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    for (const auto &step : steps) {
        // Each step scans all the pairs before the next step starts. A low-ranked pair that passes
        // a strict step therefore beats a high-ranked pair that needs a looser one.
        for (qsizetype i = 0; i < eligible.size(); ++i) {
            for (qsizetype j = i + 1; j < eligible.size(); ++j) {
                const TeamStats &a = eligible[i].stats, &b = eligible[j].stats;
                // Our team counts in both sums, and exactly 10 is enough: 4 + 3 + 3 passes.
                const bool stats = mine.avgDefense + a.avgDefense + b.avgDefense >= 10
                    && mine.avgDriverSkill + a.avgDriverSkill + b.avgDriverSkill >= 10;
                // An empty role clashes with nothing, not even with another empty one.
                const QStringList roles = {mine.preferredRole, a.preferredRole, b.preferredRole};
                bool distinct = true;
                for (int x = 0; x < 3; ++x)
                    for (int y = x + 1; y < 3; ++y)
                        distinct = distinct && (roles[x].isEmpty() || roles[x] != roles[y]);
                const qint64 p[] = {position(mine.teamNumber), position(a.teamNumber), position(b.teamNumber)};
                // The distance between the outermost of the three teams, ours included, so two
                // picks close together still fail if we are far from them.
                const bool within = *std::max_element(p, p + 3) - *std::min_element(p, p + 3) <= spread;
                // One program from each team must be found such that the three starting positions
                // all differ and the three targets all differ. A team without programs leaves no
                // trio to try, so the check fails.
                bool diverse = false;
                for (const AutoProgram &p1 : mine.autoPrograms)
                    for (const AutoProgram &p2 : a.autoPrograms)
                        for (const AutoProgram &p3 : b.autoPrograms)
                            diverse = diverse
                                || (p1.startingPosition != p2.startingPosition
                                    && p1.startingPosition != p3.startingPosition
                                    && p2.startingPosition != p3.startingPosition && p1.target != p2.target
                                    && p1.target != p3.target && p2.target != p3.target);
                // A check that the step has dropped counts as passed.
                if ((!step[2] || stats) && (!step[0] || distinct) && (!step[1] || within) && (!step[3] || diverse))
                    return a.teamNumber + QStringLiteral("+") + b.teamNumber;
            }
        }
    }
    // The last step accepts the first pair and at least two teams are eligible here, so the scan
    // has returned by now; the text satisfies the compiler and would show up in a failed
    // comparison.
    return QStringLiteral("unreachable");
}

} // namespace

class TestAllianceRecommendation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A C+ or lower does not count towards the two. In the last case the C between B and S+ is
    // skipped, and B stays the first pick because the rankings are not sorted again by grade.
    void needsTwoEligible()
    {
        const TeamStats mine = team("1");
        const QList<TeamStats> list = {mine, team("2"), team("3"), team("4")};
        QCOMPARE(pair(computeRecommended(mine, {entry(list[1], "A"), entry(list[2], "C+"), entry(list[3], "F")}, list)),
                 "none");
        QCOMPARE(pair(computeRecommended(mine, {}, list)), "none");
        // Two eligible that pass nothing: the first two all the same.
        QCOMPARE(pair(computeRecommended(mine, {entry(list[1], "B"), entry(list[2], "C"), entry(list[3], "S+")}, list)),
                 "2+4");
    }

    void firstPassingPair()
    {
        const TeamStats mine = member("1", "offense", 4, 4, {program("red", 0, "left-middle")});
        const TeamStats a = member("2", "offense", 3, 3, {program("red", 1, "right-middle")}); // same role as mine
        const TeamStats b = member("3", "defense", 3, 3, {program("red", 1, "right-middle")});
        const TeamStats c = member("4", "support", 3, 3, {program("blue", 2, "climb")});
        // Positions are 0 for team 3, 1 for ours, 2 for team 4 and 3 for team 2. The pair 3+4
        // spans 0 to 2, just within the spread, and its ratings add up to 4 + 3 + 3 = 10, just
        // enough.
        const QList<TeamStats> list = {b, mine, c, a}; // spread ceil(4 × 0.33) = 2
        const QList<RankingEntry> rankings = {entry(a, "B+"), entry(b, "B"), entry(c, "B")};
        // Only the second and third pass every check.
        const std::optional<Recommendation> r = computeRecommended(mine, rankings, list);
        QCOMPARE(pair(r), "3+4");
        // Grade and score come over from the ranking entry. Reading r is fine here because a
        // failed QCOMPARE above would already have left the slot.
        QCOMPARE(r->pick1.grade, QStringLiteral("B"));
        QCOMPARE(r->pick1.score, 0.7);
    }

    void checksAreDroppedInOrder_data()
    {
        QTest::addColumn<QList<TeamStats>>("candidates");
        QTest::addColumn<QString>("expected");
        // With our own climb program at position 0 these give positions 0, 1, 2 and three
        // different targets. The programs check therefore holds in each row, and the other checks
        // decide which step accepts the pair.
        const QList<AutoProgram> left = {program("red", 1, "left-middle")}, right = {program("red", 2, "right-middle")};
        // Step 2: roles kept, spread dropped (the pair 2+3 sits far down the list).
        QTest::newRow("spread dropped") << QList<TeamStats>{member("2", "defense", 3, 3, left),
                                                            member("3", "support", 3, 3, right)}
                                        << "2+3";
        // Step 3: roles dropped first; 4+5 share a role but sit close to us.
        QTest::newRow("roles dropped") << QList<TeamStats>{member("4", "defense", 3, 3, left),
                                                           member("5", "defense", 3, 3, right)}
                                       << "4+5";
        // Step 5: the ratings fall short, the programs still spread.
        QTest::newRow("stats dropped") << QList<TeamStats>{member("2", "defense", 1, 1, left),
                                                           member("3", "support", 1, 1, right)}
                                       << "2+3";
    }
    void checksAreDroppedInOrder()
    {
        QFETCH(QList<TeamStats>, candidates);
        QFETCH(QString, expected);
        // Our ratings of 4 leave 6 for the two candidates: 3 + 3 reaches 10, while 1 + 1 stops at
        // 6.
        const TeamStats mine = member("1", "offense", 4, 4, {program("red", 0, "climb")});
        // Positions: 4 and 5 next to us, 2 and 3 at the far end of 12 teams (spread 4).
        QList<TeamStats> list = {team("x1"), team("x2"), team("x3"), team("x4"), team("4"), mine,
                                 team("5"),  team("x6"), team("x7"), team("x8"), team("2"), team("3")};
        // Only the candidates are ranked. The list holds bare teams with the same numbers, there
        // to give positions: 2 and 3 sit at 10 and 11 against our 5, so they span 6, while 4 and 5
        // span 2.
        QList<RankingEntry> rankings;
        for (const TeamStats &c : candidates)
            rankings.append(entry(c, "A"));
        QCOMPARE(pair(computeRecommended(mine, rankings, list)), expected);
    }

    void diversity()
    {
        const QList<AutoProgram> none = TeamStats::defaultAutoPrograms();
        const QList<AutoProgram> left = {program("blue", 1, "left-middle")};
        const QList<AutoProgram> right = {program("red", 2, "right-team-side")};
        // Two teams on their default programs clash on position 0, whatever the third.
        QVERIFY(!autoDiversified(none, none, left));
        QVERIFY(!autoDiversified(left, none, none));
        // One default team passes with two programs at further positions, targets other than
        // "flexible" and each other; colours play no part.
        QVERIFY(autoDiversified(none, left, right));
        // "flexible" is a target like the others, not a wildcard: it clashes with the default
        // program's own "flexible".
        QVERIFY(!autoDiversified(none, left, {program("red", 2, "flexible")}));
        // Here the targets differ, but position 1 is already taken by the second team.
        QVERIFY(!autoDiversified(none, left, {program("red", 1, "climb")}));
        QVERIFY(!autoDiversified({}, left, right));
        // Any of the programs may make the trio.
        QVERIFY(autoDiversified({program("red", 1, "climb"), program("red", 5, "climb")}, left, right));
    }

    // The remembered diversity of each pair changes no recommendation.
    void sameAsTheRules()
    {
        // The fixed seed brings up the same rounds on each run of a build, so a failing round can
        // be reproduced.
        QRandomGenerator rng(2024);
        // So few values make shared roles and targets common, and C+ keeps some teams ineligible,
        // so the looser steps and "none" come up too.
        const QStringList targets = {"flexible", "left-middle", "right-middle", "climb", "center-middle"};
        const QStringList roles = {"", "offense", "defense", "support"};
        const QStringList grades = {"A", "B+", "B", "C+"};
        for (int round = 0; round < 300; ++round) {
            QList<TeamStats> list;
            // Between 3 and 12 teams.
            const int teams = 3 + rng.bounded(10);
            for (int t = 0; t < teams; ++t) {
                QList<AutoProgram> programs;
                // The count is drawn once, as the loop starts: 0 to 3 programs, so teams without
                // any are covered.
                for (int p = rng.bounded(4); p > 0; --p)
                    programs.append(program(rng.bounded(2) ? "red" : "blue", rng.bounded(4), targets[rng.bounded(5)]));
                list.append(member(QString::number(t + 1), roles[rng.bounded(4)], 1 + rng.bounded(5),
                                   1 + rng.bounded(5), programs));
            }
            // Our team can sit anywhere in the list, which varies the spread check.
            const TeamStats mine = list[rng.bounded(teams)];
            QList<RankingEntry> rankings;
            // Rankings follow the list order whatever the grades, so the scan cannot lean on
            // sorted input.
            for (const TeamStats &t : list) {
                if (t.teamNumber != mine.teamNumber)
                    rankings.append(entry(t, grades[rng.bounded(4)]));
            }
            QCOMPARE(pair(computeRecommended(mine, rankings, list)), naiveRecommendation(mine, rankings, list));
        }
    }

    void rankingsAndBackups()
    {
        TeamStats mine = member("1", "offense", 3, 3, TeamStats::defaultAutoPrograms());
        TeamStats strong = member("2", "defense", 3, 3, {program("red", 3, "climb")});
        strong.maxClimbLevel = 3;
        TeamStats weak = member("3", "offense", 1, 1, {});
        weak.disableRate = 0.8;
        TeamStats twin = member("4", "defense", 3, 3, {program("red", 3, "climb")});
        twin.maxClimbLevel = 3;
        // Team 2 is first and next to us, team 4 is last and two places away, so 4 loses on both
        // ranking factors.
        const QList<TeamStats> list = {strong, mine, weak, twin};
        const QList<RankingEntry> rankings = buildRankings(mine, {strong, weak, twin}, list);
        QStringList order;
        for (const RankingEntry &r : rankings)
            order << r.stats.teamNumber + ":" + r.grade;
        // 4 differs from 2 only by its lower place in the list.
        QCOMPARE(order, (QStringList{"2:S", "4:A", "3:D"}));
        QCOMPARE(rankings[0].breakdown.size(), 9);

        // Backups: every team but ours and the other pick, scored as in the rankings.
        const QList<PickEntry> backups = backupCandidates(mine, list, "4");
        QCOMPARE(backups.size(), 2);
        QCOMPARE(backups[0].stats.teamNumber, QStringLiteral("2"));
        QCOMPARE(backups[0].score, rankings[0].score);
        QCOMPARE(backups[0].grade, rankings[0].grade);
        QCOMPARE(backups[1].stats.teamNumber, QStringLiteral("3"));
        QCOMPARE(backups[1].grade, QStringLiteral("D"));
        // An unknown number leaves out nobody, so only our own team is missing from the four.
        QCOMPARE(backupCandidates(mine, list, "nobody").size(), 3);
        QVERIFY(backupCandidates(mine, {}, "2").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAllianceRecommendation)
#include "tst_alliance_recommendation.moc"
