// A member scouts on the stand-in backend program: the match form opened on a played demo match
// fills the robot's alliance and climb from the official details, submits, and the report comes
// back from the server on the next sync. The pit form and both report sheets are pictured too.
#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "dev_backend_app.h"
#include "logic/tower_level.h"
#include "screens/scouting/match_report_modal.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_report_modal.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/report_sheets.h"
#include "screens/scouting/scouting_page.h"
#include "screens/shell/shell.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "theme/app_theme.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/drop_down.h"
#include "widgets/scouting/auto_program_card.h"
#include "widgets/scouting/broken_parts_list.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/pit_inputs_editor.h"
#include "widgets/scouting/scouting_controls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Runs the event loop until the predicate holds or 20000 ms have passed, and returns false on a
// timeout. Calls therefore sit inside QVERIFY, which turns a timeout into a failure at the line
// that waited.
bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

// The robot the test scouts, with the official values the form must show after its auto-fill. A
// Pick is built only for an end-game level above 0, while autoLevel may be 0.
struct Pick {
    FrcMatch match;
    qint64 team = 0;
    QString alliance;
    int autoLevel = 0;
    int endLevel = 0;
};

} // namespace

// One long test function, because each stage needs what the one before left: the account and
// event, then the match, the saved report, its copy from the server, and last the pit report. A
// failed check returns from the function, so later stages never run on missing state.
class TstDevBackendScouting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchFormFillsSubmitsAndSyncsBack()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        // The order of these locals matters at the end too: they are destroyed in reverse, so the
        // application goes first, then the base address, then the server it talked to.
        ScopedApiBase base(server.base());

        DevBackendApp app;
        DevBackendMember &member = app.member;
        AppController &controller = app.controller;
        const QString founded =
            app.registerWithNewTeam(QStringLiteral("morgan@example.org"), QStringLiteral("Riverside-Bolts-2026"),
                                    QStringLiteral("Riverside Bolts"), QStringLiteral("7312"), QStringLiteral("morgan"));
        // An empty string means the registration and the new team both worked; otherwise the text
        // becomes the failure message.
        QVERIFY2(founded.isEmpty(), qPrintable(founded));
        runTask(controller.selectEvent(controller.sessionWork(), QStringLiteral("QVDEMO")));
        // The search below reads eventMatches(), so the sync run has to be over before the loop
        // starts.
        QVERIFY(waitUntil([&] { return !controller.syncRun().isRunning(); }));

        // A played match and a robot of it whose official end-game climb is above 0.
        std::optional<Pick> pick;
        // Takes the first hit: matches without a red score are passed over, and once pick is set
        // the remaining ones are skipped. Only the blue alliance is searched, which is why the
        // alliance is fixed in the Pick.
        for (const FrcMatch &m : controller.eventMatches()) {
            if (!m.redScore || pick)
                continue;
            const auto details = runTask(member.sync.fetchMatchDetails(
                member.auth.sessionWork(), QStringLiteral("QVDEMO"), int(m.matchNumber), QStringLiteral("blue")));
            // A match whose details could not be fetched is no failure by itself; the check after
            // the loop fails only if no match gave a robot.
            if (!details)
                continue;
            // The detail keys count robots from 1 and blueTeams counts from 0. Slot 2 reads
            // endGameTowerRobot2 and belongs to blueTeams.at(1).
            for (int slot = 1; slot <= m.blueTeams.size() && !pick; ++slot) {
                const int end =
                    parseTowerLevel(details->value(QStringLiteral("endGameTowerRobot%1").arg(slot)).toString());
                const int autoLevel =
                    parseTowerLevel(details->value(QStringLiteral("autoTowerRobot%1").arg(slot)).toString());
                if (end > 0)
                    pick = Pick{m, m.blueTeams.at(slot - 1), QStringLiteral("blue"), autoLevel, end};
            }
        }
        QVERIFY2(pick, "no played demo match with a climb");
        // The navigator, the form and the stored report all carry these numbers as text, so they
        // are converted once and compared as strings.
        const QString team = QString::number(pick->team);
        const QString match = QString::number(pick->match.matchNumber);

        AppScope &scope = app.scope;
        auto *shell = new Shell(scope);
        scope.setContent(shell);
        scope.resize(900, 1100);
        scope.show();
        // The pictures below are taken of this window, so the test goes on only when it is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&scope));

        // As the dashboard asks: the Match sub-tab with both numbers, and the auto-fill at once.
        scope.navigator().navigateToScoutingForm(team, match);
        ScoutingPage *page = nullptr;
        // The assignment is part of the retried condition: page stays null until the current page
        // is a ScoutingPage, and the extra parentheses make the assigned pointer the value tested.
        QTRY_VERIFY((page = qobject_cast<ScoutingPage *>(shell->currentPage())));
        QTRY_COMPARE(page->currentSubTab(), int(ScoutingPage::matchTab));
        MatchScoutingForm *form = page->matchForm();
        QCOMPARE(form->teamField()->text(), team);
        // The official details come over the network, so this waits up to 20 seconds instead of
        // the shorter QTRY default. The inputs may be compared only after the mark is set.
        QTRY_VERIFY_WITH_TIMEOUT(form->editor()->autoFilledMark(), 20000);
        QCOMPARE(form->editor()->inputs().alliance, pick->alliance);
        QCOMPARE(form->editor()->inputs().teleopTower, qint64(pick->endLevel));
        // The form keeps only a yes or no for the autonomous climb: level 0 must give false, any
        // level above it true.
        QCOMPARE(form->editor()->inputs().autoCanClimb, pick->autoLevel > 0);
        // A single click, which must come back from the server as autoFuelScored 1.
        form->editor()->autoFuel()->plusButton()->click();
        form->editor()->rating(3)->upper()->iconButton()->click();
        form->editor()->brokenParts()->added(QStringLiteral("Shooter"));
        form->editor()->notes()->setPlainText(QStringLiteral("Quick cycles, one jam in teleop."));
        QTest::qWait(100); // let the layouts settle before the picture
        QVERIFY(saveScreenshot(&scope, QStringLiteral("dev-backend"), QStringLiteral("scouting-match-form")));

        form->submitButton()->click();
        SnackBarHost *host = nullptr;
        // The host is looked up again on each try, and both it and its current message are checked
        // for null before the text is read.
        QTRY_VERIFY((host = SnackBarHost::of(&scope)) && host->current()
                    && host->current()->text() == QStringLiteral("Saved report for Team ") + team);
        QCOMPARE(controller.scoutingReports().size(), 1);
        // Kept to prove later that the report from the server is this one and not a new one.
        const QString id = controller.scoutingReports().first().id;
        QVERIFY(!scope.navigator().pendingScoutTeamNumber()); // the target is dropped
        // Both halves are needed: the queue must be empty and no flush may be running. If the
        // local copy were cleared before the upload ended, the server might have nothing to send
        // back.
        QVERIFY(waitUntil([&] { return controller.pendingReportOps().isEmpty() && !controller.isFlushingOutbox(); }));

        // Forget the local copy; the next sync brings the report back from the server.
        runTask(controller.clearLocalScoutingReports(controller.sessionWork()));
        runTask(controller.syncRun().kick());
        QVERIFY(waitUntil([&] { return !controller.syncRun().isRunning(); }));
        QCOMPARE(controller.scoutingReports().size(), 1);
        // A copy, taken from the freshly synced list; the sheet below is opened with it.
        const ScoutingReport back = controller.scoutingReports().first();
        QCOMPARE(back.id, id);
        QCOMPARE(back.teamNumber, team);
        QCOMPARE(back.matchNumber, match);
        QCOMPARE(back.alliance, pick->alliance);
        QCOMPARE(back.teleopTowerLevel, qint64(pick->endLevel));
        QCOMPARE(back.autoFuelScored, 1);
        QCOMPARE(back.brokenParts, QStringList{QStringLiteral("Shooter")});

        showMatchReportSheet(shell, back, &controller);
        QTRY_VERIFY(scope.findChild<MatchReportModal *>());
        QTest::qWait(100); // let the layouts settle before the picture
        QVERIFY(saveScreenshot(&scope, QStringLiteral("dev-backend"), QStringLiteral("scouting-report-sheet")));
        scope.findChild<MatchReportModal *>()->findChild<QToolButton *>(QStringLiteral("sheetClose"))->click();
        // Waits for the modal to be gone from the object tree, so it cannot cover the pit form in
        // the next picture.
        QTRY_VERIFY(!scope.findChild<MatchReportModal *>());

        // The pit form for the same team, with a mirrored program, then its report's sheet.
        scope.navigator().navigateToScoutingPit(team);
        // The page pointer from the match stage is used again: the request must switch the sub-tab
        // of that same page.
        QTRY_COMPARE(page->currentSubTab(), int(ScoutingPage::pitTab));
        PitScoutingForm *pit = page->pitForm();
        QCOMPARE(pit->teamField()->text(), team);
        PitInputsEditor *editor = pit->editor();
        // Calls activated directly with index 1, so no list has to be opened and clicked.
        editor->drivetrain()->activated(1);
        editor->climb()->upper()->iconButton()->click();
        editor->climb()->upper()->iconButton()->click();
        editor->programCards().first()->positionUp()->click();
        editor->programCards().first()->pickupsUp()->click();
        // Pressed after the first card was edited, so the program to be mirrored already has
        // changed values.
        editor->mirrorButton()->click();
        QTest::qWait(100); // let the layouts settle before the picture
        QVERIFY(saveScreenshot(&scope, QStringLiteral("dev-backend"), QStringLiteral("scouting-pit-form")));
        pit->submitButton()->click();
        QTRY_COMPARE(controller.pitReports().size(), 1);
        showPitReportSheet(shell, controller.pitReports().first(), &controller);
        QTRY_VERIFY(scope.findChild<PitReportModal *>());
        QTest::qWait(100); // let the layouts settle before the picture
        QVERIFY(saveScreenshot(&scope, QStringLiteral("dev-backend"), QStringLiteral("scouting-pit-sheet")));
        // The pit report is still on its way to the server when its sheet is shown. Waiting for
        // the outbox and then for the sync run keeps the teardown from cutting off a request.
        QVERIFY(waitUntil([&] { return controller.pendingReportOps().isEmpty() && !controller.isFlushingOutbox(); }));
        QVERIFY(waitUntil([&] { return !controller.syncRun().isRunning(); }));
    }
};

// Widgets need a full QApplication, which this macro creates before the test object.
QTEST_MAIN(TstDevBackendScouting)
#include "tst_dev_backend_scouting.moc"
