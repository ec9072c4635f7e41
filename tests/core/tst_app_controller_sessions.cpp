// Whose session a copy of the program uses, through the real sign-in services over a keychain
// stand-in and the stand-in backend: a sign-out ends its session for good even when the keyring
// refused a write in that run; a first start never uses a stored session behind onboarding; a
// device whose account lost its stored session shows that account signed out, its reports kept;
// a renewal while the sign-in's secrets wait for the keyring is what the next start finds; a
// sign-in whose session ended before the device saw it held still names its account; and a
// guest's report goes with one account only, even when the program ends during a sign-in.
#include "sessions_world.h"
#include "services/keyring_slots.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

QCoro::Task<void> signInInto(AuthService *auth, QString who, AuthResultType *result, bool *done)
{
    *result = (co_await auth->login(who, kPassword)).type;
    *done = true;
}

} // namespace

class TstAppControllerSessions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The keyring refused a write in this run (the member cancelled its prompt); the sign-out
    // still removes the session the keyring holds from an earlier run. Where the keyring refuses
    // or does not answer that removal too, the device remembers the session as ended: no later
    // start takes it back, not even once the same account's data is on the device again, and the
    // next start that finds it ends it on the server once and removes it.
    void signOutAfterARefusedWriteEndsTheSession_data()
    {
        QTest::addColumn<Answer>("removal");
        QTest::newRow("the removal is answered") << Answer::done;
        QTest::newRow("the removal is refused") << Answer::refuse;
        QTest::newRow("the removal gets no answer") << Answer::timeOut;
        QTest::newRow("the removal is answered, the item kept (locked)") << Answer::locked;
    }
    void signOutAfterARefusedWriteEndsTheSession()
    {
        QFETCH(Answer, removal);
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs);
        QVERIFY(computer.keyring->contains(QStringLiteral("oac_token")));
        const QString stored = computer.keyring->value(QStringLiteral("auth_refresh_token"));
        QVERIFY(!stored.isEmpty());

        {
            Run run(computer, prefs);
            run.start();
            QVERIFY(run.auth.refreshToken());
            run.jobs->writes = Answer::refuse;
            QVERIFY(runTask(run.auth.renewFor(run.auth.sessionWork()))); // its new tokens are refused by the keyring
            QVERIFY(run.secure.isRefused());
            run.jobs->removals = removal;
            run.signOut();
            QCOMPARE(computer.keyring->contains(QStringLiteral("auth_refresh_token")), removal != Answer::done);
        }

        computer.clearRequests();
        {
            Run next(computer, prefs);
            next.start();
            QVERIFY(!next.auth.holdsAccount());
            QVERIFY(!next.controller.onboardingComplete());
            QVERIFY2(authorisedBesideLogouts(computer.backend()).isEmpty(),
                     qPrintable(authorised(computer.backend()).join(", ")));
            // What the keyring kept of the ended session is removed once the server has said its
            // session is over (its renewal is refused: the sign-out told the server already).
            QTRY_VERIFY(!computer.keyring->contains(QStringLiteral("auth_refresh_token")));
            QCOMPARE(computer.backend().countOf("POST", QStringLiteral("/auth/refresh")),
                     removal == Answer::done ? 0 : 1);
            QCOMPARE(computer.backend().countOf("POST", QStringLiteral("/auth/logout")), 0);

            // The same account signs in here again, and the keyring refuses its session.
            next.jobs->writes = Answer::refuse;
            QCOMPARE(next.signIn(kAnn).type, AuthResultType::success);
            next.controller.completeOnboarding(next.controller.sessionWork());
        }
        computer.clearRequests();
        Run after(computer, prefs);
        after.start();
        // Its data is here, but the session in the keyring is the one signed out: not taken back.
        QVERIFY(!after.auth.refreshToken() && !after.auth.offlineAuthorized());
        QVERIFY(after.auth.signedOutByServer());
        QVERIFY2(authorised(computer.backend()).isEmpty(), qPrintable(authorised(computer.backend()).join(", ")));
        QCOMPARE(computer.backend().countOf("POST", QStringLiteral("/auth/refresh")), 0);
    }

    // Another copy of the program stored its session in the shared keyring. A first start of this
    // copy sends nothing under it (no account sync, no pulls, no renewal) and leaves it to its
    // owner; signing in as that account here counts at once, and signing in as another asks
    // nothing, since no data is on the device, and ends nothing of the other copy's.
    void firstStartBesideAStoredSession_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("the same account") << kAnn;
        QTest::newRow("another account") << kBo;
    }
    void firstStartBesideAStoredSession()
    {
        QFETCH(QString, who);
        Computer computer;
        MemoryPreferencesStore otherCopy;
        runSignedInAsAnn(computer, otherCopy);
        const QString otherSession = computer.keyring->value(QStringLiteral("auth_refresh_token"));
        computer.clearRequests();

        MemoryPreferencesStore prefs;
        Run run(computer, prefs);
        run.start();
        run.syncNow();
        QVERIFY(!run.auth.holdsAccount());
        QVERIFY(!run.controller.onboardingComplete());
        QVERIFY2(authorised(computer.backend()).isEmpty(), qPrintable(authorised(computer.backend()).join(", ")));
        QCOMPARE(computer.keyring->value(QStringLiteral("auth_refresh_token")), otherSession);

        QCOMPARE(run.signIn(who).type, AuthResultType::success);
        QVERIFY(!run.auth.awaitsAccountSwitch());
        QCOMPARE(run.controller.userId(), who == kAnn ? QStringLiteral("u1") : QStringLiteral("u2"));
        run.syncNow();
        QVERIFY(!run.controller.syncError());
        QVERIFY(computer.backend().countOf("GET", QStringLiteral("/api/auth/sync"))
                    + computer.backend().countOf("POST", QStringLiteral("/api/auth/sync"))
                > 0);
        QVERIFY(computer.server.standIn.isLiveRefreshToken(otherSession));
        QCOMPARE(computer.backend().countOf("POST", QStringLiteral("/auth/logout")), 0);
    }

    // Ann's data and a report waiting for the server are on the device; at the next start her
    // stored session is gone (the keyring was reset or did not answer, or another copy's
    // session replaced it). The device shows Ann signed out: named, her team, role and reports
    // kept, the waiting report counted, every sync the session-ended error with nothing sent. A
    // sign-in as another account asks first; signing in as Ann sends the report once.
    void lostSessionShowsTheAccountSignedOut_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::newRow("keyring reset") << "reset";
        QTest::newRow("keyring does not answer at start") << "silent";
        QTest::newRow("another copy's session in its place") << "replaced";
    }
    void lostSessionShowsTheAccountSignedOut()
    {
        QFETCH(QString, loss);
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs, [&computer](Run &earlier) {
            earlier.syncNow();
            QVERIFY(earlier.controller.currentTeam());
            computer.backend().setReply("POST", kMatch, ScriptedReply::json(503, QByteArray("{}")));
            runTask(earlier.controller.addScoutingReport(earlier.controller.sessionWork(),
                                                         matchReport(QStringLiteral("r1"))));
            QTRY_VERIFY(!earlier.controller.isFlushingOutbox());
            QCOMPARE(earlier.controller.unsentReports().waiting, 1);
        });
        if (loss == QLatin1String("reset")) {
            computer.keyring->clear();
        } else if (loss == QLatin1String("replaced")) {
            MemoryPreferencesStore otherCopy;
            Run other(computer, otherCopy);
            other.start();
            QCOMPARE(other.signIn(kBo).type, AuthResultType::success);
            // Its own device credential, in place of Ann's.
            QTRY_COMPARE(other.oac.oacUserId(), std::optional<QString>(QStringLiteral("u2")));
        }
        computer.backend().clearRoutes();
        computer.clearRequests();

        Run run(computer, prefs);
        if (loss == QLatin1String("silent"))
            run.jobs->reads = Answer::timeOut;
        run.start();
        AppController &c = run.controller;
        QVERIFY(run.auth.signedOutByServer());
        QCOMPARE(run.auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(c.userId(), QStringLiteral("u1"));
        QVERIFY(c.currentTeam());
        QCOMPARE(c.role(), AppRole::scout);
        QVERIFY(c.hasPermission(QStringLiteral("sync_data")));
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r1"});
        QCOMPARE(c.unsentReports().waiting, 1);
        QCOMPARE(c.signInName(), kAnn);
        for (int i = 0; i < 2; ++i) {
            run.syncNow();
            QCOMPARE(c.syncError(), std::optional<QString>(SyncRun::sessionEndedText()));
        }
        QVERIFY2(authorised(computer.backend()).isEmpty(), qPrintable(authorised(computer.backend()).join(", ")));

        QCOMPARE(run.signIn(kBo).type, AuthResultType::success);
        QVERIFY(run.auth.awaitsAccountSwitch());
        runTask(run.auth.cancelAccountSwitch());
        QVERIFY(run.auth.signedOutByServer());

        QCOMPARE(run.signIn(kAnn).type, AuthResultType::success);
        QVERIFY(!run.auth.awaitsAccountSwitch());
        run.syncNow();
        QVERIFY(!c.syncError());
        QCOMPARE(computer.backend().countOf("POST", kMatch), 1);
        QCOMPARE(c.unsentReports().waiting, 0);
    }

    // Ann signs in while the keyring holds every write (its unlock prompt is on screen), and the
    // session is renewed before the prompt is answered: the server has spent the sign-in's
    // refresh token. Once the keyring answers, it holds the renewed one, so a later start, past
    // the access token's hour, still renews Ann's session.
    void aRenewalDuringTheSignInsWritesIsWhatTheKeyringKeeps()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        {
            Run run(computer, prefs);
            run.start();
            run.jobs->writes = Answer::held;
            AuthResultType result = AuthResultType::networkError;
            bool done = false;
            signInInto(&run.auth, kAnn, &result, &done);
            QTRY_COMPARE(run.jobs->heldJobs(), 1);
            const std::optional<QString> signedIn = run.auth.refreshToken();
            QVERIFY(signedIn);
            run.auth.renewFor(run.auth.sessionWork());
            QTRY_VERIFY(run.auth.refreshToken() != signedIn);
            const QString renewed = run.auth.refreshToken().value_or(QString());
            run.jobs->release();
            QTRY_VERIFY(done);
            QCOMPARE(result, AuthResultType::success);
            run.controller.completeOnboarding(run.controller.sessionWork());
            run.settle();
            QTRY_COMPARE(run.jobs->heldJobs(), 0);
            QCOMPARE(computer.keyring->value(keyring_slots::refresh), renewed);
        }
        computer.clock->advanceMs(2 * 3600 * 1000);

        Run next(computer, prefs);
        next.start();
        QVERIFY(next.auth.refreshToken());
        QCOMPARE(next.auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        next.syncNow();
        QVERIFY(!next.controller.syncError());
    }

    // Ann signs in while the keyring holds every write, and the server ends the session before
    // the keyring answers: the device never saw it held. A report she saves then waits for her;
    // the next start shows Ann signed out with it, never a guest holding her change.
    void aSessionLostBeforeItWasSeenStillNamesItsAccount()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        {
            Run run(computer, prefs);
            run.start();
            run.jobs->writes = Answer::held;
            AuthResultType result = AuthResultType::networkError;
            bool done = false;
            signInInto(&run.auth, kAnn, &result, &done);
            QTRY_COMPARE(run.jobs->heldJobs(), 1);
            computer.server.standIn.endAllSessions();
            QVERIFY(!runTask(run.auth.renewFor(run.auth.sessionWork())));
            run.jobs->release();
            QTRY_VERIFY(done);
            QVERIFY(run.auth.signedOutByServer());
            runTask(run.controller.addScoutingReport(run.controller.sessionWork(), matchReport(QStringLiteral("r1"))));
            QCOMPARE(run.controller.unsentReports().waiting, 1);
        }

        Run next(computer, prefs);
        next.start();
        QVERIFY(next.auth.signedOutByServer());
        QCOMPARE(next.auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(next.controller.unsentReports().waiting, 1);
    }

    // A guest saves a report; Ann signs in while the keyring holds her secrets (its prompt is on
    // screen), the network holding report answers, and the program ends before the prompt is
    // answered. The report never went with Ann's unshown session: the next start is a guest's
    // again, and when Bo signs in it goes once, with his.
    void aGuestsReportGoesWithOneAccountAcrossACutShortSignIn()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        {
            Run run(computer, prefs);
            run.start();
            runTask(run.controller.addScoutingReport(run.controller.sessionWork(), matchReport(QStringLiteral("g1"))));
            QTRY_VERIFY(!run.controller.isFlushingOutbox());
            run.jobs->writes = Answer::held;
            computer.backend().holdAnswers([](const RecordedRequest &request) { return request.path == kMatch; });
            run.auth.login(kAnn, kPassword);
            QTRY_VERIFY(run.auth.refreshToken());
            run.controller.retryOutboxNow();
            QTRY_VERIFY(!run.controller.isFlushingOutbox());
        }
        computer.backend().releaseAnswers();

        Run next(computer, prefs);
        next.start();
        QVERIFY(!next.auth.holdsAccount());
        QCOMPARE(next.signIn(kBo).type, AuthResultType::success);
        next.controller.completeOnboarding(next.controller.sessionWork());
        next.syncNow();
        QCOMPARE(next.controller.unsentReports().waiting, 0);
        const QList<RecordedRequest> posts = computer.backend().requestsTo("POST", kMatch);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QString::fromLatin1(posts.first().header("authorization")),
                 QStringLiteral("Bearer ") + next.auth.accessToken().value_or(QString()));
    }

    // The network settles once what left has arrived and been answered; a request the stand-in
    // holds past the longest an exchange may last fails the wait, within its bound, instead of
    // hanging the test.
    void theNetworkSettlesOrTheWaitFails()
    {
        Computer computer;
        Timings t = controllerTimings();
        t.requestTimeout = std::chrono::milliseconds(60);
        ScopedTimings timings(t);
        PlainHttpClient client;
        HttpRequest request;
        request.url = computer.backend().baseUrl().resolved(QUrl(QStringLiteral("/health")));
        QVERIFY(runTask(client.send(request)).ok());
        computer.letTheNetworkSettle();

        computer.backend().holdAnswers([](const RecordedRequest &) { return true; });
        QCoro::Task<HttpResult> held = client.send(request, std::chrono::seconds(30));
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, computer.letTheNetworkSettle());
        QVERIFY2(clock.elapsed() < 5 * 60 + 1000, qPrintable(QString::number(clock.elapsed())));
        computer.backend().releaseAnswers();
        runTask(std::move(held));
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessions)
#include "tst_app_controller_sessions.moc"
