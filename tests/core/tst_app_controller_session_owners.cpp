// Every end touches only its own session: a request refused after a sign-out is never sent again
// under the sign-in that follows, whichever account; a sign-in made while the sign-out's keyring
// work still waits is kept whole; one copy of the program ending its session leaves another
// copy's session in the shared keyring; and a sign-out the server could not be told of is told
// when it can be, once, with the ended session's token. Through the real sign-in services over
// the keychain stand-in and the stand-in backend.
#include "sessions_world.h"
#include "base/api_config.h"
#include "base/jwt.h"
#include "services/keyring_slots.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

namespace slot = keyring_slots;

const QString kLogout = QStringLiteral("/auth/logout");
const QString kSignOutPending = QStringLiteral("signOutPending");

// The requests to the path, with the bearer each carried.
QStringList bearersTo(const StandInBackend &backend, const QByteArray &method, const QString &path)
{
    QStringList bearers;
    for (const RecordedRequest &request : backend.requests())
        if (request.method == method && request.path.startsWith(path))
            bearers.append(QString::fromLatin1(request.header("authorization")));
    return bearers;
}

// The server session each bearer names (its "sid").
QStringList sessionsOf(const QStringList &bearers)
{
    QStringList sessions;
    for (const QString &bearer : bearers)
        sessions.append(sessionOf(bearer));
    return sessions;
}

} // namespace

