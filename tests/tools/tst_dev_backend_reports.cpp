// The demo team's reports on the stand-in backend program: they arrive with a sync, the event
// page's check flags the matches with planted faults, the Reports sub-tab lists them and the
// correction page resolves one.
#include "app/app_scope.h"
#include "app/navigator.h"
#include "backend_sim/demo_team.h"
#include "dev_backend_app.h"
#include "logic/report_corrections.h"
#include "screens/reports/correction_modal.h"
#include "screens/reports/correction_modal_cards.h"
#include "screens/reports/reports_cards.h"
#include "screens/reports/reports_view.h"
#include "screens/scouting/scouting_page.h"
#include "screens/shell/shell.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "theme/app_theme.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TstDevBackendReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoReportsListAndResolve()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        ScopedApiBase base(server.base());

        DevBackendApp app;
        AppController &controller = app.controller;
        const QString opened = app.openDemoEvent();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(controller.scoutingReports().size() > 100);
        QCOMPARE(controller.pitReports().size(), controller.eventTeams().size());

        // The event page's check flags the planted faults.
        const QList<MatchCorrection> flagged = detectCorrections(controller.eventMatches(), controller.scoutingReports());
        QVERIFY(flagged.size() >= 5);
        controller.setCorrections(controller.sessionWork(), flagged);

        AppScope scope(controller, app.services());
        Shell shell(scope);
        shell.resize(900, 1000);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        scope.navigator().navigateToScoutingReports();
        ReportsView *view = nullptr;
        QTRY_VERIFY((view = shell.findChild<ReportsView *>()) && view->isVisible());
        // Two reports of an older layout wait for "Update All".
        QCOMPARE(view->data().outdatedCount(), 2);
        // The faults are planted in the first played matches: a duplicate in the second, a wrong
        // alliance in the third.
        QStringList played;
        for (const FrcMatch &m : controller.eventMatches())
            if (m.compLevel == QLatin1String("qm") && m.redScore && m.blueScore)
                played.append(QString::number(m.matchNumber));
        QVERIFY(played.size() >= 6);
        const QString duplicateMatch = played.at(1);
        const QString wrongAllianceMatch = played.at(2);
        MatchGroupCard *duplicateCard = view->showCard(duplicateMatch);
        QVERIFY(duplicateCard);
        duplicateCard->setExpanded(true);
        QTest::qWait(100); // let the layouts settle before the picture
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("reports-view")));

        view->openCorrectionModal(duplicateMatch);
        CorrectionResolveModal *page = nullptr;
        QTRY_VERIFY((page = shell.window()->findChild<CorrectionResolveModal *>()));
        QVERIFY(page->findChild<DuplicateCard *>());
        QTest::qWait(100);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("correction-duplicates")));
        page->confirmAndDiscard(); // nothing changed: it closes without a question
        QTRY_VERIFY(!shell.window()->findChild<CorrectionResolveModal *>());
        QVERIFY(!shell.window()->findChild<QDialog *>());

        // The wrong alliance is fixed, the shares written and the mark removed.
        view->openCorrectionModal(wrongAllianceMatch);
        QTRY_VERIFY((page = shell.window()->findChild<CorrectionResolveModal *>()));
        QTest::qWait(100);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("correction-modal")));
        page->findChild<QPushButton *>(QStringLiteral("fixAlliance"))->click();
        QTRY_VERIFY(!page->findChild<TeamOrgCard *>());
        QTRY_VERIFY(page->canFinish());
        QTest::qWait(100);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("correction-fixed")));
        page->findChild<QPushButton *>(QStringLiteral("finishButton"))->click();
        QTRY_VERIFY(!shell.window()->findChild<CorrectionResolveModal *>());
        for (const MatchCorrection &c : controller.corrections())
            QVERIFY(c.matchNumber != wrongAllianceMatch);
        QVERIFY(QTest::qWaitFor([&] { return controller.pendingReportOps().isEmpty() && !controller.isFlushingOutbox(); },
                                20000));
    }
};

QTEST_MAIN(TstDevBackendReports)
#include "tst_dev_backend_reports.moc"
