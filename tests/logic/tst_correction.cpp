/*
 * Checks the rules for correcting one match: finding reports that disagree with its schedule,
 * merging duplicates and spreading an alliance's scored fuel over its robots. Small builders make
 * a scheduled match and reports to go with it, which the tests then bend. The fuel path runs from
 * score to robot fuel, to a share per percentage, to an auto and teleop split; its steps are
 * tested singly and then together through planResolution. Percentages line up with the alliance's
 * reports sorted by team number as text, so their order matters.
 */
#include "logic/correction_checks.h"
#include "logic/correction_plan.h"
#include "logic/correction_shares.h"

#include <QTest>

using namespace quorvel;

namespace {

// Match 12 is fixed to agree with schedule(). Fields not set keep the type's defaults, and some
// expected values below rest on them.
ScoutingReport rep(const QString &id, const QString &team, const QString &alliance, qint64 autoFuel = 0,
                   qint64 teleopFuel = 0)
{
    ScoutingReport r;
    r.id = id;
    r.teamId = QStringLiteral("t1");
    r.matchNumber = QStringLiteral("12");
    r.teamNumber = team;
    r.alliance = alliance;
    r.autoFuelScored = autoFuel;
    r.teleopFuelScored = teleopFuel;
    return r;
}

FrcMatch schedule(QList<qint64> red, QList<qint64> blue, std::optional<qint64> redScore = 100,
                  std::optional<qint64> blueScore = 100)
{
    FrcMatch m;
    m.matchKey = QStringLiteral("EV_qm12");
    m.matchNumber = 12;
    m.redTeams = std::move(red);
    m.blueTeams = std::move(blue);
    m.redScore = redScore;
    m.blueScore = blueScore;
    return m;
}

bool near(const Percentages &got, const Percentages &want)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 1e-9)
            return false;
    return true;
}

QStringList ids(const QList<ScoutingReport> &reports)
{
    QStringList out;
    for (const ScoutingReport &r : reports)
        out.append(r.id);
    return out;
}

// One clean alliance: a report per scheduled team, on its own side.
QList<ScoutingReport> clean(const FrcMatch &m)
{
    // Red reports come first, in schedule order, so tests can reach red's first team as index 0.
    QList<ScoutingReport> out;
    for (const qint64 t : m.redTeams)
        out.append(rep("r" + QString::number(t), QString::number(t), "red", 1, 1));
    for (const qint64 t : m.blueTeams)
        out.append(rep("b" + QString::number(t), QString::number(t), "blue", 1, 1));
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Percentages)