class TstAppControllerSessionOwners : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A deletion is on its way when Ann signs out; she (or Bo) signs in again before the server's
    // answer, a 401 for the ended session, comes. It is not sent again: its caller hears at the
    // sign-out that the session ended, and the server saw the request once, with Ann's token.
    void aRefusalIsNeverSentAgainUnderALaterSession_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("the same account") << kAnn;
        QTest::newRow("another account") << kBo;
    }
    void aRefusalIsNeverSentAgainUnderALaterSession()
    {
        QFETCH(QString, next);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QString ended = QStringLiteral("Bearer ") + *run->auth.accessToken();
        const QString path = QStringLiteral("/api/reports/match/");
        computer.backend().setReply("DELETE", path + QLatin1Char('*'),
                                    ScriptedReply::json(401, QByteArray("{\"detail\":\"session ended\"}")));
        computer.backend().holdAnswers([](const RecordedRequest &request) { return request.method == "DELETE"; });

        std::optional<int> status;
        bool done = false;
        deleteInto(&run->sync, run->auth.sessionWork(), QStringLiteral("r1"), &status, &done);
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run->signOut();
        QTRY_VERIFY(done);
        QCOMPARE(status, std::nullopt);
        QCOMPARE(run->signIn(next).type, AuthResultType::success);
        computer.backend().releaseAnswers();
        run->syncNow();

        QCOMPARE(bearersTo(computer.backend(), "DELETE", path), QStringList{ended});
        QVERIFY(run->auth.refreshToken()); // the new session is untouched by the refusal
        QCOMPARE(run->auth.userId(), std::optional<QString>(idOf(next)));
    }

    // The keyring does not answer Ann's sign-out (its removals, and its reads or not, wait, as a
    // frozen or prompting keyring's do); Ann or Bo signs in at once. When the keyring answers at last, the
    // new session is whole in memory, in the keyring and in the preferences, and the next start
    // is signed in with it.
    void aSignInRightAfterASignOutIsKept_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("reads");
        QTest::newRow("another account") << kBo << "held";
        QTest::newRow("the same account") << kAnn << "held";
        // The removals' reads are answered: each removal decides, then waits with the new
        // sign-in's writes behind it.
        QTest::newRow("another account, reads answered") << kBo << "answered";
        QTest::newRow("the same account, reads answered") << kAnn << "answered";
        // The e-mail's read waits across the sign-in: it answers what the same account's new
        // session holds there too (its e-mail and id unchanged), and that stays.
        QTest::newRow("the same account, the e-mail's read held") << kAnn << "email";
    }
    void aSignInRightAfterASignOutIsKept()
    {
        QFETCH(QString, next);
        QFETCH(QString, reads);
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs);
        QString session;
        {
            Run run(computer, prefs);
            run.start();
            if (reads == QLatin1String("held"))
                run.jobs->reads = Answer::held;
            if (reads == QLatin1String("email")) {
                FakeKeychainJobs *jobs = run.jobs;
                auto armed = std::make_shared<bool>(true);
                jobs->onStart = [jobs, armed](FakeKeychainJobs::Kind kind, const QString &key) {
                    if (*armed && kind == FakeKeychainJobs::Kind::read && key == slot::email) {
                        jobs->reads = Answer::held;
                        *armed = false;
                    }
                };
            } else {
                run.jobs->removals = Answer::held;
            }
            run.signOut();
            QVERIFY(!run.auth.holdsAccount());
            QVERIFY(!prefs.contains(QStringLiteral("accountId")));
            QVERIFY(run.jobs->heldJobs() > 0); // the sign-out's keyring work still waits

            QCOMPARE(run.signIn(next).type, AuthResultType::success);
            run.controller.completeOnboarding(run.controller.sessionWork());
            QTRY_COMPARE(run.oac.oacUserId(), std::optional<QString>(idOf(next)));
            run.jobs->release();
            QTRY_COMPARE(run.jobs->heldJobs(), 0);
            run.settle();

            QVERIFY(run.auth.refreshToken() && run.auth.accessToken());
            session = *run.auth.refreshToken();
            QCOMPARE(run.auth.userId(), std::optional<QString>(idOf(next)));
            QVERIFY(run.oac.oacToken() && run.keys.isRegistered());
            QCOMPARE(prefs.getString(QStringLiteral("accountId")), std::optional<QString>(idOf(next)));
            QVERIFY(run.controller.onboardingComplete());
            for (const QString &key : {slot::access, slot::refresh, slot::email, slot::userId, slot::credential,
                                       slot::serverKey, slot::deviceId, slot::privateKey, slot::publicKey})
                QVERIFY2(computer.keyring->contains(key), qPrintable(key));
            QCOMPARE(computer.keyring->value(slot::refresh), session);
            QCOMPARE(computer.keyring->value(slot::credential), *run.oac.oacToken());
        }
        Run after(computer, prefs);
        after.start();
        QCOMPARE(after.auth.refreshToken(), std::optional<QString>(session));
        QVERIFY(!after.auth.sessionEnded() && after.auth.offlineAuthorized());
        QVERIFY(after.controller.onboardingComplete());
    }

    // Two copies share one keyring: copy two signed in as Ann, then copy one as Bo (the keyring's
    // slots are Bo's now). Copy two's end, by a sign-out or by finishing a cut-short one at a
    // start that could not read the keyring, leaves every slot of Bo's; copy one's next start is
    // signed in as Bo.
    void oneCopysEndLeavesAnothersSession_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("a sign-out") << false;
        QTest::newRow("a cut-short sign-out finished at a start that could not read") << true;
    }
    void oneCopysEndLeavesAnothersSession()
    {
        QFETCH(bool, cutShort);
        Computer computer;
        MemoryPreferencesStore one;
        MemoryPreferencesStore two;
        std::unique_ptr<Run> copyTwo = signedIn(computer, two, kAnn);
        QVERIFY(copyTwo);
        if (cutShort) // the program ended as Ann's sign-out began
            two.setStringList(kSignOutPending, copyTwo->auth.sessionRecord().marks());
        std::unique_ptr<Run> copyOne = signedIn(computer, one, kBo);
        QVERIFY(copyOne);
        const FakeKeychainJobs::Keyring bos = *computer.keyring;
        QCOMPARE(bos.value(slot::refresh), *copyOne->auth.refreshToken());
        QCOMPARE(bos.size(), 9);

        if (cutShort) {
            copyTwo.reset();
            copyTwo = std::make_unique<Run>(computer, two);
            copyTwo->jobs->reads = Answer::timeOut;
            copyTwo->start();
            QVERIFY(!two.contains(kSignOutPending));
        } else {
            copyTwo->signOut();
        }
        QVERIFY(!copyTwo->auth.holdsAccount());
        copyTwo->settle();
        // Ann's refresh token waits in a slot of its own until the server has heard her logout.
        QTRY_COMPARE(*computer.keyring, bos);

        copyOne.reset();
        Run again(computer, one);
        again.start();
        QCOMPARE(again.auth.refreshToken(), std::optional<QString>(bos.value(slot::refresh)));
        QVERIFY(!again.auth.sessionEnded());
        QCOMPARE(*computer.keyring, bos);
    }

    // A sign-out the server did not hear of is told when it can be: while the program runs, once
    // the server can be reached; at a later start that finds the ended session's token still in
    // the keyring, once, and then the token goes. Nothing else carries that token.
    void aSignOutTheServerDidNotHearIsToldOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("server away, then back") << "server away";
        QTest::newRow("removals refused, then a start") << "removals refused";
        QTest::newRow("removals refused, a later sign-in's access token beside it") << "later access";
        QTest::newRow("cut short at a start that could not read, then one that can") << "cut short";
    }
    void aSignOutTheServerDidNotHearIsToldOnce()
    {
        QFETCH(QString, how);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QStringList ended = sessionsOf({QStringLiteral("Bearer ") + *run->auth.accessToken()});
        QVERIFY(!ended.first().isEmpty());
        const QString endedSession = *run->auth.refreshToken();
        computer.clearRequests();

        if (how == QLatin1String("server away")) {
            ApiConfig::setBase(QUrl(QStringLiteral("http://127.0.0.1:1"))); // nothing listens there
            run->signOut();
            runTask(run->auth.tellUntoldEnds());
            QVERIFY(run->auth.hasUntoldEnds());
            ApiConfig::setBase(computer.backend().baseUrl());
            run->controller.setOnline(false);
            run->controller.setOnline(true);
            QTRY_VERIFY(!run->auth.hasUntoldEnds());
        } else {
            if (how != QLatin1String("cut short")) {
                run->jobs->removals = Answer::refuse;
                run->signOut();
                run.reset();
            } else {
                prefs.setStringList(kSignOutPending, run->auth.sessionRecord().marks());
                run.reset();
                Run unread(computer, prefs);
                unread.jobs->reads = Answer::timeOut;
                unread.start();
                QVERIFY(!unread.auth.holdsAccount());
            }
            QCOMPARE(computer.keyring->value(slot::refresh), endedSession);
            QString later;
            if (how == QLatin1String("later access")) { // Bo's, written while the rest waited
                later = computer.server.standIn.issueTokens(idOf(kBo)).first;
                computer.keyring->insert(slot::access, later);
            }
            QVERIFY(computer.backend().requestsTo("POST", kLogout).isEmpty());
            Run next(computer, prefs);
            next.start();
            QVERIFY(!next.auth.holdsAccount());
            QTRY_VERIFY(!computer.keyring->contains(slot::refresh));
            // Removed with the ended session's slots, but never sent: it is not that session's.
            QVERIFY(!computer.keyring->contains(slot::access));
            if (!later.isEmpty())
                QVERIFY(!bearersTo(computer.backend(), "POST", kLogout).contains(QStringLiteral("Bearer ") + later));
            QVERIFY(!computer.keyring->contains(slot::credential));
        }
        QCOMPARE(sessionsOf(bearersTo(computer.backend(), "POST", kLogout)), ended);
        QVERIFY2(authorisedBesideLogouts(computer.backend()).isEmpty(),
                 qPrintable(authorised(computer.backend()).join(", ")));
        // A token found at start is renewed for its logout: only the refresh token is surely its.
        QCOMPARE(computer.backend().countOf("POST", QStringLiteral("/auth/refresh")),
                 how == QLatin1String("server away") ? 0 : 1);

        // Told once: a later start sends nothing more.
        run.reset();
        computer.clearRequests();
        Run later(computer, prefs);
        later.start();
        QVERIFY(computer.backend().requestsTo("POST", kLogout).isEmpty());
    }

    // The device's keys are generated for a registration, and the session ends while the keyring
    // takes them: none of them is left, in memory or in the keyring.
    void keysGeneratedForAnEndedSessionGoWithIt()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        Run run(computer, prefs);
        run.start();
        bool ended = false;
        run.jobs->onStart = [&](FakeKeychainJobs::Kind kind, const QString &key) {
            if (kind != FakeKeychainJobs::Kind::write || key != slot::privateKey || ended)
                return;
            ended = true;
            run.signOut();
        };
        QCOMPARE(runTask(run.auth.login(kAnn, kPassword)).type, AuthResultType::success);
        QTRY_VERIFY(ended);
        run.settle();
        QVERIFY(!run.auth.holdsAccount());
        QVERIFY(!run.keys.hasPrivateKey() && !run.keys.publicKey());
        for (const QString &key : {slot::privateKey, slot::publicKey, slot::deviceId, slot::credential})
            QVERIFY2(!computer.keyring->contains(key), qPrintable(key));
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessionOwners)
#include "tst_app_controller_session_owners.moc"
