// What the Alliance and Predict tabs and their sheets show, computed without widgets.
#include "logic/alliance_view.h"
#include "logic/prediction_view.h"

#include <QTest>
#include <cmath>

using namespace quorvel;

namespace {

// Builds a team from only the fields the views read. The defaults of two matches and 40 expected
// points let a test name just the value it varies, and an empty role stands for a team without a
// preference.
TeamStats team(const QString &number, const QString &role = QString(), qint64 matches = 2, double expected = 40)
{
    TeamStats t;
    t.teamNumber = number;
    t.preferredRole = role;
    t.matchCount = matches;
    t.expectedScore = expected;
    return t;
}

// The grade is computed from the score by allianceGrade rather than passed in, so an entry cannot
// carry a grade that disagrees with its score.
PickEntry pickOf(const QString &number, double score = 0.8)
{
    return PickEntry{team(number), score, allianceGrade(score)};
}

// The probability is given separately and not derived from the totals, so a caller that changes
// the winner must change p as well: 40 to 80 goes with 0.14 in recentRows().
SavedPrediction saved(const QString &id, DateTime at, double red = 60, double blue = 40, double p = 0.7)
{
    SavedPrediction s;
    s.id = id;
    s.timestamp = at;
    s.redTotal = red;
    s.blueTotal = blue;
    s.redWinProb = p;
    return s;
}

// A fixed instant, so ages and the recent window depend only on the offsets in each test and not
// on the clock of the machine.
const DateTime kNow = DateTime::fromMicros(1767225600000000LL);

} // namespace

class TstAnalyticsViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The percentage belongs to the favoured side. At 60 to 40 the red probability is 1 / (1 +
    // e^(-20/22)), about 0.713, shown as 71. At 40 to 80 it is about 0.140, so blue is shown with
    // 86.
    void resultHead_data()
    {
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("blue");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("pct");
        QTest::addColumn<int>("accent");
        QTest::newRow("red favoured") << 60.0 << 40.0 << "Red Alliance Favoured" << qint64(71) << int(Hue::allianceRed);
        QTest::newRow("blue favoured") << 40.0 << 80.0 << "Blue Alliance Favoured" << qint64(86) << int(Hue::allianceBlue);
        QTest::newRow("tie below a hundredth") << 50.0 << 50.005 << "Predicted Tie" << qint64(50) << int(Hue::muted);
    }
    void resultHead()
    {
        QFETCH(double, red);
        QFETCH(double, blue);
        // The namespace must be spelled out because this slot has the same name and would hide the
        // free function. The probability is a logistic curve over the point difference with a
        // scale of 22.
        const ResultHead head = quorvel::resultHead(red, blue, 1 / (1 + std::exp(-(red - blue) / 22)));
        QTEST(head.title, "title");
        QTEST(head.winPct, "pct");
        QTEST(int(head.accent), "accent");
    }

    void barWeightsStayVisible()
    {
        // The two weights share 200 parts, red first. A probability of 0.999 would round to 200
        // and 0, which would make the losing side vanish, so each side keeps at least 1.
        QCOMPARE(quorvel::resultHead(70, 10, 0.999).winWeights, std::make_pair(199, 1));
        QCOMPARE(quorvel::resultHead(10, 70, 0.0).winWeights, std::make_pair(1, 199));
        // Without points on either side the bar is split evenly instead of dividing by zero. With
        // points each side gets its share of 200: 30 of 40 gives 150.
        QCOMPARE(phaseWeights(0, 0), std::make_pair(1, 1));
        QCOMPARE(phaseWeights(30, 10), std::make_pair(150, 50));
        QCOMPARE(phaseWeights(0.2, 0.2), std::make_pair(40, 40)); // the sum under 1 counts as 1
    }

    void penaltiesAndConflicts()
    {
        QCOMPARE(autoPenaltyTag(0.01), QString());
        // The sign is the Unicode minus, not the hyphen on the keyboard, so a plain "-14% auto"
        // would not match. At 0.01 the tag is an empty string.
        QCOMPARE(autoPenaltyTag(0.14), QString(QChar(0x2212)) + "14% auto");
        // Both limits belong to the stronger colour: exactly 0.4 is already orange and exactly 0.7
        // already red, while 0.39 stays amber.
        QCOMPARE(conflictHue(0.4), Hue::orange);
        QCOMPARE(conflictHue(0.7), Hue::red);
        QCOMPARE(conflictHue(0.39), Hue::amber);
    }

    void recentWindowAndAges()
    {
        // The window is half an hour and leaves out its far end: an age of 1799 seconds is in,
        // 1800 is out. The survivors keep the order of the list, so "a" stays before the more
        // recent "c".
        const QList<SavedPrediction> list{saved("a", kNow.addSecs(-1799)), saved("b", kNow.addSecs(-1800)),
                                          saved("c", kNow.addSecs(-10))};
        const QList<SavedPrediction> recent = recentPredictions(list, kNow);
        QCOMPARE(recent.size(), 2);
        QCOMPARE(recent[0].id, "a");
        QCOMPARE(recent[1].id, "c");
        QVERIFY(hasRecentPrediction(list, kNow));
        QVERIFY(!hasRecentPrediction({saved("b", kNow.addSecs(-1800))}, kNow));

        // Ages are cut down to whole units, never rounded up: 3599 seconds is 59 minutes and 7300
        // seconds is 2 hours. A negative age, from a timestamp ahead of now, reads as "just now".
        const QList<std::pair<qint64, QString>> ages{{59, "just now"}, {60, "1m ago"}, {3599, "59m ago"},
                                                     {3600, "1h ago"}, {-30, "just now"}, {7300, "2h ago"}};
        for (const auto &[seconds, text] : ages)
            QCOMPARE(predictionAge(kNow.addSecs(-seconds), kNow), text);
    }

    void recentRows()
    {
        // Totals are rounded one by one, 63.2 to 63 and 48.9 to 49, and joined with an en dash.
        // The percentage is that of the winner, so a red probability of 0.14 in the next row
        // appears as 86%.
        RecentRow row = recentRow(saved("x", kNow, 63.2, 48.9, 0.71), kNow);
        QCOMPARE(row.result, QString("63") + QChar(0x2013) + "49");
        QCOMPARE(row.hue, Hue::allianceRed);
        QCOMPARE(row.detail, "71% · just now");
        row = recentRow(saved("x", kNow.addSecs(-240), 40, 80, 0.14), kNow);
        QCOMPARE(row.result, QString("40") + QChar(0x2013) + "80");
        QCOMPARE(row.hue, Hue::allianceBlue);
        QCOMPARE(row.detail, "86% · 4m ago");
        // Totals 0.4 apart count as a tie here although both would round to 50, while resultHead()
        // is tested with a gap of only 0.005.
        row = recentRow(saved("x", kNow, 50.4, 50.0, 0.5), kNow);
        QCOMPARE(row.result, "Tie");
        QCOMPARE(row.hue, Hue::muted);
        QCOMPARE(row.detail, "50% · just now");
    }

    void predictBar()
    {
        // The argument is the number of teams already chosen out of six, and the noun turns
        // singular when one is left.
        QCOMPARE(teamsToGoText(0), "6 more teams to go");
        QCOMPARE(teamsToGoText(5), "1 more team to go");
    }

    void picker()
    {
        const QList<TeamStats> teams{team("25", "Defense"), team("254", "offense"), team("1257"), team("999")};
        QStringList hits;
        for (const TeamStats &t : teams)
            if (pickerMatches(t, "25"))
                hits.append(t.teamNumber);
        // The number matches anywhere inside, not just at its start, which is why 1257 is found.
        // Roles match without regard to case, and a team without a role can be found by number
        // only.
        QCOMPARE(hits, QStringList({"25", "254", "1257"}));
        QVERIFY(pickerMatches(teams[0], "DEF"));
        QVERIFY(pickerMatches(teams[1], "Off"));
        QVERIFY(!pickerMatches(teams[2], "def"));

        // Another slot's team is never offered; the slot's own stays.
        const QSet<QString> taken{"25", "254"};
        // Two of the four teams are taken, but 254 is this slot's own, so only 25 is left out and
        // three remain. An empty slot has no team to keep and gets two.
        QCOMPARE(offeredTeams(teams, taken, "254").size(), 3);
        QCOMPARE(offeredTeams(teams, taken, "254")[0].teamNumber, "254");
        QCOMPARE(offeredTeams(teams, taken, QString()).size(), 2);

        // Zero matches are replaced by "pit only", and an empty role leaves no gap between the
        // separators. The slot's shorter text drops the match count and rounds a half upwards,
        // 42.5 to 43.
        QCOMPARE(pickerSubtitle(team("1", "defense", 0, 12.4)), "12 pts avg · defense · pit only");
        QCOMPARE(pickerSubtitle(team("1", QString(), 1, 40)), "40 pts avg · 1 matches");
        QCOMPARE(slotSubtitle(team("1", "defense", 3, 42.5)), "43 pts · defense");
    }

    void tuningEdits()
    {
        TeamOverride o;
        // A tap works as a switch: tapping the value already set clears it, tapping another
        // replaces it. Level 0 must therefore stay distinct from "not set", which is why the field
        // is optional.
        tapClimbLevel(o, 0); // "None" is a value of its own
        QCOMPARE(o.climbLevel, std::optional<qint64>(0));
        TeamOverrides overrides;
        storeOverride(overrides, "1", o);
        QVERIFY(anyOverride(overrides));
        tapClimbLevel(o, 0);
        QVERIFY(!o.climbLevel);
        // Storing an override with nothing set removes the team's entry, so the map holds no empty
        // leftovers that anyOverride() would have to see through.
        storeOverride(overrides, "1", o);
        QVERIFY(!overrides.contains("1"));
        QVERIFY(!anyOverride(overrides));

        tapAutoProgram(o, 1);
        tapAutoProgram(o, 0);
        QCOMPARE(o.autoProgramIndex, std::optional<qint64>(0));
        tapAutoProgram(o, 0);
        QVERIFY(!o.autoProgramIndex);

        AutoProgram p;
        p.alliance = "blue";
        p.target = "left-middle";
        p.startingPosition = 3;
        // A known target is turned into a readable label, an unknown one is shown as it stands.
        // The alliance is put in capitals.
        QCOMPARE(programChipLabel(p), "BLUE · Left Middle · pos 3");
        p.target = "somewhere";
        QCOMPARE(programChipLabel(p), "BLUE · somewhere · pos 3");
    }

    void swapTaps()
    {
        // Slot 0 belongs to the first pick and slot 1 to the second. A swap is held beside the
        // recommendation and not written into it, so effective() falls back to the recommended
        // team once the swap is gone.
        const Recommendation rec{pickOf("10"), pickOf("20")};
        PickSwaps swaps;
        swaps.tap(0, pickOf("30"), rec);
        QCOMPARE(swaps.effective(0, rec).stats.teamNumber, "30");
        QVERIFY(swaps.isOverridden(0));
        swaps.tap(0, pickOf("30"), rec); // the checked row reverts
        QVERIFY(!swaps.isOverridden(0));
        swaps.tap(0, pickOf("30"), rec);
        swaps.tap(0, pickOf("10"), rec); // the starred row reverts
        QVERIFY(!swaps.isOverridden(0));
        QCOMPARE(swaps.effective(0, rec).stats.teamNumber, "10");
        swaps.tap(1, pickOf("40"), rec);
        swaps.revert(1);
        QVERIFY(!swaps.isOverridden(1));
    }

    void clashingOverrideDroppedAtRebuild()
    {
        PickSwaps swaps;
        swaps.tap(0, pickOf("30"), Recommendation{pickOf("10"), pickOf("20")});
        // New data: the recommendation now names 30 for Pick 2.
        const Recommendation next{pickOf("40"), pickOf("30")};
        // Keeping the swap would put team 30 in both slots, since the new second pick is 30 too.
        // The swap gives way and slot 0 returns to the new recommendation.
        swaps.dropClashes(next);
        QVERIFY(!swaps.isOverridden(0));
        QCOMPARE(swaps.effective(0, next).stats.teamNumber, "40");
        QCOMPARE(swaps.effective(1, next).stats.teamNumber, "30");

        // An override that clashes with nothing stays; so do two overrides of different teams.
        swaps.tap(0, pickOf("50"), next);
        swaps.tap(1, pickOf("40"), next);
        // Each swap now equals the recommendation of its own slot, yet both stay, because the two
        // effective teams, 50 and 40, still differ.
        swaps.dropClashes(Recommendation{pickOf("50"), pickOf("40")});
        QVERIFY(swaps.isOverridden(0) && swaps.isOverridden(1));
    }

    void allianceTexts()
    {
        QCOMPARE(allianceCardSubtitle(0.874, 1, false), "87% Match · 1 Match");
        QCOMPARE(allianceCardSubtitle(0.5, 0, true), "50% Match · 0 Matches · Pit Scouted");
        QCOMPARE(capitalisedRole("defense"), "Defense");
        // A plus grade gets a stronger badge than the plain one: 0.25 against 0.12 with the same
        // flag. The flag itself shifts A+ between 0.25 and 0.22.
        QCOMPARE(gradeBadgeOpacity("A+", true), 0.25);
        QCOMPARE(gradeBadgeOpacity("A+", false), 0.22);
        QCOMPARE(gradeBadgeOpacity("A", true), 0.12);
        QCOMPARE(allianceGradeHue("S+"), Hue::purple);
        QCOMPARE(allianceGradeHue("B"), Hue::green);
        QCOMPARE(allianceGradeHue("D+"), Hue::deepOrange);
        QCOMPARE(allianceGradeHue("F+"), Hue::red);
        QCOMPARE(climbHue(0), Hue::grey);
        QCOMPARE(qualityHue(0.7), Hue::green);
        QCOMPARE(qualityHue(0.4), Hue::orange);

        // The defence values average 10 / 3, about 3.33, and count as good. The skill values
        // average exactly 3 and do not, so a plain 3 is not enough.
        TeamStats mine = team("1", "offense"), a = team("2", "Offense"), b = team("3");
        mine.avgDefense = 4;
        a.avgDefense = 3;
        b.avgDefense = 3;
        mine.avgDriverSkill = a.avgDriverSkill = b.avgDriverSkill = 3;
        AllianceTrio trio = allianceTrio(mine, a, b);
        QVERIFY(trio.defenseGood);
        QVERIFY(!trio.skillGood);
        QCOMPARE(trio.rolesClash, std::optional<bool>(false)); // exact comparison
        b.preferredRole = "offense";
        // Two equal roles among the three are enough for a clash. When no team states a role the
        // answer is empty rather than false, so a caller must tell "unknown" from "no clash".
        QCOMPARE(allianceTrio(mine, a, b).rolesClash, std::optional<bool>(true));
        QCOMPARE(allianceTrio(team("1"), team("2"), team("3")).rolesClash, std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TstAnalyticsViews)
#include "tst_analytics_views.moc"