class TestCorrection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialShares()
    {
        const QList<ScoutingReport> trio{rep("a", "254", "red", 4, 6), rep("b", "1114", "red", 20),
                                         rep("c", "9", "red", 0, 30)};
        // Sorted as text: 1114, 254, 9.
        QCOMPARE(ids(allianceReports(trio, "red")), (QStringList{"b", "a", "c"}));
        // Fuel totals in sorted order are 20, 10 and 30, of 60 together, hence a third, a sixth
        // and a half.
        const auto pct = initPercentages(allianceReports(trio, "red"));
        QVERIFY(pct);
        QVERIFY(near(*pct, {100.0 / 3, 100.0 / 6, 50}));
        QCOMPARE((*pct)[0] + (*pct)[1] + (*pct)[2], 100.0);
        // Without recorded fuel there is no total to divide by; the next line has fuel but two
        // reports instead of three.
        QVERIFY(!initPercentages({rep("a", "1", "red"), rep("b", "2", "red"), rep("c", "3", "red")}));
        QVERIFY(!initPercentages({rep("a", "1", "red", 5), rep("b", "2", "red", 5)}));
    }

    void adjusting_data()
    {
        QTest::addColumn<Percentages>("start");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("value");
        QTest::addColumn<Percentages>("want");
        QTest::newRow("even to 50") << kEvenPercentages << 0 << 50.0 << Percentages{50, 24.995, 25.005};
        // The change is halved and taken from the other two: 10 more for the first takes 5 from
        // each, and 0 - 5 stops at 0. The cut-off part is not passed on, so the sum ends at 105.
        QTest::newRow("clamps, off 100") << Percentages{90, 10, 0} << 0 << 100.0 << Percentages{100, 5, 0};
        // The change counts from the raw 150: 150 - 50 is 100, so both others lose 50 and end at
        // 0. Half of a clamped change, 25, would leave the second at 5.
        QTest::newRow("value clamped") << Percentages{20, 30, 50} << 2 << 150.0 << Percentages{0, 0, 100};
    }
    void adjusting()
    {
        QFETCH(Percentages, start);
        QFETCH(int, index);
        QFETCH(double, value);
        QFETCH(Percentages, want);
        QVERIFY(near(adjustPct(start, index, value), want));
    }

    void atHundred()
    {
        // The sums are 99.5, 99.6, 100.4 and 105. Exactly half a point below fails, so rounding
        // the sum to a whole number first would change the answer.
        QVERIFY(!pctAt100({33.0, 33.0, 33.5}));
        QVERIFY(pctAt100({33.0, 33.0, 33.6}));
        QVERIFY(pctAt100({33.0, 33.0, 34.4}));
        QVERIFY(!pctAt100({100, 5, 0}));
    }

    void fuelArithmetic()
    {
        QList<ScoutingReport> trio{rep("a", "1", "red"), rep("b", "2", "red"), rep("c", "3", "red")};
        trio[0].autoTowerLevel = 1;
        trio[1].autoTowerLevel = 2;
        trio[2].autoTowerLevel = 1; // a third climb adds nothing
        trio[0].teleopTowerLevel = 1;
        trio[1].teleopTowerLevel = 3;
        trio[2].teleopTowerLevel = 4;
        // The resolution test below gets the same 70 from two robots, with auto levels 1 and 1 and
        // teleop levels 1 and 3. The other levels set here do not move the sum.
        QCOMPARE(allianceTowerPoints(trio), qint64(70));
        QCOMPARE(robotFuel(120, 70, 10), qint64(40));
        QCOMPARE(robotFuel(40, 30, 15), qint64(0));
        QCOMPARE(robotFuel(std::nullopt, 0, 0), qint64(0));
        QCOMPARE(robotShare(33.33, 10), qint64(3));
        QCOMPARE(robotShare(100.0 / 3, 50), qint64(17));
        QCOMPARE(splitFuel(4, 6, 15), (FuelSplit{6, 9}));
        // With nothing recorded there is no ratio to follow, and the whole share goes to teleop.
        QCOMPARE(splitFuel(0, 0, 12), (FuelSplit{0, 12}));
        // 3 of 4 recorded was auto: 7.5 rounds up to 8 and teleop takes the remaining 2, so the
        // parts add up to the share. Rounding each part alone would give 8 and 3.
        QCOMPARE(splitFuel(3, 1, 10), (FuelSplit{8, 2}));
        QCOMPARE(splitFuel(2, 2, 15), (FuelSplit{8, 7}));
    }

    void checks()
    {
        const FrcMatch m = schedule({254, 2541, 33}, {118, 148, 1678});
        QList<ScoutingReport> reports = clean(m);
        reports[0].alliance = QStringLiteral("blue"); // 254 reported blue: misplaced, red misses it
        reports.append(rep("x", "254", "red"));       // now 254 has one red report
        // 2540 is one edit from both 254 and 2541, and the expected answer is 254, which the
        // schedule lists first. 245 is two edits from 254, too far to be offered.
        reports.append(rep("y", "2540", "red"));
        reports.append(rep("z", "245", "red"));
        reports.append(rep("e", "148", ""));
        reports.append(rep("d", "118", "blue"));

        // An empty alliance counts as wrong for a scheduled team. Teams outside the schedule are
        // left to nonParticipants, so y and z are not listed here.
        QCOMPARE(ids(wrongAlliance(reports, m)), (QStringList{"r254", "e"}));
        QCOMPARE(ids(nonParticipants(reports, m)), (QStringList{"y", "z"}));
        const QList<DuplicateGroup> dup = duplicates(reports);
        QCOMPARE(dup.size(), 1); // red:254 and blue:254 are no pair
        QCOMPARE(dup.first().key, QStringLiteral("blue:118"));
        QCOMPARE(ids(dup.first().reports), (QStringList{"b118", "d"}));
        QCOMPARE(similarTeam(m, "2540"), std::optional<QString>("254"));
        QCOMPARE(similarTeam(m, "245"), std::nullopt);
        QCOMPARE(missingTeams(clean(m).mid(1), m, "red"), QStringList{"254"});
        QCOMPARE(correctAlliance(m, "148"), QStringLiteral("blue"));
        QCOMPARE(levenshtein(QString(), "abc"), 3);
        QCOMPARE(levenshtein(QStringLiteral("kitten"), QStringLiteral("sitting")), 3);
        // Code units: one astral character is two units.
        QCOMPARE(levenshtein(QString::fromUtf8("\xF0\x9F\x98\x80"), QString()), 2);
    }

    void resolvable()
    {
        const FrcMatch m = schedule({1, 2, 3}, {4, 5, 6});
        QVERIFY(canResolve(clean(m), m, kEvenPercentages, kEvenPercentages));
        QVERIFY(!canResolve(clean(m), m, {90, 10, 5}, kEvenPercentages));
        QVERIFY(!canResolve(clean(m).mid(1), m, kEvenPercentages, kEvenPercentages));
        // Each scheduled team has its report, yet red has two robots where three percentages need
        // three.
        const FrcMatch twoASide = schedule({1, 2}, {4, 5, 6});
        QList<ScoutingReport> reports = clean(twoASide);
        QVERIFY(!canResolve(reports, twoASide, kEvenPercentages, kEvenPercentages));
    }

    void patching()
    {
        ScoutingReport r = rep("a", "1", "blue", 3, 4);
        r.reportVersion = 5;
        r.schemaVersion = QStringLiteral("0.9");
        r.brokenParts = {QStringLiteral("Intake")};
        r.supportRating = 4.5;
        r.notes = QStringLiteral("kept");
        ReportPatch patch;
        patch.alliance = QStringLiteral("red");
        // Starting from a full copy makes the comparison catch a change to a field the patch left
        // unset.
        ScoutingReport want = r;
        want.alliance = QStringLiteral("red");
        want.reportVersion = 6;
        want.schemaVersion = QStringLiteral("1.0");
        QCOMPARE(withChanges(r, patch), want);
    }

    void merging_data()
    {
        QTest::addColumn<QList<bool>>("autoSuccess");
        QTest::addColumn<bool>("merged");
        QTest::newRow("T F F") << QList<bool>{true, false, false} << false;
        QTest::newRow("T T F") << QList<bool>{true, true, false} << true;
        // A merged flag needs more than half of the reports: one of two gives false, even though
        // the surviving first report says true.
        QTest::newRow("T F tie") << QList<bool>{true, false} << false;
    }
    void merging()
    {
        QFETCH(QList<bool>, autoSuccess);
        QFETCH(bool, merged);
        QList<ScoutingReport> group;
        // Three values, so a data row may hold at most three flags.
        const QList<qint64> fuel{3, 4, 4};
        for (int i = 0; i < autoSuccess.size(); ++i) {
            group.append(rep("d" + QString::number(i), "254", "red", fuel[i]));
            group.last().autoSuccessful = autoSuccess[i];
            group.last().notes = "n" + QString::number(i);
            group.last().defenseRating = 2 + i;
        }
        const MergePlan plan = mergeDuplicates(group, {});
        QCOMPARE(plan.merged.autoSuccessful, merged);
        QCOMPARE(plan.merged.id, QStringLiteral("d0"));
        QCOMPARE(plan.merged.notes, QStringLiteral("n0"));
        QCOMPARE(plan.deleteIds, ids(group.mid(1)));
        if (group.size() == 3) {
            // 3, 4 and 4 average 3.67, so rounding to the nearest would give 4 and fail. The
            // defense ratings 2, 3 and 4 average 3.0.
            QCOMPARE(plan.merged.autoFuelScored, qint64(3));
            QCOMPARE(plan.merged.defenseRating, 3.0);
            MergeChoices choices{};
            // A choice is a zero-based index into the group: 2 takes the third report's 4 fuel, 1
            // the second report's notes.
            choices[size_t(MergeRow::autoFuel)] = 2;
            choices[size_t(MergeRow::notes)] = 1;
            const MergePlan chosen = mergeDuplicates(group, choices);
            QCOMPARE(chosen.merged.autoFuelScored, qint64(4));
            QCOMPARE(chosen.merged.notes, QStringLiteral("n1"));
        }
    }

    void mergeRows()
    {
        QList<ScoutingReport> pair{rep("a", "1", "red"), rep("b", "1", "red")};
        pair[1].notes = QStringLiteral("loose chain");
        QStringList differing;
        // Casting the counter relies on MergeRow values running from 0 without gaps. The two ids
        // differ as well, but no row reports them.
        for (int i = 0; i < kMergeRowCount; ++i)
            if (mergeRowDiffers(pair, MergeRow(i)))
                differing.append(mergeRowLabel(MergeRow(i)));
        QCOMPARE(differing, QStringList{"Notes"});
        QVERIFY(!mergeRowCanAverage(MergeRow::notes));
        QVERIFY(mergeRowCanAverage(MergeRow::driverSkill));
        pair[0].defenseRating = 3.5;
        QCOMPARE(mergeRowValue(pair[0], MergeRow::defense), QStringLiteral("3.5"));
        QCOMPARE(mergeRowValue(pair[1], MergeRow::defense), QStringLiteral("3.0"));
        QCOMPARE(mergeRowValue(pair[1], MergeRow::disabled), QStringLiteral("false"));
    }

    void resolutionPlan()
    {
        FrcMatch m = schedule({1, 2, 3}, {4, 5, 6}, 120, 0);
        ResolutionInput in;
        in.match = m;
        in.reports = clean(m);
        in.reports[0].autoTowerLevel = 1;
        in.reports[1].autoTowerLevel = 1;
        in.reports[0].teleopTowerLevel = 1;
        in.reports[1].teleopTowerLevel = 3;
        in.reports[2] = rep("r3", "3", "red", 3, 1);
        in.redPct = {25, 25, 50};
        // 120 less 70 tower points and 10 human player fuel leaves 40, which 25, 25 and 50 percent
        // turn into 10, 10 and 20.
        in.redHumanPlayerFuel = 10;
        ResolutionPlan plan = planResolution(in);
        // Blue scored 0: left alone; the mark goes whatever was written.
        QCOMPARE(plan.updates.size(), 3);
        QCOMPARE(plan.resolveMatchKey, QStringLiteral("EV_qm12"));
        QList<qint64> shares;
        for (const ScoutingReport &r : plan.updates)
            shares.append(r.autoFuelScored + r.teleopFuelScored);
        QCOMPARE(shares, (QList<qint64>{10, 10, 20}));
        QCOMPARE(plan.updates[2].autoFuelScored, qint64(15)); // 3 of 4 recorded fuel was auto
        QCOMPARE(plan.updates[2].teleopFuelScored, qint64(5));
        QCOMPARE(plan.updates[0].reportVersion, qint64(6));

        // A report of 3 auto and 1 teleop fuel given 10 becomes 8 and 2.
        in.redPct = {25, 25, 50};
        in.match.redScore = 70 + 10 + 20; // robot fuel 20: shares 5, 5, 10
        plan = planResolution(in);
        QCOMPARE(plan.updates[2].autoFuelScored, qint64(8));
        QCOMPARE(plan.updates[2].teleopFuelScored, qint64(2));

        // Off 100, absent score or not three reports: nothing written, the mark still goes.
        in.redPct = {90, 10, 5};
        QVERIFY(planResolution(in).updates.isEmpty());
        // Each cause is put right before the next is tried, so an empty plan has one reason at a
        // time.
        in.redPct = kEvenPercentages;
        in.match.redScore.reset();
        QVERIFY(planResolution(in).updates.isEmpty());
        in.match.redScore = 100;
        in.reports.removeAt(0);
        plan = planResolution(in);
        QVERIFY(plan.updates.isEmpty());
        QCOMPARE(plan.resolveMatchKey, QStringLiteral("EV_qm12"));
    }
};

QTEST_APPLESS_MAIN(TestCorrection)
#include "tst_correction.moc"
