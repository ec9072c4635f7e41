// The guest banner: shown while nobody is signed in, gone for a member signed in online or
// offline, back after signing out; its own sign-in page.
#include "../screens/login/first_run_world.h"

#include "screens/login/login_page.h"
#include "screens/login/login_sheet.h"
#include "widgets/guest_banner.h"

using namespace quorvel;
using namespace quorvel::test;

// Shows a GuestBanner inside a small test world and checks that its visibility follows the sign-in
// state. Every test builds its own world, so no account or sign-in carries over from one to the
// next. The stored state a test needs is seeded before restored() is called, and the banner is
// created after that. The last test also connects the banner's signal to the sign-in page and goes
// through both ways of leaving it.
class TstGuestBanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheSignInState()
    {
        FirstRunWorld world;
        world.restored();
        auto *banner = world.show(new GuestBanner(world.auth.auth), QSize(480, 60));
        QVERIFY(banner->isVisible());
        QCOMPARE(child<QLabel>(banner, "guestBannerText")->text(), QStringLiteral("Guest mode — limited features"));
        QCOMPARE(child<QPushButton>(banner, "guestBannerSignIn")->text(), QStringLiteral("Sign In"));

        world.signIn(QStringLiteral("u1"));
        // Checked without waiting, so the banner must have followed by the time the sign-in call
        // returns.
        QVERIFY(!banner->isVisible());
        runTask(world.auth.auth.logout());
        QVERIFY(banner->isVisible()); // at once
    }

    void offlineAuthorisedMemberSeesNoBanner()
    {
        FirstRunWorld world;
        world.auth.seedOfflineCredential(QStringLiteral("u1"));
        // The stored account id names the same user as the credential seeded above, and both are
        // in place before init() runs.
        world.prefs.setString(QStringLiteral("accountId"), QStringLiteral("u1"));
        runTask(world.auth.auth.init());
        QVERIFY(world.auth.auth.offlineAuthorized());
        // Being authorised without a refresh token is the point of this case: a banner that went
        // by the token alone would take this member for a guest.
        QVERIFY(!world.auth.auth.refreshToken());
        world.restored();
        auto *banner = world.show(new GuestBanner(world.auth.auth), QSize(480, 60));
        QVERIFY(!banner->isVisible());
    }

    void signInRoute()
    {
        FirstRunWorld world;
        world.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"),
                                      QStringLiteral("ann.lee@example.org"), QStringLiteral("u1"));
        AppController &controller = world.restored();
        // The lambda below captures the scope by reference, so the scope has to outlive the
        // connection. It comes from the world, which lasts until the end of the test.
        AppScope &scope = world.scope();
        auto *banner = world.show(new GuestBanner(world.auth.auth));
        banner->setMinimumHeight(0);
        // Wired as the shell wires it.
        QObject::connect(banner, &GuestBanner::signInRequested, banner,
                         [banner, &scope] { openLoginRoute(banner, scope); });

        // Closing the page without signing in leaves everything as it was.
        child<QPushButton>(banner, "guestBannerSignIn")->click();
        // A QPointer turns null when its object is deleted. The later waits on !route therefore
        // prove that the page was destroyed and not merely hidden.
        QPointer<BottomSheet> route = world.window->findChild<BottomSheet *>(QStringLiteral("loginRoute"));
        QVERIFY(route && route->isVisible());
        QVERIFY(route->options().fullHeight);
        QVERIFY(!route->findChild<QPushButton *>(QStringLiteral("loginGuest")));
        child<QAbstractButton>(route, "loginRouteClose")->click();
        QTRY_VERIFY(!route);
        QVERIFY(banner->isVisible());

        // A sign-in closes the page and the banner goes.
        child<QPushButton>(banner, "guestBannerSignIn")->click();
        // The first page is gone by now, so the lookup finds the newly opened one and the pointer
        // is set again.
        route = world.window->findChild<BottomSheet *>(QStringLiteral("loginRoute"));
        child<QLineEdit>(route, "loginIdentifier")->setText(QStringLiteral("ann"));
        child<QLineEdit>(route, "loginPassword")->setText(QStringLiteral("secret"));
        child<QPushButton>(route, "loginSignIn")->click();
        QTRY_VERIFY(!route);
        QVERIFY(!banner->isVisible());
        // The name matches the part of the account's mail address before the @, not the identifier
        // "ann" that was typed in.
        QCOMPARE(controller.username(), QStringLiteral("ann.lee"));
    }
};

QTEST_MAIN(TstGuestBanner)
#include "tst_guest_banner.moc"
