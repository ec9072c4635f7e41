// Onboarding against the stand-in: the feature pages and their bar, and every way through the
// login and team steps to a completed onboarding.
#include "keyboard_walk.h"
#include "swipe.h"
#include "../login/first_run_world.h"

#include "app/app_frame.h"
#include "screens/login/login_page.h"
#include "screens/onboarding/onboarding_pager.h"
#include "screens/onboarding/onboarding_page.h"
#include "widgets/team_setup_page.h"

#include <QScrollArea>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kEmail = QStringLiteral("ann.lee@example.org");

struct OnboardingFixture {
    FirstRunWorld world;
    AppController *controller = nullptr;
    OnboardingPage *page = nullptr;
    std::unique_ptr<QSignalSpy> settled;

    OnboardingFixture()
    {
        world.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), kEmail, QStringLiteral("u1"));
        world.teams();
        controller = &world.restored();
        page = world.show(new OnboardingPage(world.scope()));
        settled = std::make_unique<QSignalSpy>(page->pager(), &OnboardingPager::settled);
    }

    bool goTo(int index)
    {
        page->pager()->animateTo(index);
        return QTest::qWaitFor([this, index] { return page->currentIndex() == index; }, 3000);
    }
    void signIn(const QString &identifier = QStringLiteral("ann"), const QString &password = QStringLiteral("secret"))
    {
        QVERIFY(goTo(OnboardingPage::kLoginStep));
        child<QLineEdit>(page->loginPage(), "loginIdentifier")->setText(identifier);
        child<QLineEdit>(page->loginPage(), "loginPassword")->setText(password);
        child<QPushButton>(page->loginPage(), "loginSignIn")->click();
    }
    bool visitedTeamStep() const
    {
        for (const QList<QVariant> &args : *settled)
            if (args.at(0).toInt() == OnboardingPage::kTeamStep)
                return true;
        return false;
    }
    QString teamError() const
    {
        QLabel *label = child<QLabel>(page->teamSetupPage(), "teamSetupError");
        return label->isVisible() ? label->text() : QString();
    }
};

} // namespace

class TstOnboardingPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void featurePages_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Welcome to Quorvel"
                           << "Your all-in-one FRC scouting and strategy companion.";
        QTest::newRow("1") << 1 << "Scout Matches & Pits"
                           << "Collect data on every team with modular scouting forms that adapt to each game season.";
        QTest::newRow("2")
            << 2 << "Analyze & Compare"
            << "Dynamic graphs, team comparisons, and compatibility rankings to find your ideal alliance partners.";
        QTest::newRow("3") << 3 << "Offline-First, Always Ready"
                           << "Works fully offline at events. Data syncs automatically when connectivity returns.";
    }
    void featurePages()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, text);
        OnboardingFixture f;
        // Next, page by page, as a member would.
        for (int i = 0; i < index; ++i) {
            child<QPushButton>(f.page, "onboardingNext")->click();
            QTRY_COMPARE(f.page->currentIndex(), i + 1);
        }
        QWidget *shown = f.page->pager()->page(index);
        QCOMPARE(child<QLabel>(shown, "onboardingTitle")->text(), title);
        QCOMPARE(child<QLabel>(shown, "onboardingText")->text(), text);
        QVERIFY(shown->isVisible());
        QCOMPARE(child<QPushButton>(f.page, "onboardingBack")->isVisible(), index > 0);
        QVERIFY(child<QWidget>(f.page, "onboardingBar")->isVisible());
    }

    // A feature page is a stop of its own, with its ring: Right and Enter turn to the next page and
    // Left back, the focus going on with the pager; Left on the first page and Right on the last
    // do nothing. Enter on the last feature page goes on, and the login step takes the focus on
    // its first control.
    void featurePagesTurnByKeys()
    {
        installKeyboardFocus(*qApp);
        OnboardingFixture f;
        f.page->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.page->window()));
        const auto stop = [&f](int index) { return f.page->pager()->page(index)->findChild<QScrollArea *>(); };
        const auto focused = [] { return QApplication::focusWidget(); };
        const TabWalk walk = walkTabs(child<QPushButton>(f.page, "onboardingNext"), f.page);
        QVERIFY(walk.stops.contains(stop(0)));
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));

        stop(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stop(0), Qt::Key_Left);
        QCOMPARE(f.page->currentIndex(), 0);
        QCOMPARE(focused(), stop(0));
        const QList<std::pair<Qt::Key, int>> keys{
            {Qt::Key_Right, 1}, {Qt::Key_Return, 2}, {Qt::Key_Left, 1}, {Qt::Key_Right, 2}, {Qt::Key_Enter, 3}};
        for (const auto &[key, to] : keys) {
            QTest::keyClick(focused(), key);
            QTRY_COMPARE(f.page->currentIndex(), to);
            QTRY_COMPARE(focused(), stop(to));
            QCOMPARE(focusRingTarget(), stop(to));
        }
        // Right at the last page does nothing, however often: the focus stays with its ring, and
        // nothing on the login step moves. Enter goes on as Next does.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(focused(), Qt::Key_Right);
            QCOMPARE(f.page->pager()->currentIndex(), 3); // a turn would be asked for at once
            QCOMPARE(focused(), stop(3));
            QCOMPARE(focusRingTarget(), stop(3));
        }
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_COMPARE(f.page->currentIndex(), int(OnboardingPage::kLoginStep));
        QTRY_VERIFY(focused() && f.page->loginPage()->isAncestorOf(focused()));
    }

    // Shown by the frame before any key, at the first start or after a sign-out, the first page
    // holds the focus with its ring: Right and Return turn the pages at once, no Tab first.
    void keysTurnThePagesFromTheStart_data()
    {
        QTest::addColumn<bool>("afterSignOut");
        QTest::newRow("first start") << false;
        QTest::newRow("after a sign-out") << true;
    }
    void keysTurnThePagesFromTheStart()
    {
        QFETCH(bool, afterSignOut);
        installKeyboardFocus(*qApp);
        FirstRunWorld world;
        AppController &controller = world.make();
        runTask(controller.bootstrap());
        AppFrame frame(controller, world.services());
        frame.resize(480, 820);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        if (afterSignOut) {
            // In as a guest, then out from the shell by the mouse: no keyboard use so far.
            auto *first = qobject_cast<OnboardingPage *>(frame.pageWidget());
            first->pager()->animateTo(OnboardingPage::kLoginStep);
            QTRY_COMPARE(first->currentIndex(), int(OnboardingPage::kLoginStep));
            QTest::mouseClick(child<QPushButton>(first->loginPage(), "loginGuest"), Qt::LeftButton);
            QTRY_COMPARE(first->currentIndex(), int(OnboardingPage::kTeamStep));
            QTest::mouseClick(child<QPushButton>(first->teamSetupPage(), "teamSkip"), Qt::LeftButton);
            QTRY_COMPARE(frame.page(), AppFrame::Page::shell);
            QVERIFY(!focusRingTarget());
            runTask(controller.factoryReset());
            QTRY_COMPARE(frame.page(), AppFrame::Page::onboarding);
        }
        auto *page = qobject_cast<OnboardingPage *>(frame.pageWidget());
        QWidget *stop = page->pager()->page(0)->findChild<QScrollArea *>();
        QTRY_COMPARE(QApplication::focusWidget(), stop);
        QCOMPARE(focusRingTarget(), stop);
        QTest::keyClick(stop, Qt::Key_Right);
        QTRY_COMPARE(page->currentIndex(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(page->currentIndex(), 2);
    }

    void barGoesOnTheLoginAndTeamSteps()
    {
        OnboardingFixture f;
        QVERIFY(f.goTo(3));
        child<QPushButton>(f.page, "onboardingBack")->click();
        QTRY_COMPARE(f.page->currentIndex(), 2);
        QVERIFY(f.goTo(OnboardingPage::kLoginStep));
        QVERIFY(!child<QWidget>(f.page, "onboardingBar")->isVisible());
        QVERIFY(f.page->loginPage()->isVisible());
        QVERIFY(f.page->loginPage()->findChild<QPushButton *>(QStringLiteral("loginGuest"))); // guests allowed here
        QVERIFY(f.goTo(OnboardingPage::kTeamStep));
        QVERIFY(!child<QWidget>(f.page, "onboardingBar")->isVisible());
        QVERIFY(f.page->teamSetupPage()->findChild<QPushButton *>(QStringLiteral("teamSkip")));
    }

    // A guest reaches the team step, cannot join, and "Skip for now" finishes with no team.
    void guestSkipsTheTeamStep()
    {
        OnboardingFixture f;
        QVERIFY(f.goTo(OnboardingPage::kLoginStep));
        child<QPushButton>(f.page->loginPage(), "loginGuest")->click();
        QTRY_COMPARE(f.page->currentIndex(), int(OnboardingPage::kTeamStep));
        QCOMPARE(f.world.prefs.getBool(QStringLiteral("guest_mode")), std::optional<bool>(true));

        child<QLineEdit>(f.page->teamSetupPage(), "teamJoinCode")->setText(QStringLiteral("ABC123"));
        child<QPushButton>(f.page->teamSetupPage(), "teamJoinButton")->click();
        QTRY_COMPARE(f.teamError(), QStringLiteral("Sign in to join a team"));
        QCOMPARE(f.world.teamRequests(), 0);

        child<QPushButton>(f.page->teamSetupPage(), "teamSkip")->click();
        QTRY_VERIFY(f.controller->onboardingComplete());
        QVERIFY(!f.controller->currentTeam());
        QCOMPARE(f.controller->username(), QString());
        QCOMPARE(f.world.prefs.getBool(QStringLiteral("onboardingComplete")), std::optional<bool>(true));
    }

    void accountWithTeamFinishesAtOnce()
    {
        OnboardingFixture f;
        const QString code = f.world.teams().addTeam(QStringLiteral("Gear Heads"), QStringLiteral("254"));
        f.world.teams().addMember(QStringLiteral("u1"), code);
        f.signIn();
        QTRY_VERIFY(f.controller->onboardingComplete());
        QCOMPARE(f.controller->currentTeam()->name, QStringLiteral("Gear Heads"));
        QVERIFY(!f.visitedTeamStep());
        QCOMPARE(f.world.teamRequests(), 0);
        QCOMPARE(f.controller->username(), QStringLiteral("ann.lee"));
    }

    // A join link opened before signing in joins by itself after the sign-in.
    void pendingJoinCodeJoins()
    {
        OnboardingFixture f;
        f.world.teams().addTeam(QStringLiteral("Gear Heads"), QStringLiteral("254"), QStringLiteral("ABC123"));
        f.controller->handleIncomingJoinCode(QStringLiteral("ABC123"));
        QCOMPARE(f.controller->pendingJoinCode(), std::optional<QString>(QStringLiteral("ABC123")));
        f.signIn();
        QTRY_VERIFY(f.controller->onboardingComplete());
        QCOMPARE(f.controller->currentTeam()->name, QStringLiteral("Gear Heads"));
        QVERIFY(!f.visitedTeamStep());
        QVERIFY(!f.controller->incomingJoinCode());
        const auto joins = f.world.backend().requestsTo("POST", QStringLiteral("/api/teams/join"));
        QCOMPARE(joins.size(), 1);
        QCOMPARE(joins.at(0).json().object().value("join_code").toString(), QStringLiteral("ABC123"));
    }

    // A join link opened before signing in, and the server ends the session while the account
    // sync, or the join, is on its way: onboarding is not finished under it and the code is not
    // lost; the login step is ready again, and the next sign-in ends on the code's team, joined
    // once.
    void aJoinCodeOutlivesASessionEndedOnTheWay_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("joinsMeanwhile");
        QTest::newRow("the account sync") << "/api/auth/sync" << 0;
        QTest::newRow("the join") << "/api/teams/join" << 1;
    }
    void aJoinCodeOutlivesASessionEndedOnTheWay()
    {
        QFETCH(QString, held);
        QFETCH(int, joinsMeanwhile);
        OnboardingFixture f;
        f.world.teams().addTeam(QStringLiteral("Gear Heads"), QStringLiteral("254"), QStringLiteral("ABC123"));
        f.controller->handleIncomingJoinCode(QStringLiteral("ABC123"));
        f.world.backend().holdAnswers([held](const RecordedRequest &r) { return r.path == held; });
        f.signIn();
        QTRY_VERIFY2(f.world.backend().heldAnswers() >= 1,
                     qPrintable(QString::number(f.world.backend().heldAnswers())));
        AuthService &auth = f.world.auth.auth;
        f.world.auth.standIn.endAllSessions();
        QVERIFY(!runTask(auth.renewFor(auth.sessionWork())));
        f.world.backend().releaseAnswers();

        QTRY_VERIFY(!f.page->loginPage()->isBusy());
        QCOMPARE(f.page->currentIndex(), int(OnboardingPage::kLoginStep));
        QVERIFY(!f.controller->onboardingComplete());
        QCOMPARE(f.world.requestsTo("POST", QStringLiteral("/api/teams/join")), joinsMeanwhile);
        QCOMPARE(f.controller->pendingJoinCode().value_or(f.controller->incomingJoinCode().value_or(QString())),
                 QStringLiteral("ABC123"));

        f.signIn();
        QTRY_VERIFY(f.controller->onboardingComplete());
        QCOMPARE(f.controller->currentTeam()->name, QStringLiteral("Gear Heads"));
        QCOMPARE(f.world.requestsTo("POST", QStringLiteral("/api/teams/join")), 1);
        QVERIFY(!f.controller->incomingJoinCode() && !f.controller->pendingJoinCode());
    }

    void failedJoinLandsOnTheTeamStep()
    {
        OnboardingFixture f;
        f.controller->handleIncomingJoinCode(QStringLiteral("NOPE12"));
        f.signIn();
        QTRY_COMPARE(f.page->currentIndex(), int(OnboardingPage::kTeamStep));
        QCOMPARE(f.world.requestsTo("POST", QStringLiteral("/api/teams/join")), 1);
        QVERIFY(!f.controller->onboardingComplete());
        QCOMPARE(f.teamError(), QString()); // the failure is not shown
        QVERIFY(!f.controller->incomingJoinCode());
    }

    // A signed-in member without a team: the team step; finishing never replaces a user name.
    void finishKeepsTheUserName()
    {
        OnboardingFixture f;
        f.signIn();
        QTRY_COMPARE(f.page->currentIndex(), int(OnboardingPage::kTeamStep));
        QCOMPARE(f.controller->username(), QStringLiteral("ann.lee")); // set by the login step
        f.controller->setUsername(QStringLiteral("captain"));
        child<QPushButton>(f.page->teamSetupPage(), "teamSkip")->click();
        QTRY_VERIFY(f.controller->onboardingComplete());
        QCOMPARE(f.controller->username(), QStringLiteral("captain"));
    }

    // Swipes move among the feature pages and back from the login step, never on to the team step.
    void swipesStayBeforeTheTeamStep()
    {
        OnboardingFixture f;
        QWidget *pager = f.page->pager();
        const auto swipe = [pager](int dx) { test::swipe(pager, dx); };
        swipe(-pager->width() / 2);
        QTRY_COMPARE(f.page->currentIndex(), 1);
        swipe(pager->width() / 2);
        QTRY_COMPARE(f.page->currentIndex(), 0);
        QVERIFY(f.goTo(OnboardingPage::kLoginStep));
        swipe(-pager->width() / 2);
        QTest::qWait(400);
        QCOMPARE(f.page->currentIndex(), int(OnboardingPage::kLoginStep));
    }

    // A press on the login step whose release never came (a keyring prompt took the pointer)
    // must not pull the view back there once the sign-in has moved on to the team step.
    void lostReleaseDoesNotPullBackToTheLoginStep()
    {
        OnboardingFixture f;
        QVERIFY(f.goTo(OnboardingPage::kLoginStep));
        QWidget *pager = f.page->pager();
        QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(pager->width() / 2, pager->height() / 2));
        f.page->pager()->animateTo(OnboardingPage::kTeamStep); // what a finished sign-in does
        QTRY_COMPARE(f.page->currentIndex(), int(OnboardingPage::kTeamStep));

        test::swipe(pager, pager->width() / 2);
        QCOMPARE(f.page->pager()->currentIndex(), int(OnboardingPage::kTeamStep));
        QCOMPARE(f.page->pager()->offset(), double(OnboardingPage::kTeamStep));
    }
};

QTEST_MAIN(TstOnboardingPage)
#include "tst_onboarding_page.moc"
