// Team statistics on worked examples and edge cases.
#include "models/team_stats.h"

#include <QTest>

using namespace quorvel;

namespace {

// Builds a match report with just the values the statistics tests vary. The arguments that are
// left out describe a match without a successful autonomous phase, not disabled, with both ratings
// at 3.
ScoutingReport match(qint64 autoFuel, qint64 teleopFuel, qint64 endLevel, bool autoOk = false, bool disabled = false,
                     double defense = 3.0, double driver = 3.0)
{
    ScoutingReport r;
    r.teamNumber = QStringLiteral("254");
    r.autoFuelScored = autoFuel;
    r.teleopFuelScored = teleopFuel;
    r.teleopTowerLevel = endLevel;
    r.autoSuccessful = autoOk;
    r.disabled = disabled;
    r.defenseRating = defense;
    r.driverSkillRating = driver;
    return r;
}

// A pit report whose values differ from the defaults: capability 2 instead of 3, and one blue
// climbing program instead of two flexible ones. A test can thus tell which source was used. Climb
// claims and fuel estimates are left for each test to set.
PitScoutingReport pit()
{
    PitScoutingReport p;
    p.teamNumber = QStringLiteral("254");
    p.preferredRole = QStringLiteral("support");
    p.drivetrainType = QStringLiteral("Swerve");
    p.traits = {{QStringLiteral("gp"), QStringLiteral("Good")}};
    p.autoCapability = 2;
    AutoProgram program;
    program.alliance = QStringLiteral("blue");
    program.target = QStringLiteral("climb");
    p.autoPrograms = {program};
    return p;
}

void verifyDefaultPrograms(const QList<AutoProgram> &programs)
{
    // The size is compared first because a failed QCOMPARE returns from this helper, which keeps
    // the indexing below within the list.
    QCOMPARE(programs.size(), 2);
    QCOMPARE(programs[0].alliance, QStringLiteral("red"));
    QCOMPARE(programs[1].alliance, QStringLiteral("blue"));
    for (const AutoProgram &p : programs) {
        QCOMPARE(p.startingPosition, 0);
        QCOMPARE(p.target, QStringLiteral("flexible"));
        QVERIFY(p.leavesStartZone);
        QVERIFY(!p.crossesMidline);
        QCOMPARE(p.pickupCount, 0);
        QCOMPARE(p.notes, QString());
    }
}

} // namespace

