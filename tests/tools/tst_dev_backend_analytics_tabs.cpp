// The Alliance and Predict tabs over the demo team's reports on the stand-in backend program:
// after selecting the demo event and a sync, a recommendation shows and one prediction run is
// saved.
#include "app/app_scope.h"
#include "backend_sim/demo_team.h"
#include "dev_backend_app.h"
#include "logic/statistics_list.h"
#include "screens/analytics/alliance_cards.h"
#include "screens/analytics/alliance_tab.h"
#include "screens/analytics/prediction_sheets.h"
#include "screens/analytics/predictions_tab.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// What the analytics page hands its tabs.
AnalyticsInputs pageInputs(const AppController &controller)
{
    // The controller must have a current team by now, because its id is read straight through the
    // pointer; the test checks currentTeam() before calling.
    AnalyticsInputs in;
    const QString teamId = controller.currentTeam()->id;
    for (const ScoutingReport &r : controller.scoutingReports())
        if (r.teamId == teamId)
            in.matchReports.append(r);
    for (const PitScoutingReport &r : controller.pitReports())
        if (r.teamId == teamId)
            in.pitReports.append(r);
    // The statistics come from the two filtered lists, so this runs after both loops; another
    // team's reports never reach them.
    in.stats = buildAllStats(teamId, in.matchReports, in.pitReports);
    in.ownTeamNumber = controller.currentTeam()->teamNumber;
    return in;
}

} // namespace

// One slot carries the whole run, since the sign-in, sync and window are shared by both tabs and
// the prediction needs the synced teams.
class TstDevBackendAnalyticsTabs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recommendationAndOneSavedRun()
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
        // One snapshot is taken after the sync and handed to both tabs, so they work from the same
        // teams.
        const AnalyticsInputs inputs = pageInputs(controller);
        // The prediction fills two sides of three slots, so six is the fewest teams that can do so
        // without repeats.
        QVERIFY(inputs.stats.size() >= 6);

        AppScope scope(controller, app.services());
        scope.resize(560, 1000);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));

        // The demo team plays at the demo event: its own rankings and a recommendation show.
        QCOMPARE(inputs.ownTeamNumber, QStringLiteral("9042"));
        AnalyticsTab *alliance = makeAllianceTab(scope, nullptr);
        scope.setContent(alliance);
        // The cards looked up next are built from these inputs, so the search comes after this
        // call.
        alliance->setInputs(inputs);
        QVERIFY(alliance->findChild<RecommendationCard *>());
        QVERIFY(alliance->findChildren<AllianceCard *>().size() >= 5);
        QTest::qWait(100);
        QVERIFY(saveScreenshot(&scope, QStringLiteral("dev-backend"), QStringLiteral("analytics-alliance")));

        auto *predict = static_cast<PredictionsTab *>(makePredictionsTab(scope, nullptr));
        scope.setContent(predict);
        predict->setInputs(inputs);
        // The offer is asked for again after each pick, so every choice comes from the list as it
        // stands then. first() needs a list that isn't empty.
        for (int i = 0; i < 3; ++i) {
            predict->setSlot(true, i, predict->offeredFor(true, i).first());
            predict->setSlot(false, i, predict->offeredFor(false, i).first());
        }
        // Comparing with the earlier count makes the check hold whether or not predictions were
        // already saved.
        const qsizetype before = controller.savedPredictions().size();
        predict->findChild<QPushButton *>(QStringLiteral("runPrediction"))->click();
        // click() calls its slots directly and nothing waits here, so the run must be saved before
        // click() returns.
        QCOMPARE(controller.savedPredictions().size(), before + 1);
        // This reads the new run only while the newest is kept at the front, or when nothing was
        // saved before.
        QCOMPARE(controller.savedPredictions().first().redTeamNumbers.size(), 3);
        BottomSheet *sheet = scope.findChild<BottomSheet *>();
        QVERIFY(sheet && sheet->findChild<PredictionResultSheet *>());
        QTest::qWait(400);
        QVERIFY(saveScreenshot(&scope, QStringLiteral("dev-backend"), QStringLiteral("analytics-prediction")));
    }
};

QTEST_MAIN(TstDevBackendAnalyticsTabs)
#include "tst_dev_backend_analytics_tabs.moc"
