// The analytics tabs' view models: weighted mean, axis tops, rankings, Compare's order, colours,
// best marks and picker rules, and the bar-chart model's hover and tooltip.
#include "logic/analytics_colours.h"
#include "logic/analytics_overview.h"
#include "logic/bar_chart_model.h"
#include "logic/compare_view.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::analytics;

namespace {

// One match by default, so a team has weight in the mean unless a test says otherwise.
TeamStats team(const QString &number, double score, qint64 matches = 1)
{
    TeamStats s;
    s.teamNumber = number;
    s.expectedScore = score;
    s.matchCount = matches;
    return s;
}

// Keeps the order, so comparing the result checks the sorting as well as the selection.
QStringList numbers(const QList<TeamStats> &stats)
{
    QStringList list;
    for (const TeamStats &s : stats)
        list.append(s.teamNumber);
    return list;
}

} // namespace

class TstAnalyticsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void weightedMeanCountsMatchesNotTeams()
    {
        // (30 × 1 + 10 × 3) / 4 = 15, where a plain mean of the two teams would give 20.
        QCOMPARE(weightedMeanScore({team("1", 30.0, 1), team("2", 10.0, 3)}), 15.0);
        // Teams seen only in the pits weigh nothing; without any match the mean is 0.
        QCOMPARE(weightedMeanScore({team("1", 30.0, 1), team("2", 99.0, 0)}), 30.0);
        // The total weight is 0 here, so the result has to be set without dividing.
        QCOMPARE(weightedMeanScore({team("2", 99.0, 0)}), 0.0);
        QCOMPARE(weightedMeanScore({}), 0.0);
    }

    void axisTops_data()
    {
        QTest::addColumn<bool>("compare");
        QTest::addColumn<double>("highest");
        QTest::addColumn<double>("top");
        // The top is a multiple of ten with room above the highest bar: 50 gets 60, and 8.4 gets
        // 20 because 10 would be too tight. For 0 or less it stays at 10, so the axis still has a
        // height.
        QTest::newRow("overview 50") << false << 50.0 << 60.0;
        QTest::newRow("overview 8.4") << false << 8.4 << 20.0;
        QTest::newRow("overview 41.3") << false << 41.3 << 50.0;
        QTest::newRow("overview 0") << false << 0.0 << 10.0;
        QTest::newRow("overview negative") << false << -4.0 << 10.0;
        QTest::newRow("compare 22") << true << 22.0 << 30.0;
        QTest::newRow("compare 25") << true << 25.0 << 30.0;
        QTest::newRow("compare 0") << true << 0.0 << 10.0;
    }
    void axisTops()
    {
        QFETCH(bool, compare);
        QFETCH(double, highest);
        QFETCH(double, top);
        QCOMPARE(compare ? compareAxisTop(highest) : topTeamsAxisTop(highest), top);
    }

    void rankingsKeepTheListOrderOfEqualValues()
    {
        QList<TeamStats> stats;
        for (int i = 0; i < 10; ++i) {
            TeamStats s = team(QString::number(i), 0);
            // Teams 0, 3, 6 and 9 climb to level 2, the others to none, so most comparisons in the
            // sort are ties.
            s.maxClimbLevel = i % 3 == 0 ? 2 : 0;
            s.avgDefense = i == 7 ? 4.0 : 0.0;
            stats.append(s);
        }
        // Eight places: the four climbers, then the first four of the rest in list order, which
        // cuts off 7 and 8. An unstable sort could shuffle the ties.
        QCOMPARE(numbers(climbRanking(stats)), (QStringList{"0", "3", "6", "9", "1", "2", "4", "5"}));
        // Five places, filled up with unrated teams when too few have a rating.
        QCOMPARE(numbers(defenderRanking(stats)), (QStringList{"7", "0", "1", "2", "3"}));
        QVERIFY(anyDefenseRated(stats));
        // Team 7 had the only rating, and a defense of 0 counts as not rated.
        stats[7].avgDefense = 0;
        QVERIFY(!anyDefenseRated(stats));
    }

    void textsOfTheTeamsTab()
    {
        TeamStats s = team("254", 12.25, 1);
        // 12.25 is exact in binary, so this is a true tie. It is rounded up to 12.3, where
        // rounding to even would show 12.2. With no drivetrain known, its separator is left out
        // too.
        QCOMPARE(teamCardSubtitle(s), QStringLiteral("12.3 pts avg  ·  1 match"));
        s.drivetrainType = QStringLiteral("Swerve");
        s.matchCount = 0;
        QCOMPARE(teamCardSubtitle(s), QStringLiteral("12.3 pts avg  ·  Swerve  ·  0 matches"));
        QCOMPARE(capitalised(QStringLiteral("offense")), QStringLiteral("Offense"));
        // Only the first letter changes; the rest keeps its case.
        QCOMPARE(capitalised(QStringLiteral("dEFENSE")), QStringLiteral("DEFENSE"));
        QCOMPARE(capitalised(QString()), QString());
    }

    void coloursOfLevelsQualityAndReliability()
    {
        // Levels above 3 keep the top colour and negative ones count as no climb, so stray data
        // still gets a colour.
        QCOMPARE(climbLevelColour(4), kGreen);
        QCOMPARE(climbLevelColour(3), kGreen);
        QCOMPARE(climbLevelColour(2), kOrange);
        QCOMPARE(climbLevelColour(1), kAmber);
        QCOMPARE(climbLevelColour(0), kGrey);
        QCOMPARE(climbLevelColour(-1), kGrey);
        // The lower bounds are inclusive: 0.7 is already green and 0.4 already orange.
        QCOMPARE(qualityColour(0.7), kGreen);
        QCOMPARE(qualityColour(0.4), kOrange);
        QCOMPARE(qualityColour(0.39), kRed);
        // Here low values are the good ones, and each bound belongs to the worse colour: 0.1 is
        // orange and 0.25 is red.
        QCOMPARE(reliabilityColour(0.09), kGreen);
        QCOMPARE(reliabilityColour(0.1), kOrange);
        QCOMPARE(reliabilityColour(0.25), kRed);
        // The flag gives indexes 4 and 5 colours of their own; without it, 4 is blue, as 6 is with
        // it.
        QCOMPARE(compareTeamColour(4), kBlue);
        QCOMPARE(compareTeamColour(4, true), kRed);
        QCOMPARE(compareTeamColour(5, true), kTeal);
        QCOMPARE(compareTeamColour(6, true), kBlue);
    }

    // Chosen 30, 20, 10 while the list ranks 10, 20, 30: shown in rank order; a chosen number
    // without an entry shows nothing.
    void compareShowsTheChosenTeamsInRankOrder()
    {
        const QList<TeamStats> stats{team("10", 50), team("20", 40), team("30", 30), team("40", 20)};
        const QList<TeamStats> shown = shownCompareTeams(stats, {"30", "20", "10", "77"});
        QCOMPARE(numbers(shown), (QStringList{"10", "20", "30"}));
        // Team 30 was chosen first but is the third series, since the chart follows the order
        // shown.
        QCOMPARE(compareChartModel(shown).series[2].colour, kOrange);
        // Ranks count from 1, which leaves 0 free to mean "not in the list".
        QCOMPARE(rankOf(stats, "30"), qsizetype(3));
        QCOMPARE(rankOf(stats, "77"), qsizetype(0));
    }

    void bestMarks_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<bool>>("marks");
        // Only a single highest value is marked. A tie marks nobody, and so does a row of zeros.
        QTest::newRow("one best") << QList<double>{3, 5, 1} << QList<bool>{false, true, false};
        QTest::newRow("shared best") << QList<double>{5, 5, 1} << QList<bool>{false, false, false};
        QTest::newRow("climb rates") << QList<double>{0.5, 0.5, 0.25} << QList<bool>{false, false, false};
        QTest::newRow("all zero") << QList<double>{0, 0} << QList<bool>{false, false};
    }
    void bestMarks()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<bool>, marks);
        // The namespace is needed because this slot has the same name as the function and would
        // hide it.
        QCOMPARE(analytics::bestMarks(values), marks);
    }

    void metricCardsFormatAndScale()
    {
        TeamStats a = team("1", 30);
        a.avgAutoFuel = 0;
        // 12.5 % is shown as 13%. The bar is scaled to the best of the row, 0.5, so it fills a
        // quarter.
        a.climbRate = 0.125;
        a.maxClimbLevel = 3;
        // Defense is measured against the fixed scale of 5, not the best of the row: 2.5 fills
        // half. The text below still shows the stray 6.0 as it was given.
        a.avgDefense = 2.5;
        a.disableRate = 0.25;
        TeamStats b = team("2", 20);
        b.avgAutoFuel = 0;
        b.climbRate = 0.5;
        b.avgDefense = 6; // a stray rating beyond the scale fills the bar only to the end
        const QList<MetricSection> sections = compareSections({a, b});
        QCOMPARE(sections.size(), 3);
        const MetricRow &autoAvg = sections[0].rows[0];
        QCOMPARE(autoAvg.fills, (QList<double>{0, 0})); // all zero: empty bars, no star
        QCOMPARE(autoAvg.best, (QList<bool>{false, false}));
        QVERIFY(sections[0].rows[2].bold);
        QCOMPARE(sections[1].rows[0].texts, (QStringList{"L3", "L0"}));
        QCOMPARE(sections[1].rows[2].texts, (QStringList{"13%", "50%"}));
        QCOMPARE(sections[1].rows[2].fills, (QList<double>{0.25, 1.0}));
        const MetricRow &defense = sections[2].rows[0];
        QCOMPARE(defense.texts, (QStringList{"2.5/5", "6.0/5"}));
        QCOMPARE(defense.fills, (QList<double>{0.5, 1.0}));
        // The share of matches without a disable: 1 - 0.25 for the first team, and 1 for the
        // second, whose rate was left at its default.
        QCOMPARE(sections[2].rows[2].texts, (QStringList{"75%", "100%"}));
    }

    void pickerFiltersAndLimitsToFour()
    {
        const QList<TeamStats> stats{team("1257", 9), team("25", 8), team("118", 7), team("254", 6)};
        // The digits may stand anywhere in the number, and matches keep the list order, so 1257
        // comes before the exact match 25.
        QCOMPARE(numbers(pickerMatches(stats, "25")), (QStringList{"1257", "25", "254"}));
        QVERIFY(pickerMatches(stats, "999").isEmpty());
        QCOMPARE(pickerNoMatchText("999"), QStringLiteral("No teams match \"999\""));
        QCOMPARE(numbers(pickerMatches(stats, QString())).size(), 4);

        QStringList chosen{"1", "2", "3"};
        chosen = pickerToggled(chosen, "4");
        QCOMPARE(pickerBadgeText(chosen.size()), QStringLiteral("4 / 4"));
        QVERIFY(!pickerRowEnabled(chosen, "5"));
        // With four chosen, a chosen row stays enabled; otherwise there would be no way to free a
        // place.
        QVERIFY(pickerRowEnabled(chosen, "2"));
        QCOMPARE(pickerToggled(chosen, "5"), chosen); // a fifth is refused
        // Toggling a chosen team removes it and keeps the order of the others.
        QCOMPARE(pickerToggled(chosen, "2"), (QStringList{"1", "3", "4"}));
        QCOMPARE(pickerSubtitle(team("1", 12.25, 1)), QStringLiteral("Avg 12.3 pts · 1 match"));
        QCOMPARE(pickerSubtitle(team("1", 0, 2)), QStringLiteral("Avg 0.0 pts · 2 matches"));
    }

    void chartHoverMarksOneBarAndItsTooltip()
    {
        QList<TeamStats> teams{team("254", 41.25), team("118", 20)};
        BarChartModel model = topTeamsChartModel(teams, 0xFF336699);
        QCOMPARE(model.axisTop, 50.0);
        QVERIFY(model.tooltipLines().isEmpty());
        // The first index is the group, the second the series within it. In this chart each team
        // is a group with one bar.
        model.hover(1, 0);
        QCOMPARE(model.hoveredGroup, std::optional<int>(1));
        QCOMPARE(model.tooltipLines(), (QStringList{"118", "20.0"}));
        // The hovered bar keeps its full colour while the others fade: 0.65 × 255 = 165.75,
        // rounded to 166 in the alpha byte.
        QCOMPARE(model.barColour(1, 0), quint32(0xFF336699));
        QCOMPARE(model.barColour(0, 0) >> 24, quint32(166)); // 65 % of full
        model.hover(5, 0); // off every bar
        QVERIFY(!model.hoveredGroup);

        // The same index stays marked when the data change and it still exists.
        model.hover(0, 0);
        BarChartModel fresh = topTeamsChartModel({team("1", 3), team("2", 2), team("3", 1)}, 0xFF336699);
        // The mark goes by index, not by team: group 0 was team 254 and is now team 1.
        fresh.keepHoverOf(model);
        QCOMPARE(fresh.tooltipLines(), (QStringList{"1", "3.0"}));
        BarChartModel single = topTeamsChartModel({}, 0xFF336699);
        // An empty chart has no group 0, so the mark is dropped instead of pointing past the end.
        single.keepHoverOf(model);
        QVERIFY(!single.hoveredGroup);

        // Compare: climb and defense are plotted scaled, and the tooltip shows what is plotted.
        TeamStats a = team("7", 0);
        // Plotted times ten, hence 22.0 in the tooltip.
        a.avgClimbLevel = 2.2;
        a.avgDefense = 3;
        BarChartModel compare = compareChartModel({a, team("8", 0)});
        QCOMPARE(compare.axisTop, 30.0);
        // In Compare the group is the metric and the series is the team: 2 is climb, 3 is defense,
        // and the tooltip is headed by the team's number.
        compare.hover(2, 0);
        QCOMPARE(compare.tooltipLines(), (QStringList{"7", "22.0"}));
        compare.hover(3, 1);
        QCOMPARE(compare.tooltipLines(), (QStringList{"8", "0.0"}));
    }
};

QTEST_MAIN(TstAnalyticsView)
#include "tst_analytics_view.moc"
