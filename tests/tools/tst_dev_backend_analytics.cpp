// The demo team's reports on the stand-in backend program fill the analytics page: after the demo
// event is selected and synced, the Overview charts the demo teams and the Teams tab lists them.
#include "app/app_scope.h"
#include "app/navigator.h"
#include "backend_sim/demo_team.h"
#include "dev_backend_app.h"
#include "screens/analytics/analytics_bar_chart.h"
#include "screens/analytics/analytics_cards.h"
#include "screens/analytics/analytics_page.h"
#include "screens/analytics/compare_tab.h"
#include "screens/analytics/overview_tab.h"
#include "screens/analytics/teams_tab.h"
#include "screens/shell/shell.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "theme/app_theme.h"

#include <QSet>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TstDevBackendAnalytics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoTeamsFillTheAnalyticsPage()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        ScopedApiBase base(server.base());

        DevBackendApp app;
        AppController &controller = app.controller;
        const QString opened = app.openDemoEvent();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(controller.currentTeam());
        QSet<QString> scouted;
        for (const ScoutingReport &r : controller.scoutingReports())
            if (r.teamId == controller.currentTeam()->id)
                scouted.insert(r.teamNumber);
        QVERIFY(scouted.size() > 10);

        AppScope scope(controller, app.services());
        Shell shell(scope);
        shell.resize(520, 980);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        scope.navigator().navigateToTab(QStringLiteral("analytics"));
        AnalyticsPage *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<AnalyticsPage *>(shell.currentPage())));

        // Overview: every demo team counted, the ten best charted.
        auto *overview = qobject_cast<OverviewTab *>(page->currentView());
        QVERIFY(overview);
        QVERIFY(page->inputs().stats.size() >= scouted.size());
        QString teamsShown;
        for (analytics::SummaryCard *card : overview->findChildren<analytics::SummaryCard *>())
            if (card->label() == QLatin1String("Teams"))
                teamsShown = card->value();
        QCOMPARE(teamsShown, QString::number(page->inputs().stats.size()));
        QCOMPARE(overview->chart()->model().groupLabels.size(), 10);
        QCOMPARE(overview->chart()->model().groupLabels.first(), page->inputs().stats.first().teamNumber);
        QVERIFY(scouted.contains(overview->chart()->model().groupLabels.first()));
        QTRY_VERIFY(!overview->chart()->isAnimating());
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("analytics-overview")));

        // Compare: the three best side by side.
        page->showTab(AnalyticsPage::compareTab);
        for (int i = 0; i < 3; ++i)
            page->toggleCompareTeam(page->inputs().stats.at(i).teamNumber);
        auto *compare = qobject_cast<CompareTab *>(page->currentView());
        QVERIFY(compare);
        QTRY_COMPARE(compare->chips().size(), 3);
        QTRY_VERIFY(!compare->chart()->isAnimating());
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("analytics-compare")));

        // Teams: one card per team, in the list's order (those below the first screen a moment later).
        page->showTab(AnalyticsPage::teamsTab);
        auto *teams = qobject_cast<TeamsTab *>(page->currentView());
        QVERIFY(teams);
        QTRY_COMPARE(teams->cards().size(), page->inputs().stats.size());
        QCOMPARE(teams->cards().first()->stats().teamNumber, page->inputs().stats.first().teamNumber);
        QTest::qWait(200); // let the list's layout settle before the picture
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("analytics-teams")));
    }
};

QTEST_MAIN(TstDevBackendAnalytics)
#include "tst_dev_backend_analytics.moc"
