#include "logic/prediction_run.h"

#include "engine_fixtures.h"
#include "test_clock.h"

#include <QTest>

using namespace quorvel;
using test::program;
using test::team;

namespace {

std::array<TeamStats, 3> trio(int first, double teleop = 30)
{
    return {team(QString::number(first), 10, teleop), team(QString::number(first + 1), 10, teleop),
            team(QString::number(first + 2), 10, teleop)};
}

} // namespace

class TestPredictionRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeRun()
    {
        test::ScopedTestClock clock;
        std::array<TeamStats, 3> red = trio(1, 40);
        red[0].autoPrograms = {program("red", 2, "left-middle"), program("red", 0, "left-team-side"),
                               program("blue", 5, "climb")};
        red[1].autoPrograms = {program("red", 0, "right-middle")};
        red[2].autoPrograms = {program("red", 8, "climb")};
        red[2].disableRate = 0.3;
        const std::array<TeamStats, 3> blue = trio(4); // default programs: three conflicts
        const PredictionRun run = runPrediction(red, blue, {});
        const MatchPrediction &p = run.prediction;

        QCOMPARE(p.redPhases.size(), 3);
        QCOMPARE(p.bluePhases[2].stats.teamNumber, QStringLiteral("6"));
        QCOMPARE(p.redPhases[0].autoProgram, program("red", 2, "left-middle"));
        // Positions 2 and 0 remain two apart: one light conflict.
        QCOMPARE(p.redConflicts.size(), 1);
        QCOMPARE(p.redConflicts[0].severity, 0.18);
        QCOMPARE(p.blueConflicts.size(), 3);
        QVERIFY(std::abs(p.blueAutoPenalty - 0.21) < 1e-12);
        QVERIFY(std::abs(p.redAutoPenalty - 0.18 * 0.07) < 1e-15);
        QCOMPARE(p.totalMatchesScouted, qint64(48));
        QCOMPARE(p.logisticScale, 22.0);
        QCOMPARE(p.confidence(), 1.0);
        QCOMPARE(p.risks.first().title, QStringLiteral("High Disable Rate — Team 3"));
        QVERIFY(!p.insights.isEmpty() && p.insights.size() <= 10);

        // The record to save: slot order, the prediction's own figures, the clock's time.
        QCOMPARE(run.saved.redTeamNumbers, (QStringList{"1", "2", "3"}));
        QCOMPARE(run.saved.blueTeamNumbers, (QStringList{"4", "5", "6"}));
        QCOMPARE(run.saved.redTotal, p.redTotal());
        QCOMPARE(run.saved.blueTotal, p.blueTotal());
        QCOMPARE(run.saved.redWinProb, p.redWinProb());
        QCOMPARE(run.saved.timestamp, clock->now());

        // Run again without changes: equal figures, another id.
        const PredictionRun again = runPrediction(red, blue, {});
        QCOMPARE(again.saved.redTotal, run.saved.redTotal);
        QVERIFY(again.saved.id != run.saved.id);
    }

    void overridesApply()
    {
        test::ScopedTestClock clock;
        std::array<TeamStats, 3> red = trio(1);
        red[0].avgDriverSkill = 0; // no match reports
        red[0].autoPrograms = {program("red", 3, "climb"), program("blue", 7, "climb")};
        TeamOverrides overrides;
        // Another field lifts the driver average to 1; the forced program is blue, so on the
        // red side the team runs the red default.
        overrides.insert("1", TeamOverride{25.0, {}, {}, {}, 1});
        overrides.insert("5", TeamOverride{{}, 90.0, 2, {}, {}});
        overrides.insert("99", TeamOverride{{}, 1.0, {}, {}, {}}); // a team in no slot
        overrides.insert("2", TeamOverride{});                     // empty: no effect
        const PredictionRun run = runPrediction(red, trio(4), overrides);
        const TeamPhaseResult &first = run.prediction.redPhases[0];
        QCOMPARE(first.stats.avgAutoFuel, 25.0);
        QVERIFY(std::abs(first.skill - 0.958) < 1e-12);
        QCOMPARE(first.autoProgram, AutoProgram().withAlliance("red"));
        QCOMPARE(first.stats.autoPrograms, QList<AutoProgram>{program("blue", 7, "climb")});
        QCOMPARE(run.prediction.redPhases[1].stats, red[1]);
        const TeamPhaseResult &blue2 = run.prediction.bluePhases[1];
        QCOMPARE(blue2.stats.avgTeleopFuel, 90.0);
        QCOMPARE(blue2.stats.climbRate, 1.0);
        QCOMPARE(blue2.stats.expectedScore, 10.0 + 90.0 + 20.0);
    }

    void teamsWithoutReports()
    {
        // No reports at all: zero statistics, nothing fails, the record still comes out.
        test::ScopedTestClock clock;
        const std::array<TeamStats, 3> empty = {TeamStats::fromData(nullptr, {}, "1"),
                                                TeamStats::fromData(nullptr, {}, "2"),
                                                TeamStats::fromData(nullptr, {}, "3")};
        const PredictionRun run = runPrediction(empty, empty, {});
        QCOMPARE(run.prediction.redTotal(), 0.0);
        QCOMPARE(run.prediction.redWinProb(), 0.5);
        QCOMPARE(run.prediction.confidence(), 0.0);
        QCOMPARE(run.prediction.insights.first(),
                 QStringLiteral("Numbers are about even. Hard to call this one either way."));
        QCOMPARE(run.prediction.risks.size(), 3 + 3 + 6); // no match data for six, three collisions a side
    }
};

QTEST_GUILESS_MAIN(TestPredictionRun)
#include "tst_prediction_run.moc"
