// The Overview, Teams and Compare tabs on the page: what each shows from the statistics list,
// the chart's hover, the team detail sheet and the team picker.
#include "analytics_world.h"
#include "keyboard_walk.h"
#include "screens/analytics/analytics_bar_chart.h"
#include "screens/analytics/analytics_cards.h"
#include "screens/analytics/analytics_widgets.h"
#include "screens/analytics/compare_tab.h"
#include "screens/analytics/overview_tab.h"
#include "screens/analytics/team_picker_sheet.h"
#include "screens/analytics/teams_tab.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TstAnalyticsTabs : public QObject {
    Q_OBJECT

    static QString summaryValue(QWidget *tab, const QString &label)
    {
        for (analytics::SummaryCard *card : tab->findChildren<analytics::SummaryCard *>())
            if (card->label() == label && card->isVisible())
                return card->value();
        return QString();
    }
    static QStringList chipNumbers(CompareTab *tab)
    {
        QStringList numbers;
        for (TeamChip *chip : tab->chips())
            numbers.append(chip->teamNumber());
        return numbers;
    }
    static QWidget *sheetContent(QWidget *anyWidget)
    {
        BottomSheet *sheet = anyWidget->window()->findChild<BottomSheet *>();
        return sheet && !sheet->isFinished() ? sheet->content() : nullptr;
    }
    static QStringList texts(QWidget *root, const QString &objectName)
    {
        QStringList list;
        for (QWidget *label : root->findChildren<QWidget *>(objectName))
            list.append(label->property("text").toString());
        return list;
    }

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    // 30.0 over one match and 10.0 over three: the mean weighs matches, so 15.0 and not 20.0.
    void overviewSummaryWeighsMatches()
    {
        AnalyticsWorld world({matchReport("254", 30), matchReport("118", 10), matchReport("118", 10),
                              matchReport("118", 10)},
                             {pitReport("254", 0)});
        AnalyticsPage &page = world.open();
        auto *overview = qobject_cast<OverviewTab *>(page.currentView());
        QVERIFY(overview);
        QCOMPARE(summaryValue(overview, "Teams"), QStringLiteral("2"));
        QCOMPARE(summaryValue(overview, "Reports"), QStringLiteral("5"));
        QCOMPARE(summaryValue(overview, "Avg Score"), QStringLiteral("15.0"));
        QVERIFY(overview->chartCard());
        QCOMPARE(overview->chartCard()->header()->title(), QStringLiteral("Top Teams — Average Score"));
        QCOMPARE(overview->chart()->model().axisTop, 40.0);
        QVERIFY(!overview->findChild<QWidget *>(QStringLiteral("defendersCard"))); // no defense rated
        QVERIFY(saveScreenshot(&page, QStringLiteral("analytics"), QStringLiteral("overview-two")));
    }

    void overviewWithOneTeamHasNoChart()
    {
        AnalyticsWorld world({matchReport("254", 30, 3.5)});
        AnalyticsPage &page = world.open();
        auto *overview = qobject_cast<OverviewTab *>(page.currentView());
        QVERIFY(!overview->chartCard());
        QVERIFY(overview->findChild<QWidget *>(QStringLiteral("climbCard"))->isVisible());
        QVERIFY(overview->findChild<QWidget *>(QStringLiteral("defendersCard"))->isVisible());
    }

    void chartShowsTeamNumbersAsTyped()
    {
        // A team number with markup is drawn as typed, and escaped in the rich-text tooltip.
        AnalyticsWorld world({matchReport(QStringLiteral("<b>7</b>"), 30), matchReport("254", 10)});
        AnalyticsPage &page = world.open();
        TopTeamsChart *chart = qobject_cast<OverviewTab *>(page.currentView())->chart();
        QCOMPARE(chart->drawnLabels(), (QStringList{"<b>7</b>", "254"}));
        QTest::mouseMove(chart, chart->barRect(0, 0).center().toPoint());
        QCOMPARE(chart->touchedIndex(), std::optional<int>(0));
        QCOMPARE(chart->tooltip()->text(), QStringLiteral("<b>&lt;b&gt;7&lt;/b&gt;</b><br>30.0"));
    }

    void overviewChartShowsTheTenBestAndFollowsTheHover()
    {
        QList<ScoutingReport> reports;
        for (int i = 1; i <= 12; ++i)
            reports.append(matchReport(QString::number(i * 100), i * 4, i % 4));
        AnalyticsWorld world(reports);
        AnalyticsPage &page = world.open();
        auto *overview = qobject_cast<OverviewTab *>(page.currentView());
        TopTeamsChart *chart = overview->chart();
        QCOMPARE(chart->model().series.size(), 1);
        QCOMPARE(chart->model().groupLabels.size(), 10);
        QCOMPARE(chart->model().series[0].values.first(), 48.0);
        QCOMPARE(chart->model().axisTop, 60.0);

        // The pointer on the fourth bar: it widens, and its tooltip shows.
        QTest::mouseMove(chart, chart->barRect(3, 0).center().toPoint());
        QCOMPARE(chart->touchedIndex(), std::optional<int>(3));
        QVERIFY(chart->tooltip()->isVisible());
        QCOMPARE(chart->tooltip()->text(), QStringLiteral("<b>900</b><br>36.0"));
        QCOMPARE(chart->barRect(3, 0).width(), 18.0);
        QCOMPARE(chart->barRect(2, 0).width(), 14.0);
        QTRY_VERIFY(!chart->isAnimating());
        QVERIFY(saveScreenshot(&page, QStringLiteral("analytics"), QStringLiteral("overview-hover")));

        // New data keep the same index marked.
        runTask(world.controller->addScoutingReport(world.controller->sessionWork(), matchReport("1300", 100)));
        QTRY_COMPARE(chart->model().groupLabels.first(), QStringLiteral("1300"));
        QCOMPARE(chart->touchedIndex(), std::optional<int>(3));

        // Off every bar (above the short ones, between two columns), then out of the chart.
        const QRectF gap = chart->barRect(8, 0).united(chart->barRect(9, 0));
        QTest::mouseMove(chart, QPoint(int(gap.center().x()), int(chart->frame().plot.top()) + 2));
        QVERIFY(!chart->touchedIndex());
        QVERIFY(!chart->tooltip()->isVisible());
        chart->hoverBar(1, 0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(chart, &leave);
        QVERIFY(!chart->touchedIndex());
    }

    void teamsTabMarksTheOwnTeamAndOpensTheSheet()
    {
        AnalyticsWorld world({matchReport("254", 40), matchReport("9999", 20)}, {pitReport("1678", 12)});
        AnalyticsPage &page = world.open();
        auto *teams = world.showTab<TeamsTab>(AnalyticsPage::teamsTab);
        QVERIFY(teams);
        const QList<TeamListCard *> cards = teams->cards();
        QCOMPARE(cards.size(), 3);
        QStringList order, marked;
        for (TeamListCard *card : cards) {
            order.append(card->stats().teamNumber);
            if (card->findChild<QLabel *>(QStringLiteral("youPill")))
                marked.append(card->stats().teamNumber);
        }
        QCOMPARE(order, (QStringList{"254", "9999", "1678"}));
        QCOMPARE(marked, QStringList{"9999"});
        QCOMPARE(texts(cards[2], "teamCardSubtitle"), QStringList{"12.0 pts avg  ·  Swerve  ·  0 matches"});
        QVERIFY(saveScreenshot(&page, QStringLiteral("analytics"), QStringLiteral("teams")));

        QTest::mouseClick(cards[1], Qt::LeftButton);
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = sheetContent(&page)));
        QCOMPARE(texts(sheet, "rankedChip"), QStringList{"Ranked #2"});
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("youPill")));
        QVERIFY(texts(sheet, "pitOnlyText").isEmpty());
        // Without a pit report the two default programs fill the autonomous section.
        QCOMPARE(texts(sheet, "allianceHeading"), (QStringList{"Red Alliance", "Blue Alliance"}));
        QCOMPARE(texts(sheet, "programTarget"), (QStringList{"Flexible", "Flexible"}));
        BottomSheet::of(sheet)->dismiss();
        QTRY_VERIFY(!sheetContent(&page));

        // A team seen only in the pits ends its sheet with the note.
        QTest::mouseClick(cards[2], Qt::LeftButton);
        QTRY_VERIFY((sheet = sheetContent(&page)));
        QCOMPARE(texts(sheet, "rankedChip"), QStringList{"Ranked #3"});
        QCOMPARE(texts(sheet, "pitOnlyText"),
                 QStringList{"No match data yet — averages estimated from pit report."});
        QVERIFY(!sheet->findChild<QLabel *>(QStringLiteral("youPill")));
        QVERIFY(texts(sheet, "allianceHeading").isEmpty()); // its pit report lists no program
        QVERIFY(saveScreenshot(page.window(), QStringLiteral("analytics"), QStringLiteral("team-detail")));
    }

    // Chosen 30, 20, 10 while the list ranks 10, 20, 30: chips in rank order, coloured by it.
    void compareShowsTheChoiceInRankOrder()
    {
        AnalyticsWorld world({matchReport("10", 50, 2), matchReport("20", 40, 2), matchReport("30", 30, 1),
                              matchReport("9999", 35, 1)});
        AnalyticsPage &page = world.open();
        auto *compare = world.showTab<CompareTab>(AnalyticsPage::compareTab);
        QVERIFY(compare->findChild<QLabel *>(QStringLiteral("compareHint"))->isVisible());
        QVERIFY(!compare->findChild<QLabel *>(QStringLiteral("compareHintMore"))->isVisible());
        for (const char *n : {"30", "20", "10"})
            page.toggleCompareTeam(QString::fromLatin1(n));
        QTRY_COMPARE(chipNumbers(compare), (QStringList{"10", "20", "30"}));
        QCOMPARE(compare->chart()->model().series.size(), 3);
        QCOMPARE(compare->chart()->model().series[1].teamNumber, QStringLiteral("20"));
        // Blue, green, orange by rank, each in the shade that reads in the theme.
        QStringList colours;
        for (TeamChip *chip : compare->chips())
            colours.append(chip->findChild<QLabel *>(QStringLiteral("chipNumber"))->styleSheet().toLower());
        QStringList expected;
        for (quint32 rgb : {0xFF2196F3u, 0xFF4CAF50u, 0xFFFF9800u})
            expected.append(QStringLiteral("color: %1;").arg(argb(rgb).name()));
        QCOMPARE(colours, expected);
        // 10 and 20 share the best defense: no star on that row; 10 alone has the best total.
        QWidget *defense = nullptr;
        QWidget *total = nullptr;
        for (QWidget *row : compare->findChildren<QWidget *>(QStringLiteral("metricRow"))) {
            if (row->property("label") == QLatin1String("Defense"))
                defense = row;
            if (row->property("label") == QLatin1String("Total Score"))
                total = row;
        }
        QVERIFY(defense && total);
        QVERIFY(!defense->findChild<QLabel *>(QStringLiteral("bestStar")));
        QCOMPARE(total->findChildren<QLabel *>(QStringLiteral("bestStar")).size(), 1);
        QCOMPARE(texts(total, "bestValue"), QStringList{"50.0"});
        QVERIFY(saveScreenshot(&page, QStringLiteral("analytics"), QStringLiteral("compare")));

        // The chip's close mark removes the team; a tap elsewhere opens its sheet, never "You".
        QTest::mouseClick(compare->chips()[2]->closeMark(), Qt::LeftButton);
        QTRY_COMPARE(chipNumbers(compare), (QStringList{"10", "20"}));
        page.toggleCompareTeam(QStringLiteral("9999"));
        QTRY_COMPARE(chipNumbers(compare), (QStringList{"10", "20", "9999"}));
        QTest::mouseClick(compare->chips()[2], Qt::LeftButton, {}, QPoint(4, 4));
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = sheetContent(&page)));
        QCOMPARE(texts(sheet, "rankedChip"), QStringList{"Ranked #3"});
        QVERIFY(!sheet->findChild<QLabel *>(QStringLiteral("youPill")));
    }

    void pickerSearchesAndStopsAtFour()
    {
        QList<ScoutingReport> reports;
        for (const char *n : {"1257", "25", "118", "254", "2056", "999"})
            reports.append(matchReport(QString::fromLatin1(n), 10));
        reports.removeLast();
        AnalyticsWorld world(reports);
        AnalyticsPage &page = world.open();
        auto *compare = world.showTab<CompareTab>(AnalyticsPage::compareTab);
        page.toggleCompareTeam(QStringLiteral("118"));
        QTRY_COMPARE(compare->chips().size(), 1);
        QVERIFY(compare->findChild<QLabel *>(QStringLiteral("compareHintMore"))->isVisible());

        compare->showTeamPicker();
        TeamPickerSheet *picker = nullptr;
        QTRY_VERIFY((picker = qobject_cast<TeamPickerSheet *>(sheetContent(&page))));
        QCOMPARE(picker->badge()->text(), QStringLiteral("1 / 4"));
        picker->searchField()->setText(QStringLiteral("25"));
        QCOMPARE(picker->listedTeams(), (QStringList{"1257", "25", "254"}));
        picker->searchField()->setText(QStringLiteral("999"));
        QVERIFY(picker->listedTeams().isEmpty());
        QCOMPARE(picker->noMatchText(), QStringLiteral("No teams match \"999\""));
        picker->searchField()->clear();
        QCOMPARE(picker->listedTeams().size(), 5);

        for (const char *n : {"25", "254", "2056"})
            QTest::mouseClick(picker->row(QString::fromLatin1(n)), Qt::LeftButton);
        QCOMPARE(picker->badge()->text(), QStringLiteral("4 / 4"));
        QVERIFY(picker->badge()->property("full").toBool());
        QVERIFY(!picker->row(QStringLiteral("1257"))->property("takeable").toBool());
        QTest::mouseClick(picker->row(QStringLiteral("1257")), Qt::LeftButton); // faded: nothing
        QCOMPARE(picker->selected().size(), 4);
        QTRY_COMPARE(compare->chips().size(), 4);
        QVERIFY(!compare->addChip()->isVisible());
        QCOMPARE(page.compareTeams(), (QStringList{"118", "25", "254", "2056"}));
        QVERIFY(saveScreenshot(page.window(), QStringLiteral("analytics"), QStringLiteral("picker")));

        // Unticking a row frees a place again.
        QTest::mouseClick(picker->row(QStringLiteral("25")), Qt::LeftButton);
        QVERIFY(picker->row(QStringLiteral("1257"))->property("takeable").toBool());
        QTRY_VERIFY(compare->addChip()->isVisible());
    }

    // Compare by keys only. Enter on "Add" opens the picker with the focus in its search, where
    // Enter ticks the first team listed. Tab goes on through the rows, each with its ring; Down
    // and Up move between the rows that can be ticked, Space or Enter ticks, and the focus stays on
    // the row. A chip opens its sheet on Enter; its close mark takes the team out, and the focus
    // goes to the chip now in its place.
    void compareByKeysOnly()
    {
        installKeyboardFocus(*qApp);
        QList<ScoutingReport> reports;
        for (const char *n : {"1257", "25", "118", "254", "2056"})
            reports.append(matchReport(QString::fromLatin1(n), 10));
        AnalyticsWorld world(reports);
        AnalyticsPage &page = world.open();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto *compare = world.showTab<CompareTab>(AnalyticsPage::compareTab);
        const auto focused = [] { return QApplication::focusWidget(); };

        compare->addChip()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_Return);
        TeamPickerSheet *picker = nullptr;
        QTRY_VERIFY((picker = qobject_cast<TeamPickerSheet *>(sheetContent(&page))));
        QTRY_COMPARE(focused(), picker->searchField());
        QTest::keyClicks(picker->searchField(), QStringLiteral("25"));
        const QString firstFound = picker->listedTeams().first();
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QCOMPARE(picker->selected(), QStringList{firstFound});
        QTest::keyClick(picker->searchField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(picker->searchField(), Qt::Key_Backspace);
        const QStringList listed = picker->listedTeams();
        QCOMPARE(listed.size(), 5);

        const TabWalk walk = walkTabs(picker->searchField(), picker);
        QList<QWidget *> rows;
        for (const QString &n : listed)
            rows.append(picker->row(n));
        QCOMPARE(walk.stops, rows);
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        QVERIFY2(outOfReadingOrder(rows).isEmpty(), qPrintable(outOfReadingOrder(rows)));

        // Three more by Down with Space, Enter and Space: the fifth row can no longer be ticked.
        QTest::keyClick(picker->searchField(), Qt::Key_Tab);
        QStringList ticked{firstFound};
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space}) {
            while (picker->selected().contains(focused()->property("teamNumber").toString()))
                QTest::keyClick(focused(), Qt::Key_Down);
            const QString number = focused()->property("teamNumber").toString();
            QTest::keyClick(focused(), key);
            ticked.append(number);
            QCOMPARE(picker->selected(), ticked);
            QCOMPARE(focused(), picker->row(number));
            QCOMPARE(focusRingTarget(), focused());
        }
        QString left;
        for (const QString &n : listed)
            if (!ticked.contains(n))
                left = n;
        QVERIFY(!picker->row(left)->property("takeable").toBool());
        // At the limit Down and Space again, and again: Down goes on to the greyed row (with its
        // ring), where Space and Enter do nothing; the team just ticked stays ticked.
        const QString fourth = ticked.last();
        QCOMPARE(focused(), picker->row(fourth));
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space}) {
            QTest::keyClick(focused(), Qt::Key_Down);
            QTest::keyClick(focused(), key);
            QCOMPARE(picker->selected(), ticked);
        }
        QCOMPARE(focused(), picker->row(left));
        QCOMPARE(focusRingTarget(), picker->row(left));
        QVERIFY(picker->badge()->property("full").toBool());
        // "Add" went with the fourth team: as the sheet closes, the focus goes on to the comparison,
        // not to the last chip's close mark, so the next Space takes no team out.
        QTRY_COMPARE(compare->chips().size(), 4);
        QVERIFY(!compare->addChip()->isVisible());
        QTest::keyClick(focused(), Qt::Key_Escape);
        QTRY_VERIFY(!sheetContent(&page));
        QCOMPARE(focused(), compare->comparison());
        QCOMPARE(focusRingTarget(), compare->comparison());
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(compare->chips().size(), 4);
        QCOMPARE(page.compareTeams().size(), 4);

        TeamChip *second = compare->chips().at(1);
        second->setFocus(Qt::TabFocusReason);
        QTest::keyClick(second, Qt::Key_Return);
        QTRY_VERIFY(sheetContent(&page));
        QTest::keyClick(focused(), Qt::Key_Escape);
        QTRY_VERIFY(!sheetContent(&page));
        QTRY_COMPARE(focused(), second);
        QTest::keyClick(second, Qt::Key_Tab);
        QCOMPARE(focused(), second->closeMark());
        const QString gone = second->teamNumber();
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_COMPARE(compare->chips().size(), 3);
        QVERIFY(!chipNumbers(compare).contains(gone));
        QCOMPARE(focused(), compare->chips().at(1));
        // The chips made anew keep their place: chip, close mark, ..., Add, then what lies below.
        const TabWalk onward = walkTabs(compare->chips().first(), compare);
        QList<QWidget *> expected;
        for (TeamChip *chip : compare->chips())
            expected << chip << chip->closeMark();
        expected << compare->addChip();
        QCOMPARE(onward.stops.mid(0, expected.size() - 1), expected.mid(1));
        QVERIFY(onward.stops.size() == expected.size()
                && qobject_cast<QAbstractScrollArea *>(onward.stops.last())); // the metrics

        // Delete on a chip removes its team as its close mark does; the focus stays on the chips.
        TeamChip *first = compare->chips().first();
        const QString deleted = first->teamNumber();
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Delete);
        QTRY_COMPARE(compare->chips().size(), 2);
        QVERIFY(!chipNumbers(compare).contains(deleted));
        QCOMPARE(focused(), compare->chips().first());
    }
};

QTEST_MAIN(TstAnalyticsTabs)
#include "tst_analytics_tabs.moc"