// Exercises TeamStats::fromData with no data, a pit report alone, matches alone and both together.
// The rule under test is which source wins: matches supply the averages and rates, while the pit
// report, when there is one, decides the climb maximum, auto capability, role, drive train, traits
// and programs. The expected numbers are small enough to be worked out by hand.
class TstTeamStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingKnown()
    {
        const TeamStats s = TeamStats::fromData(nullptr, {}, QStringLiteral("1678"));
        QCOMPARE(s.teamNumber, QStringLiteral("1678"));
        QCOMPARE(s.preferredRole, QString());
        QCOMPARE(s.drivetrainType, QString());
        QVERIFY(s.traits.isEmpty());
        QCOMPARE(s.matchCount, 0);
        QCOMPARE(s.maxClimbLevel, 0);
        QCOMPARE(s.avgAutoFuel, 0.0);
        QCOMPARE(s.avgTeleopFuel, 0.0);
        QCOMPARE(s.avgTotalFuel, 0.0);
        QCOMPARE(s.avgClimbLevel, 0.0);
        QCOMPARE(s.climbRate, 0.0);
        QCOMPARE(s.avgDefense, 0.0);
        QCOMPARE(s.avgDriverSkill, 0.0);
        // With nothing known the auto capability is 3, not 0 like the other numbers.
        QCOMPARE(s.autoCapability, 3.0);
        QCOMPARE(s.expectedScore, 0.0);
        QCOMPARE(s.disableRate, 0.0);
        verifyDefaultPrograms(s.autoPrograms);
        verifyDefaultPrograms(TeamStats::defaultAutoPrograms());
        // The default value is the same "nothing known" result.
        TeamStats empty;
        empty.teamNumber = QStringLiteral("1678");
        QCOMPARE(s, empty);
        // The overload taking an optional must treat an empty one just like a null pointer.
        QCOMPARE(TeamStats::fromData(std::optional<PitScoutingReport>(), {}, QStringLiteral("1678")), s);
    }

    void pitReportOnly()
    {
        PitScoutingReport p = pit();
        p.estimatedAutoFuel = 5;
        p.estimatedTeleopFuel = 20;
        p.canClimbLevel1 = true;
        p.canClimbLevel2 = true;
        const TeamStats s = TeamStats::fromData(&p, {}, QStringLiteral("254"));
        QCOMPARE(s.avgAutoFuel, 5.0);
        QCOMPARE(s.avgTeleopFuel, 20.0);
        QCOMPARE(s.avgTotalFuel, 25.0);
        // Only the fuel estimates count: 5 + 20 = 25. The claimed climb to level 2 raises
        // maxClimbLevel but adds no points, because the average climb stays 0 without matches.
        QCOMPARE(s.expectedScore, 25.0);
        QCOMPARE(s.maxClimbLevel, 2);
        QCOMPARE(s.climbRate, 0.0);
        QCOMPARE(s.avgClimbLevel, 0.0);
        QCOMPARE(s.avgDefense, 0.0);
        QCOMPARE(s.avgDriverSkill, 0.0);
        QCOMPARE(s.disableRate, 0.0);
        QCOMPARE(s.matchCount, 0);
        QCOMPARE(s.autoCapability, 2.0);
        QCOMPARE(s.preferredRole, QStringLiteral("support"));
        QCOMPARE(s.drivetrainType, QStringLiteral("Swerve"));
        QCOMPARE(s.traits, p.traits);
        QCOMPARE(s.autoPrograms, p.autoPrograms);
        QCOMPARE(TeamStats::fromData(std::optional<PitScoutingReport>(p), {}, QStringLiteral("254")), s);
    }

    void climbLevels()
    {
        const QList<ScoutingReport> reports{match(0, 0, 0), match(0, 0, 1), match(0, 0, 3), match(0, 0, 2)};
        const TeamStats s = TeamStats::fromData(nullptr, reports, QStringLiteral("254"));
        // Levels 0, 1, 3 and 2 add up to 6 over four matches, so the average is 1.5. Three of the
        // four are above 0, hence a rate of 0.75. With no fuel, the expected score is ten points
        // per average level: 15.
        QCOMPARE(s.avgClimbLevel, 1.5);
        QCOMPARE(s.climbRate, 0.75);
        QCOMPARE(s.maxClimbLevel, 3);
        QCOMPARE(s.matchCount, 4);
        QCOMPARE(s.expectedScore, 15.0);

        // A pit report's claim wins over what the matches show.
        PitScoutingReport p = pit();
        p.canClimbLevel1 = true;
        QCOMPARE(TeamStats::fromData(&p, reports, QStringLiteral("254")).maxClimbLevel, 1);
        p.canClimbLevel1 = false;
        // With a pit report that claims no level the maximum is 0, although a match reached level
        // 3. The matches decide only when there is no pit report.
        QCOMPARE(TeamStats::fromData(&p, reports, QStringLiteral("254")).maxClimbLevel, 0);
        p.canClimbLevel3 = true;
        QCOMPARE(TeamStats::fromData(&p, {match(0, 0, 1)}, QStringLiteral("254")).maxClimbLevel, 3);
        p.canClimbLevel3 = false;
        p.canClimbLevel2 = true;
        p.canClimbLevel1 = true;
        // When several levels are claimed, the highest one counts.
        QCOMPARE(TeamStats::fromData(&p, reports, QStringLiteral("254")).maxClimbLevel, 2);
        // With matches, the averages are the matches' (not the pit estimates), and the climbs too.
        p.estimatedAutoFuel = 50;
        const TeamStats withPit = TeamStats::fromData(&p, reports, QStringLiteral("254"));
        QCOMPARE(withPit.avgAutoFuel, 0.0);
        QCOMPARE(withPit.avgClimbLevel, 1.5);
        QCOMPARE(withPit.climbRate, 0.75);
    }

    void autoCapability()
    {
        const QList<ScoutingReport> reports{match(0, 0, 0, true), match(0, 0, 0, true), match(0, 0, 0, false)};
        const TeamStats s = TeamStats::fromData(nullptr, reports, QStringLiteral("254"));
        // Without a pit report the capability is the share of successful autonomous phases scaled
        // to 5: two of three give about 3.33. A pit report's own value replaces this, as the last
        // check shows.
        QCOMPARE(s.autoCapability, 5.0 * 2.0 / 3.0);
        QVERIFY(qAbs(s.autoCapability - 3.3333333333) < 1e-9);
        const PitScoutingReport p = pit(); // autoCapability 2
        QCOMPARE(TeamStats::fromData(&p, reports, QStringLiteral("254")).autoCapability, 2.0);
    }

    void expectedScore()
    {
        const QList<ScoutingReport> reports{match(10, 30, 2), match(20, 40, 2)};
        const TeamStats s = TeamStats::fromData(nullptr, reports, QStringLiteral("254"));
        QCOMPARE(s.avgAutoFuel, 15.0);
        QCOMPARE(s.avgTeleopFuel, 35.0);
        QCOMPARE(s.avgTotalFuel, 50.0);
        QCOMPARE(s.avgClimbLevel, 2.0);
        // The average fuel of 50 plus ten times the average climb level of 2 gives 70.
        QCOMPARE(s.expectedScore, 70.0);
        // Autonomous climbs are not counted.
        QList<ScoutingReport> withAutoClimb = reports;
        withAutoClimb[0].autoTowerLevel = 1;
        QCOMPARE(TeamStats::fromData(nullptr, withAutoClimb, QStringLiteral("254")).expectedScore, 70.0);
    }

    void ratesAndRatings()
    {
        // The four matches differ in each averaged value. Defense adds up to 11 and driver skill
        // to 12, giving 2.75 and 3. Two of four were disabled (0.5), one climbed (0.25), and one
        // had a successful autonomous phase, so the capability is 5 * 0.25 = 1.25.
        const QList<ScoutingReport> reports{
            match(1, 2, 0, false, true, 4.5, 2.0), match(3, 4, 1, true, false, 2.5, 5.0),
            match(5, 6, 0, false, true, 3.0, 3.5), match(7, 8, 0, false, false, 1.0, 1.5)};
        const TeamStats s = TeamStats::fromData(nullptr, reports, QStringLiteral("254"));
        QCOMPARE(s.matchCount, 4);
        QCOMPARE(s.avgAutoFuel, 4.0);
        QCOMPARE(s.avgTeleopFuel, 5.0);
        QCOMPARE(s.avgDefense, 2.75);
        QCOMPARE(s.avgDriverSkill, 3.0);
        QCOMPARE(s.disableRate, 0.5);
        QCOMPARE(s.climbRate, 0.25);
        QCOMPARE(s.autoCapability, 1.25);
        QCOMPARE(s.maxClimbLevel, 1);
        // Without a pit report: no role, no drive train, no traits, the default programs.
        QCOMPARE(s.preferredRole, QString());
        QCOMPARE(s.drivetrainType, QString());
        QVERIFY(s.traits.isEmpty());
        verifyDefaultPrograms(s.autoPrograms);
        // Negative levels count as no climb and do not lower the maximum below 0.
        const TeamStats negative = TeamStats::fromData(nullptr, {match(0, 0, -1)}, QStringLiteral("254"));
        QCOMPARE(negative.climbRate, 0.0);
        QCOMPARE(negative.maxClimbLevel, 0);
        // The average uses the raw level, so it does go below 0 while the rate and the maximum
        // stay at 0.
        QCOMPARE(negative.avgClimbLevel, -1.0);
    }

    // An empty program list in a pit report is taken as it is. The default programs appear only
    // when there is no pit report, whether or not there are matches.
    void pitWithoutProgramsGivesNoPrograms()
    {
        PitScoutingReport p = pit();
        p.autoPrograms.clear();
        QVERIFY(TeamStats::fromData(&p, {}, QStringLiteral("254")).autoPrograms.isEmpty());
        QVERIFY(TeamStats::fromData(&p, {match(1, 1, 1)}, QStringLiteral("254")).autoPrograms.isEmpty());
    }

    void teamNumberIsCopiedNotChecked()
    {
        // The caller chooses the reports; fromData uses them as given.
        ScoutingReport other = match(10, 10, 0);
        other.teamNumber = QStringLiteral("9999");
        const TeamStats s = TeamStats::fromData(nullptr, {other}, QStringLiteral("254"));
        // The number comes from the argument, yet the report for 9999 still counts: one match with
        // 10 + 10 = 20 fuel. Filtering by team has to happen before the call.
        QCOMPARE(s.teamNumber, QStringLiteral("254"));
        QCOMPARE(s.matchCount, 1);
        QCOMPARE(s.avgTotalFuel, 20.0);
    }
};

QTEST_GUILESS_MAIN(TstTeamStats)
#include "tst_team_stats.moc"
