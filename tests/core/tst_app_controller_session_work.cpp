// A session's requests end with it: one waiting for its session's renewal never goes under the
// next sign-in; an answer that comes after a switch to another member is never applied; what a
// sign-out finds queued never leaves, and nothing of a session leaves without its token. Through
// the real services over the keychain stand-in and the stand-in backend, whose answers the tests
// hold back as a slow network would.
#include "sessions_world.h"
#include "base/jwt.h"
#include "services/jwt_authed_client.h"
#include "services/keyring_slots.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

namespace slot = keyring_slots;

const QString kRefresh = QStringLiteral("/auth/refresh");
const QString kSync = QStringLiteral("/api/auth/sync");
const QString kJoin = QStringLiteral("/api/teams/join");

const QString kCy = QStringLiteral("cy");

QCoro::Task<void> joinInto(AppController *controller, QString code, std::optional<QString> *error, bool *done)
{
    *error = co_await controller->joinTeam(controller->sessionWork(), code);
    *done = true;
}

QCoro::Task<void> deleteAccountInto(AuthService *auth, AccountDeletion *outcome, bool *done)
{
    *outcome = co_await auth->deleteAccount(auth->sessionWork());
    *done = true;
}

// Whose server session each request to the path carried ("" for none).
QStringList sessionsTo(const StandInBackend &backend, const QByteArray &method, const QString &path)
{
    QStringList sessions;
    for (const RecordedRequest &request : backend.requests()) {
        if (request.method != method || !request.path.startsWith(path))
            continue;
        sessions.append(sessionOf(QString::fromLatin1(request.header("authorization"))));
    }
    return sessions;
}

// Requests that reached a route of the member's without any token.
QStringList tokenless(const StandInBackend &backend)
{
    QStringList lines;
    for (const RecordedRequest &request : backend.requests())
        if (request.path.startsWith(QLatin1String("/api/")) && !request.hasHeader("authorization")
            && request.path != QLatin1String("/api/compatibility")
            && request.path != QLatin1String("/api/modules/manifest"))
            lines.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    return lines;
}

} // namespace

class TstAppControllerSessionWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann's access token has expired, so a deletion waits for the renewal, which the network
    // holds; Ann signs out and she (or Bo) signs in before the renewal's answer comes. The
    // deletion never leaves, with the new session's token or any: its caller hears nothing came.
    void aRequestWaitingForItsRenewalNeverGoesUnderTheNextSession_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("the same account") << kAnn;
        QTest::newRow("another account") << kBo;
    }
    void aRequestWaitingForItsRenewalNeverGoesUnderTheNextSession()
    {
        QFETCH(QString, next);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        expireAndHoldRenewals(computer);

        std::optional<int> status;
        bool done = false;
        deleteInto(&run->sync, run->auth.sessionWork(), QStringLiteral("r1"), &status, &done);
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run->signOut();
        QCOMPARE(run->signIn(next).type, AuthResultType::success);
        computer.backend().releaseAnswers();
        QTRY_VERIFY(done);

        QCOMPARE(status, std::nullopt);
        QVERIFY2(computer.backend().requestsTo("DELETE", QStringLiteral("/api/reports/match/r1")).isEmpty(),
                 qPrintable(sessionsTo(computer.backend(), "DELETE", QStringLiteral("/api/")).join(", ")));
        // The new session goes on with its own tokens.
        QCOMPARE(run->auth.userId(), std::optional<QString>(idOf(next)));
        QVERIFY(run->auth.refreshToken());
        run->syncNow();
        QVERIFY(!run->controller.syncError());
    }

    // Ann's renewal is held by the network when she signs out and she (or Bo) signs in; the new
    // session's access token expires too, and a deletion of it needs a renewal while Ann's is
    // still on its way. It is never handed what Ann's renewal brings: it renews on its own, once
    // Ann's is over, and goes with its own session's token.
    void aRenewalIsNeverSharedWithTheNextSession_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("the same account") << kAnn;
        QTest::newRow("another account") << kBo;
    }
    void aRenewalIsNeverSharedWithTheNextSession()
    {
        QFETCH(QString, next);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QByteArray annsRefresh = run->auth.refreshToken()->toUtf8();
        computer.clock->advanceMs(2 * 3600 * 1000); // past the access token's hour
        computer.clearRequests();
        computer.backend().holdAnswers(
            [annsRefresh](const RecordedRequest &request) { return request.body.contains(annsRefresh); });
        run->auth.renewFor(run->auth.sessionWork());
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run->signOut();
        QCOMPARE(run->signIn(next).type, AuthResultType::success);
        const QString nextSession = sessionOf(run->auth.accessToken().value_or(QString()));
        computer.clock->advanceMs(2 * 3600 * 1000);

        std::optional<int> status;
        bool done = false;
        deleteInto(&run->sync, run->auth.sessionWork(), QStringLiteral("r1"), &status, &done);
        QTest::qWait(50);
        QVERIFY(!done); // waits for Ann's renewal to be over
        computer.backend().releaseAnswers();
        QTRY_VERIFY(done);

        QVERIFY(status.has_value());
        QCOMPARE(sessionsTo(computer.backend(), "DELETE", QStringLiteral("/api/reports/match/r1")),
                 QStringList{nextSession});
        QVERIFY(run->auth.refreshToken() && !run->auth.sessionEnded());
        QCOMPARE(run->auth.userId(), std::optional<QString>(idOf(next)));
    }

    // A member asks for an account sync (Ann, a scout of the stand-in team) or joins a team (Bo,
    // who has none); the network holds the answer while that member signs out and another with
    // no team signs in. When it comes, nothing of it is the new member's: no team, role or
    // roster, at any moment, in memory or in the preferences.
    void anAnswerAfterASwitchIsNeverApplied_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("asker");
        QTest::addColumn<QString>("next");
        QTest::newRow("account sync") << "sync" << kAnn << kBo;
        QTest::newRow("team join") << "join" << kBo << kCy;
    }
    void anAnswerAfterASwitchIsNeverApplied()
    {
        QFETCH(QString, call);
        QFETCH(QString, asker);
        QFETCH(QString, next);
        Computer computer;
        computer.server.standIn.addAccount(kCy, kPassword, QStringLiteral("cy@example.org"), QStringLiteral("u3"));
        const QString code = computer.sync.addTeam(QStringLiteral("Other Bots"), QStringLiteral("7777"));
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, asker);
        QVERIFY(run);
        run->syncNow();
        QCOMPARE(run->controller.currentTeam().has_value(), call == QLatin1String("sync"));
        const QString path = call == QLatin1String("sync") ? kSync : kJoin;
        computer.backend().holdAnswers([path](const RecordedRequest &request) { return request.path == path; });

        std::optional<QString> joinError;
        bool joined = false;
        if (call == QLatin1String("sync"))
            run->controller.syncRun().kick();
        else
            joinInto(&run->controller, code, &joinError, &joined);
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run->signOut();
        QCOMPARE(run->signIn(next).type, AuthResultType::success);
        run->controller.completeOnboarding(run->controller.sessionWork());
        QStringList teamsSeen;
        connect(&run->controller, &AppController::changed, this, [&run, &teamsSeen] {
            if (const auto team = run->controller.currentTeam())
                teamsSeen.append(team->name);
        });
        computer.backend().releaseAnswers();
        if (call == QLatin1String("join")) {
            QTRY_VERIFY(joined);
            QVERIFY(joinError);
            QVERIFY(computer.backend().requestsTo("POST", kJoin).size() == 1);
        }
        run->settle();

        QVERIFY2(teamsSeen.isEmpty(), qPrintable(teamsSeen.join(", ")));
        QVERIFY(!run->controller.currentTeam());
        QVERIFY(!prefs.contains(QStringLiteral("currentTeam")));
        QVERIFY(run->controller.roster().isEmpty());
        QCOMPARE(run->controller.role(), AppRole::viewer);
        QCOMPARE(run->controller.userId(), run->auth.userId().value_or(QString()));
    }

    // A slice of deletions is on its way, the network holding every answer, when Ann signs out:
    // those that had not left never leave, and nothing of hers goes after the sign-out but its
    // logout.
    void requestsQueuedAtASignOutNeverLeave()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QString ended = sessionOf(run->auth.accessToken().value_or(QString()));
        computer.clearRequests();
        computer.backend().holdAnswers([](const RecordedRequest &request) { return request.method == "DELETE"; });

        constexpr int kCount = 25;
        constexpr int kOnTheirWay = 6; // a client's connections to one server
        QList<std::optional<int>> statuses(kCount);
        QList<bool> done(kCount, false);
        for (int i = 0; i < kCount; ++i)
            deleteInto(&run->sync, run->auth.sessionWork(), QStringLiteral("r%1").arg(i), &statuses[i], &done[i]);
        QTRY_COMPARE(computer.backend().heldAnswers(), kOnTheirWay);
        run->signOut();
        computer.backend().releaseAnswers();
        QTRY_VERIFY(!done.contains(false));

        const QString path = QStringLiteral("/api/reports/match/");
        QStringList sessions = sessionsTo(computer.backend(), "DELETE", path);
        QCOMPARE(sessions.size(), kOnTheirWay);
        sessions.removeDuplicates();
        QCOMPARE(sessions, QStringList{ended});
        for (const std::optional<int> &status : statuses)
            QCOMPARE(status, std::nullopt); // each caller heard the session ended
    }

    // Ann deletes her account; the network holds the answer while she signs out and Bo signs in.
    // When it comes, Bo's session is not ended by it.
    void anAccountDeletionAnsweredAfterASwitchLeavesTheNextSession()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        computer.backend().holdAnswers([](const RecordedRequest &request) { return request.path == "/auth/account"; });
        AccountDeletion outcome;
        bool done = false;
        deleteAccountInto(&run->auth, &outcome, &done);
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run->signOut();
        QCOMPARE(run->signIn(kBo).type, AuthResultType::success);
        computer.backend().releaseAnswers();
        QTRY_VERIFY(done);
        run->settle();

        QVERIFY(run->auth.refreshToken() && !run->auth.sessionEnded());
        QCOMPARE(run->auth.userId(), std::optional<QString>(idOf(kBo)));
    }

    // The keyring kept Ann's refresh token but not her access token. The start renews before
    // anything is sent; with the server away, nothing goes without a token and the sync says
    // it could not reach the server.
    void aSessionWithoutAnAccessTokenSendsNothingWithoutOne_data()
    {
        QTest::addColumn<bool>("serverAway");
        QTest::newRow("server there") << false;
        QTest::newRow("renewal cannot be had") << true;
    }
    void aSessionWithoutAnAccessTokenSendsNothingWithoutOne()
    {
        QFETCH(bool, serverAway);
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs, [](Run &run) { run.syncNow(); });
        computer.keyring->remove(slot::access);
        computer.clearRequests();
        if (serverAway)
            computer.backend().setReply("POST", kRefresh, ScriptedReply::json(503, QByteArray("{}")));

        Run run(computer, prefs);
        run.start();
        run.syncNow();
        QVERIFY(run.auth.refreshToken());
        QVERIFY2(tokenless(computer.backend()).isEmpty(), qPrintable(tokenless(computer.backend()).join(", ")));
        if (serverAway) {
            QCOMPARE(run.controller.syncError(), std::optional<QString>(SyncRun::offlineText()));
        } else {
            QVERIFY(!run.controller.syncError());
            QVERIFY(computer.backend().countOf("GET", kSync) + computer.backend().countOf("POST", kSync) > 0);
        }
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessionWork)
#include "tst_app_controller_session_work.moc"
