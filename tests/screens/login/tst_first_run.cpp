// The whole first run in the application frame against the stand-in: the feature pages, a new
// account, a new team, and the shell with the tabs the server's permissions allow. A picture of
// every step goes to <build>/tests/first-run-screens for a person to look at.
#include "first_run_world.h"

#include "app/app_frame.h"
#include "screens/login/login_page.h"
#include "screens/onboarding/onboarding_page.h"
#include "screens/onboarding/onboarding_pager.h"
#include "screens/shell/shell.h"
#include "widgets/team_setup_page.h"

#include <QCheckBox>

using namespace quorvel;
using namespace quorvel::test;

// Drives the application frame through a whole first run, once as a new member and once as a
// guest, and checks what the controller and the current page report after the steps. Each test
// builds its own world, bootstraps the controller and then creates the frame over that same
// controller. From there the pages are worked through named child widgets, with waits for the
// state a click should lead to before the next one relies on it. The steps build on each other, so
// their order matters and a failed check ends the test there.
class TstFirstRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newMemberCreatesATeam()
    {
        // Declared before the frame: locals are destroyed in reverse order, so the frame goes
        // while the controller and services it was given still exist.
        FirstRunWorld world;
        // Set before a team exists, because the tabs compared at the end follow from it. Seven
        // permissions lead to six tabs: sync_data has no tab of its own.
        world.teams().setPermissions(QStringLiteral("owner"),
                                     {QStringLiteral("view_dashboard"), QStringLiteral("view_scouting"),
                                      QStringLiteral("view_event"), QStringLiteral("view_chat"),
                                      QStringLiteral("view_roster"), QStringLiteral("view_settings"),
                                      QStringLiteral("sync_data")});
        AppController &controller = world.make();
        runTask(controller.bootstrap());

        AppFrame frame(controller, world.services());
        frame.resize(480, 820);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.page(), AppFrame::Page::onboarding);
        auto *onboarding = qobject_cast<OnboardingPage *>(frame.pageWidget());
        QVERIFY(onboarding);
        QTest::qWait(400); // past the theme's fade

        // The four feature pages.
        for (int i = 0; i < OnboardingPage::kFeaturePages; ++i) {
            // For i = 0 the picture is 01-feature-0.png and for i = 3 it is 04-feature-3.png, so
            // the fixed names below go on from 05.
            QVERIFY(saveShot(&frame, QStringLiteral("0%1-feature-%2.png").arg(i + 1).arg(i)));
            child<QPushButton>(onboarding, "onboardingNext")->click();
            QTRY_COMPARE(onboarding->currentIndex(), i + 1);
        }

        // The login step: create an account.
        LoginPage *login = onboarding->loginPage();
        QTest::qWait(400); // the page has faded in
        QVERIFY(saveShot(&frame, QStringLiteral("05-login.png")));
        child<QPushButton>(login, "loginCreateTab")->click();
        // The end of the switch matters as much as the new mode: switching clears the password
        // fields, so text set too early could be lost.
        QTRY_VERIFY(login->mode() == LoginMode::createAccount && !login->isSwitchingMode());
        QTest::qWait(300);
        child<QLineEdit>(login, "loginIdentifier")->setText(QStringLiteral("dana.rivers@example.org"));
        child<QLineEdit>(login, "loginPassword")->setText(QStringLiteral("correct horse"));
        child<QLineEdit>(login, "loginConfirm")->setText(QStringLiteral("correct horse"));
        child<QPushButton>(login, "loginSignIn")->click(); // the terms first
        QTRY_VERIFY(child<QLabel>(login, "loginError")->isVisible());
        QTest::qWait(250);
        QVERIFY(saveShot(&frame, QStringLiteral("06-create-account-terms-missing.png")));

        child<QCheckBox>(login, "loginTermsBox")->click();
        QTRY_VERIFY(frame.findChild<LegalWebViewModal *>());
        // The wait above comes first because this line dereferences the modal. The picture then
        // shows the loaded document.
        QTRY_VERIFY(!frame.findChild<LegalWebViewModal *>()->isLoading());
        QVERIFY(saveShot(&frame, QStringLiteral("07-terms.png")));
        child<QPushButton>(frame.findChild<LegalWebViewModal *>(), "legalAccept")->click();
        QTRY_VERIFY(login->termsAccepted());
        // Acceptance is kept in two places: the page's own state, checked above, and the stored
        // preference, checked here.
        QVERIFY(LegalWebViewModal::hasAccepted(world.prefs));
        QTest::qWait(250);
        QVERIFY(saveShot(&frame, QStringLiteral("08-create-account.png")));
        child<QPushButton>(login, "loginSignIn")->click();

        // The team step: create a team.
        QTRY_COMPARE(onboarding->currentIndex(), int(OnboardingPage::kTeamStep));
        QVERIFY(world.auth.auth.isLoggedIn());
        QCOMPARE(controller.username(), QStringLiteral("dana.rivers"));
        TeamSetupPage *team = onboarding->teamSetupPage();
        QVERIFY(saveShot(&frame, QStringLiteral("09-team-step.png")));
        child<QPushButton>(team, "teamToCreate")->click();
        child<QLineEdit>(team, "teamName")->setText(QStringLiteral("River City Robotics"));
        child<QLineEdit>(team, "teamNumber")->setText(QStringLiteral("7042"));
        QVERIFY(saveShot(&frame, QStringLiteral("10-create-team.png")));
        child<QPushButton>(team, "teamCreateButton")->click();

        // The shell, with the tabs the server allows an owner here.
        QTRY_COMPARE(frame.page(), AppFrame::Page::shell);
        auto *shell = qobject_cast<Shell *>(frame.pageWidget());
        QVERIFY(shell);
        // Retried, because the tabs depend on what the server sends. The lists are compared in
        // order as well as in content, and the outer parentheses keep the commas inside the braces
        // from splitting the macro's arguments.
        QTRY_COMPARE(shell->visibleTabIds(),
                     (QStringList{QStringLiteral("dashboard"), QStringLiteral("scouting"), QStringLiteral("event"),
                                  QStringLiteral("chat"), QStringLiteral("roster"), QStringLiteral("settings")}));
        QCOMPARE(controller.currentTeam()->name, QStringLiteral("River City Robotics"));
        QCOMPARE(controller.currentTeam()->teamCode, world.teams().teamOf(controller.userId())->joinCode);
        QCOMPARE(controller.role(), AppRole::owner);
        QVERIFY(controller.onboardingComplete());
        // The banner widget exists for a member too and is just hidden, so the lookup can be
        // dereferenced.
        QVERIFY(!shell->findChild<QWidget *>(QStringLiteral("guestBanner"))->isVisible());
        world.waitForSyncRun();
        QTest::qWait(300);
        QVERIFY(saveShot(&frame, QStringLiteral("11-shell.png")));
    }

    // The same start as a guest: straight past the team step to the shell with the guest tabs
    // and the banner.
    void guestArrivesWithTheBanner()
    {
        FirstRunWorld world;
        AppController &controller = world.make();
        runTask(controller.bootstrap());
        AppFrame frame(controller, world.services());
        frame.resize(480, 820);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto *onboarding = qobject_cast<OnboardingPage *>(frame.pageWidget());
        // Jumps over the feature pages, which the test above clicks through one by one.
        onboarding->pager()->animateTo(OnboardingPage::kLoginStep);
        QTRY_COMPARE(onboarding->currentIndex(), int(OnboardingPage::kLoginStep));
        child<QPushButton>(onboarding->loginPage(), "loginGuest")->click();
        QTRY_COMPARE(onboarding->currentIndex(), int(OnboardingPage::kTeamStep));
        child<QPushButton>(onboarding->teamSetupPage(), "teamSkip")->click();
        QTRY_COMPARE(frame.page(), AppFrame::Page::shell);
        auto *shell = qobject_cast<Shell *>(frame.pageWidget());
        // Compared at once, unlike the member's tabs: a guest's tabs wait for no reply.
        QCOMPARE(shell->visibleTabIds(),
                 (QStringList{QStringLiteral("dashboard"), QStringLiteral("manual"), QStringLiteral("settings")}));
        QTRY_VERIFY(shell->findChild<QWidget *>(QStringLiteral("guestBanner"))->isVisible());
        QTest::qWait(300);
        QVERIFY(saveShot(&frame, QStringLiteral("12-guest-shell.png")));
    }
};

// QTEST_MAIN supplies main() with an application object. The moc output is included below because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TstFirstRun)
#include "tst_first_run.moc"
