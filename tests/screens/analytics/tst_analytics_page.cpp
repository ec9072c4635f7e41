// The analytics page: empty states, the tab strip, the Compare request, one rebuild per turn of
// the event loop, only the shown tab alive and the Compare selection kept by the page.
#include "swipe.h"
#include "keyboard_walk.h"
#include "analytics_world.h"
#include "screens/analytics/compare_tab.h"
#include "screens/analytics/overview_tab.h"
#include "screens/analytics/predictions_tab.h"
#include "screens/analytics/teams_tab.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/sliding_pager.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TstAnalyticsPage : public QObject {
    Q_OBJECT

    static QString emptyTitle(AnalyticsPage &page)
    {
        auto *empty = page.findChild<EmptyState *>(QStringLiteral("analyticsEmpty"));
        return empty && empty->isVisible() ? empty->findChild<QLabel *>(QStringLiteral("emptyStateTitle"))->text()
                                           : QString();
    }
    static QString emptyMessage(AnalyticsPage &page)
    {
        auto *label = page.findChild<EmptyState *>(QStringLiteral("analyticsEmpty"))
                          ->findChild<QLabel *>(QStringLiteral("emptyStateMessage"));
        return label->isVisible() ? label->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    void withoutATeamOnlyAskToJoin()
    {
        AnalyticsWorld world({matchReport("254", 10)}, {}, false);
        AnalyticsPage &page = world.open();
        QCOMPARE(emptyTitle(page), QStringLiteral("Join a team first"));
        QCOMPARE(emptyMessage(page), QString());
        QVERIFY(!page.tabBar()->isVisible());
        QVERIFY(!page.currentView());
    }

    void reportsOfAnotherTeamShowNoData()
    {
        AnalyticsWorld world({matchReport("254", 10, 0, QStringLiteral("team-2"))},
                             {pitReport("118", 5, QStringLiteral("team-2"))});
        AnalyticsPage &page = world.open();
        QCOMPARE(emptyTitle(page), QStringLiteral("No scouting data yet"));
        QCOMPARE(emptyMessage(page), QStringLiteral("Submit match or pit reports to see analytics"));
        QVERIFY(!page.tabBar()->isVisible());
        QVERIFY(saveScreenshot(&page, QStringLiteral("analytics"), QStringLiteral("no-data")));
    }

    void theFiveTabsWithTheStripAtTheBottom()
    {
        AnalyticsWorld world({matchReport("254", 10), matchReport("118", 20, 0, QStringLiteral("team-2"))});
        AnalyticsPage &page = world.open();
        QCOMPARE(emptyTitle(page), QString());
        QStringList labels;
        for (int i = 0; i < page.tabBar()->count(); ++i)
            labels.append(page.tabBar()->tabText(i));
        QCOMPARE(labels, (QStringList{"Overview", "Alliance", "Compare", "Teams", "Predict"}));
        QVERIFY(page.tabBar()->mapTo(&page, QPoint(0, 0)).y() > page.height() / 2);
        QVERIFY(qobject_cast<OverviewTab *>(page.currentView()));
        // Only this team's reports reach the tabs.
        QCOMPARE(page.inputs().matchReports.size(), 1);
        QCOMPARE(page.inputs().ownTeamNumber, QStringLiteral("9999"));
    }

    // In a window 320 high the Predict tab scrolls: its slots keep the height their text needs.
    void predictScrollsInAShortWindow()
    {
        AnalyticsWorld world({matchReport("254", 10)});
        AnalyticsPage &page = world.open();
        page.resize(480, 320);
        auto *predict = world.showTab<PredictionsTab>(AnalyticsPage::predictTab);
        QVERIFY(predict);
        QCoreApplication::processEvents();
        const QList<TeamSlot *> slotList = predict->findChildren<TeamSlot *>();
        QCOMPARE(slotList.size(), 6);
        for (TeamSlot *slot : slotList)
            QVERIFY2(slot->height() >= slot->minimumSizeHint().height(), qPrintable(QString::number(slot->height())));
    }

    // A change the server refused is not counted until the server's version is back; a refused
    // new report stays the member's and counts.
    void refusedChangesAreLeftOut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("counted");
        QTest::newRow("refused update") << int(ReportKind::match) << int(ReportChange::update) << QStringList{"254"};
        QTest::newRow("refused deletion") << int(ReportKind::match) << int(ReportChange::remove) << QStringList{"254"};
        QTest::newRow("refused new report") << int(ReportKind::match) << int(ReportChange::create) << QStringList{"1678", "254"};
        QTest::newRow("refused pit update") << int(ReportKind::pit) << int(ReportChange::update) << QStringList{"254"};
    }
    void refusedChangesAreLeftOut()
    {
        QFETCH(int, kind);
        QFETCH(int, change);
        QFETCH(QStringList, counted);
        const ScoutingReport kept = matchReport("254", 10);
        const ScoutingReport refusedMatch = matchReport("1678", 40);
        const PitScoutingReport refusedPit = pitReport("1678", 30);
        const bool pit = ReportKind(kind) == ReportKind::pit;
        const RefusedReport refusal{ReportKind(kind), pit ? refusedPit.id : refusedMatch.id, ReportChange(change),
                                    QStringLiteral("Forbidden")};
        QList<ScoutingReport> matches{kept};
        QList<PitScoutingReport> pits;
        if (pit)
            pits.append(refusedPit);
        else
            matches.append(refusedMatch);
        AnalyticsWorld world(matches, pits, true, {refusal});
        AnalyticsPage &page = world.open();
        QStringList teams;
        for (const TeamStats &stats : page.inputs().stats)
            teams.append(stats.teamNumber);
        teams.sort();
        QCOMPARE(teams, counted);
    }

    void swipeMovesBetweenNeighbouringTabs()
    {
        AnalyticsWorld world({matchReport("254", 10), matchReport("118", 20)});
        AnalyticsPage &page = world.open();
        SlidingPager *pager = page.pager();
        const auto swipe = [pager](int dx) { test::swipe(pager, dx); };
        // Right to left: the next tab, with the strip following; the tab left behind is gone.
        QPointer<AnalyticsTab> overview = page.currentView();
        swipe(-pager->width() / 2);
        QCOMPARE(page.currentTab(), int(AnalyticsPage::allianceTab));
        QCOMPARE(page.tabBar()->currentIndex(), int(AnalyticsPage::allianceTab));
        QVERIFY(page.currentView() && page.currentView() != overview);
        QTRY_VERIFY(!overview);
        QTRY_COMPARE(pager->offset(), double(AnalyticsPage::allianceTab));
        // Left to right goes back; nothing lies before Overview.
        swipe(pager->width() / 2);
        QCOMPARE(page.currentTab(), int(AnalyticsPage::overviewTab));
        QVERIFY(qobject_cast<OverviewTab *>(page.currentView()));
        swipe(pager->width() / 2);
        QTRY_COMPARE(pager->offset(), double(AnalyticsPage::overviewTab));
        QCOMPARE(page.currentTab(), int(AnalyticsPage::overviewTab));
    }

    // The strip shows below each tab: Tab from the control above the page goes through the tab's
    // content in the order it shows, the strip last: for the tab the page was built with before it
    // was put in its window, and once the Teams tab has placed its later cards.
    void tabGoesThroughTheContentBeforeTheStrip_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("Overview") << int(AnalyticsPage::overviewTab);
        QTest::newRow("Alliance") << int(AnalyticsPage::allianceTab);
        QTest::newRow("Compare") << int(AnalyticsPage::compareTab);
        QTest::newRow("Teams") << int(AnalyticsPage::teamsTab);
        QTest::newRow("Predict") << int(AnalyticsPage::predictTab);
    }
    void tabGoesThroughTheContentBeforeTheStrip()
    {
        QFETCH(int, tab);
        installKeyboardFocus(*qApp);
        QList<ScoutingReport> reports;
        for (int team = 1; team <= 30; ++team)
            reports.append(matchReport(QString::number(1000 + team), team));
        AnalyticsWorld world(reports);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *above = new QPushButton(QStringLiteral("Above"), &window);
        layout->addWidget(above);
        // Made on its own and then put in the window, as the shell shows a page.
        auto *page = new AnalyticsPage(world.scope());
        layout->addWidget(page, 1);
        window.resize(480, 860);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The page opens on Overview, built before it was put in the window.
        if (tab != AnalyticsPage::overviewTab) {
            page->showTab(tab);
            QTRY_VERIFY(!page->pager()->isMoving());
        }
        QTest::qWait(50); // the Teams tab's later cards
        const TabWalk walk = walkTabs(above, nullptr, 400);
        QVERIFY(!walk.stops.isEmpty());
        QCOMPARE(walk.stops.last(), page->tabBar());
        // The tab's own stops in the order they show (laid out as if not scrolled, a long list
        // reaches below the strip).
        const QList<QWidget *> content = walk.stops.mid(0, walk.stops.size() - 1);
        QVERIFY2(!content.isEmpty() || tab != AnalyticsPage::teamsTab, "no card in the Teams tab");
        QVERIFY2(outOfReadingOrder(content).isEmpty(), qPrintable(outOfReadingOrder(content)));
    }

    void compareRequestMovesToTabTwoAfterTheFrameAndIsCleared()
    {
        AnalyticsWorld world({matchReport("254", 10)});
        AnalyticsPage &page = world.open();
        world.navigator().navigateToAnalyticsCompare();
        QVERIFY(!world.navigator().analyticsSubTabRequest());
        QCOMPARE(page.currentTab(), int(AnalyticsPage::overviewTab));
        QTRY_COMPARE(page.currentTab(), int(AnalyticsPage::compareTab));
        QVERIFY(qobject_cast<CompareTab *>(page.currentView()));
        QCOMPARE(page.tabBar()->currentIndex(), 2);

        // A request made before the page exists applies once it is built.
        page.showTab(AnalyticsPage::overviewTab);
        world.page.reset();
        world.navigator().navigateToAnalyticsCompare();
        AnalyticsPage &again = world.open();
        QVERIFY(!world.navigator().analyticsSubTabRequest());
        QTRY_COMPARE(again.currentTab(), int(AnalyticsPage::compareTab));
    }

    // While "Join a team first" shows, a request still moves the selected tab.
    void requestWithoutDataStillMovesTheTab()
    {
        AnalyticsWorld world({}, {}, false);
        AnalyticsPage &page = world.open();
        world.navigator().navigateToAnalyticsCompare();
        QTRY_COMPARE(page.currentTab(), int(AnalyticsPage::compareTab));
        QVERIFY(!page.currentView());
    }

    void notificationsInOneTurnRebuildOnce()
    {
        AnalyticsWorld world({matchReport("254", 10)});
        AnalyticsPage &page = world.open();
        const int before = page.rebuildCount();
        for (int i = 0; i < 3; ++i)
            Q_EMIT world.controller->changed();
        QCOMPARE(page.rebuildCount(), before);
        QTRY_COMPARE(page.rebuildCount(), before + 1);
        QTest::qWait(20);
        QCOMPARE(page.rebuildCount(), before + 1);
    }

    void onlyTheShownTabLivesAndTheSelectionOutlivesIt()
    {
        AnalyticsWorld world({matchReport("10", 50), matchReport("30", 30)});
        AnalyticsPage &page = world.open();
        QPointer<QWidget> overview = page.currentView();
        auto *compare = world.showTab<CompareTab>(AnalyticsPage::compareTab);
        QVERIFY(compare);
        QTRY_VERIFY(!overview);
        page.toggleCompareTeam(QStringLiteral("30"));
        QTRY_COMPARE(compare->chips().size(), 1);

        QPointer<QWidget> left = compare;
        QVERIFY(world.showTab<TeamsTab>(AnalyticsPage::teamsTab));
        QTRY_VERIFY(!left);
        compare = world.showTab<CompareTab>(AnalyticsPage::compareTab);
        QCOMPARE(compare->chips().size(), 1);
        QCOMPARE(compare->chips().first()->teamNumber(), QStringLiteral("30"));

        // New reports: the selection stays and the tab shows the new figures.
        page.toggleCompareTeam(QStringLiteral("10"));
        runTask(world.controller->addScoutingReport(world.controller->sessionWork(), matchReport("20", 40)));
        QTRY_COMPARE(page.inputs().stats.size(), 3);
        QCOMPARE(page.compareTeams(), (QStringList{"30", "10"}));
        QTRY_COMPARE(compare->chips().size(), 2);
    }
};

QTEST_MAIN(TstAnalyticsPage)
#include "tst_analytics_page.moc"
