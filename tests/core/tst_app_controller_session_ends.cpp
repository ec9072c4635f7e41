// A session ended on this device stays ended whatever the shared keyring does with it; an offline
// credential counts only for the account and session it was issued to; leaving a lost session
// leaves what another copy of the program stored; the start renews an expired session before its
// requests, and a session the server ends without a credential takes the chat with it, as a
// sign-out takes a message still waiting to be sent. Through the real sign-in services over the
// keychain stand-in and the stand-in backend.
#include "sessions_world.h"
#include "logic/session_fingerprint.h"
#include "stand_in_chat.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kRefreshKey = QStringLiteral("auth_refresh_token");
const QString kCredentialKey = QStringLiteral("oac_token");
const QString kRegister = QStringLiteral("/auth/devices/register");

// Signs in and waits for the device's credential of that account.
void signInWithCredential(Run &run, const QString &who)
{
    QCOMPARE(run.signIn(who).type, AuthResultType::success);
    QTRY_COMPARE(run.oac.oacUserId(), std::optional<QString>(idOf(who)));
    run.settle();
}

// A start of the copy on `prefs` in which Ann signs in again while the keyring refuses to store
// anything: her data is on the device again, the keyring still holds what it held.
void signInAgainUnsaved(Computer &computer, PreferencesStore &prefs)
{
    Run run(computer, prefs);
    run.start();
    run.jobs->writes = Answer::refuse;
    QCOMPARE(run.signIn(kAnn).type, AuthResultType::success);
    run.controller.completeOnboarding(run.controller.sessionWork());
}

QCoro::Task<void> sendInto(ChatService *chat, QString conversationId, QString text, bool *done)
{
    const QList<ChatEmbed> noEmbeds;
    co_await chat->sendMessage(chat->sessionNow(), conversationId, noEmbeds, text);
    *done = true;
}

} // namespace

class TstAppControllerSessionEnds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann's session (tokens and credential) stays in the keyring after its sign-out; Ann signs in
    // here again while the keyring stores nothing, so her data is on the device beside it. No
    // later start takes the ended session or credential back, and a sign-in registers the device
    // anew instead of keeping the ended credential.
    void endedSessionIsNotTakenBack_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("removal refused in the run that signed in") << "same run";
        QTest::newRow("keyring locked at the sign-out, credential alone kept") << "credential alone";
        QTest::newRow("33 sign-outs with removals refused after it") << "many";
        QTest::newRow("the guest choice, keyring locked") << "guest";
    }
    void endedSessionIsNotTakenBack()
    {
        QFETCH(QString, end);
        Computer computer;
        MemoryPreferencesStore prefs;
        QString endedCredential;
        runSignedInAsAnn(computer, prefs, [&](Run &run) {
            endedCredential = *run.oac.oacToken();
            if (end != QLatin1String("same run"))
                return;
            run.jobs->removals = Answer::refuse;
            run.signOut();
        });
        const QString endedSession = computer.keyring->value(kRefreshKey);
        if (end == QLatin1String("credential alone")) {
            Run run(computer, prefs);
            run.start();
            run.jobs->removals = Answer::locked;
            run.signOut();
            for (const QString &key : {QStringLiteral("auth_access_token"), kRefreshKey,
                                       QStringLiteral("auth_user_id"), QStringLiteral("auth_email")})
                computer.keyring->remove(key);
        } else if (end == QLatin1String("guest")) {
            Run run(computer, prefs);
            run.start();
            run.jobs->removals = Answer::locked;
            runTask(run.controller.startGuestSession());
            QVERIFY(!run.auth.holdsAccount());
        } else if (end == QLatin1String("many")) {
            for (int i = 0; i < 34; ++i) {
                Run run(computer, prefs);
                run.jobs->writes = Answer::refuse;
                run.jobs->removals = Answer::refuse;
                run.start();
                if (i > 0) {
                    QCOMPARE(run.signIn(kAnn).type, AuthResultType::success);
                    run.controller.completeOnboarding(run.controller.sessionWork());
                }
                run.signOut();
            }
        }
        QCOMPARE(computer.keyring->value(kCredentialKey), endedCredential);
        if (end != QLatin1String("credential alone"))
            QCOMPARE(computer.keyring->value(kRefreshKey), endedSession);
        signInAgainUnsaved(computer, prefs);

        computer.clearRequests();
        Run after(computer, prefs);
        after.start();
        QVERIFY(!after.auth.refreshToken() && !after.auth.offlineAuthorized());
        QVERIFY(after.auth.signedOutByServer()); // Ann named, her data kept
        QCOMPARE(after.controller.userId(), QStringLiteral("u1"));
        QVERIFY2(authorisedBesideLogouts(computer.backend()).isEmpty(),
                 qPrintable(authorised(computer.backend()).join(", ")));

        signInWithCredential(after, kAnn);
        QCOMPARE(computer.backend().countOf("POST", kRegister), 1);
        QVERIFY(*after.oac.oacToken() != endedCredential);
    }

    // Ann signs out, and the program ends before the keyring has removed her identity and her
    // device credential (only her tokens are gone). The next start finds them: the device holds
    // no account's data, so it names nobody, and nothing of hers is written as the device's.
    void anEndedIdentityLeftInTheKeyringNamesNobody()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        FakeKeychainJobs::Keyring signedIn;
        runSignedInAsAnn(computer, prefs, [&](Run &run) {
            signedIn = *computer.keyring;
            run.signOut();
            QTRY_VERIFY(!computer.keyring->contains(QStringLiteral("auth_user_id")));
        });
        for (auto it = signedIn.cbegin(); it != signedIn.cend(); ++it)
            if (!it.key().startsWith(QLatin1String("auth_")) || it.key() == QLatin1String("auth_user_id")
                || it.key() == QLatin1String("auth_email"))
                computer.keyring->insert(it.key(), it.value());

        Run run(computer, prefs);
        run.start();
        QVERIFY(!run.auth.holdsAccount());
        QVERIFY(!prefs.contains(QStringLiteral("accountId")));
        QVERIFY(run.controller.userId() != QStringLiteral("u1"));
    }

    // Every end records that the session ended before the server or the keyring is asked
    // anything: when the server hears of the sign-out and at the first removal, the device's
    // record holds nothing of Ann's session. An account
    // switch's record holds the new session only.
    void endIsRecordedBeforeAnyRemoval_data()
    {
        QTest::addColumn<QString>("end");
        for (const char *end : {"sign-out", "guest choice", "account switch", "reset"})
            QTest::newRow(end) << QString::fromLatin1(end);
    }
    void endIsRecordedBeforeAnyRemoval()
    {
        QFETCH(QString, end);
        Computer computer;
        MemoryPreferencesStore prefs;
        QStringList ended;
        runSignedInAsAnn(computer, prefs, [&ended](Run &run) {
            ended = {sessionFingerprint(*run.auth.refreshToken()), sessionFingerprint(*run.oac.oacToken())};
        });
        // The marks the record holds, the credential's (kept apart) with the tokens'.
        const auto record = [&prefs] { return liveRecord(prefs); };
        QVERIFY(record().contains(ended.first()) && record().contains(ended.last()));

        Run run(computer, prefs);
        run.start();
        std::optional<QStringList> atFirstRemoval;
        std::optional<QStringList> atLogout; // what the record holds when the server hears of the end
        computer.backend().setHandler("POST", QStringLiteral("/auth/logout"), [&](const RecordedRequest &) {
            atLogout = record();
            return ScriptedReply::json(200, QByteArray("{}"));
        });
        run.jobs->onStart = [&](FakeKeychainJobs::Kind kind, const QString &) {
            if (kind == FakeKeychainJobs::Kind::remove && !atFirstRemoval)
                atFirstRemoval = record();
        };
        run.jobs->removals = Answer::locked;
        if (end == QLatin1String("sign-out")) {
            run.signOut();
        } else if (end == QLatin1String("guest choice")) {
            runTask(run.controller.startGuestSession());
        } else if (end == QLatin1String("reset")) {
            runTask(run.controller.factoryReset());
        } else {
            QCOMPARE(run.signIn(kBo).type, AuthResultType::success);
            QVERIFY(run.auth.awaitsAccountSwitch());
            runTask(run.controller.factoryReset());
            runTask(run.auth.completeAccountSwitch());
            QCOMPARE(record(), QStringList{sessionFingerprint(*run.auth.refreshToken())});
        }
        QVERIFY(atFirstRemoval);
        // The server hears of the end after the device's own end, in the background.
        if (end != QLatin1String("guest choice"))
            QTRY_VERIFY(atLogout);
        QVERIFY(atLogout.has_value() == (end != QLatin1String("guest choice")));
        for (const QString &mark : ended)
            QVERIFY(!atFirstRemoval->contains(mark) && !atLogout.value_or(QStringList()).contains(mark));
        for (const QString &mark : ended)
            QVERIFY(!record().contains(mark));
    }

    // A keyring that refuses removals still takes values: the session signed in after a sign-out
    // whose removals it refused is stored, and the next start is signed in with it.
    void keyringRefusingRemovalsStoresTheNextSession()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs, [](Run &run) {
            run.jobs->removals = Answer::refuse;
            run.signOut();
            QCOMPARE(run.signIn(kAnn).type, AuthResultType::success);
            run.controller.completeOnboarding(run.controller.sessionWork());
            QTRY_VERIFY(!run.secure.hasUnsaved());
        });
        Run after(computer, prefs);
        after.start();
        QVERIFY(after.auth.refreshToken());
        QVERIFY(!after.auth.sessionEnded());
        QVERIFY(!after.controller.syncError());
    }

    // A sign-in after a sign-out whose removals the keyring refused, and a second account's
    // sign-in on a copy whose shared keyring holds another account's credential: each registers
    // the device for the account signing in, and that credential keeps the member on the device
    // when the server ends the session; signing in again there brings a new credential, which
    // keeps the member on the device the same way, then and after a restart.
    void credentialBelongsToItsAccount_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("anotherCopy");
        QTest::newRow("the same account after a refused sign-out") << kAnn << false;
        QTest::newRow("a second account beside another copy's credential") << kBo << true;
    }
    void credentialBelongsToItsAccount()
    {
        QFETCH(QString, who);
        QFETCH(bool, anotherCopy);
        Computer computer;
        MemoryPreferencesStore otherCopy;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, anotherCopy ? otherCopy : prefs, [&](Run &run) {
            if (anotherCopy)
                return;
            run.jobs->removals = Answer::refuse;
            run.signOut();
        });
        const QString earlier = computer.keyring->value(kCredentialKey);
        QVERIFY(!earlier.isEmpty());
        QString latest;
        computer.clearRequests();
        {
            Run run(computer, prefs);
            run.start();
            signInWithCredential(run, who);
            run.controller.completeOnboarding(run.controller.sessionWork());
            QCOMPARE(computer.backend().countOf("POST", kRegister), 1);
            QVERIFY(*run.oac.oacToken() != earlier);

            for (int round = 1; round <= 2; ++round) {
                computer.server.standIn.endAllSessions();
                run.syncNow();
                QVERIFY(run.auth.sessionEnded() && run.auth.offlineAuthorized());
                QCOMPARE(run.controller.syncError(), std::optional<QString>(SyncRun::sessionEndedText()));
                if (round == 2)
                    break;
                // Signed in again: a new credential for the new session.
                const QString ended = *run.oac.oacToken();
                QCOMPARE(run.signIn(who).type, AuthResultType::success);
                QTRY_VERIFY(run.oac.oacToken() && *run.oac.oacToken() != ended);
                run.settle();
                QCOMPARE(computer.backend().countOf("POST", kRegister), 2);
            }
            latest = *run.oac.oacToken();
        }
        Run restarted(computer, prefs);
        restarted.start();
        QVERIFY(restarted.auth.offlineAuthorized());
        QCOMPARE(restarted.oac.oacToken(), std::optional<QString>(latest));
        QCOMPARE(restarted.auth.userId(), std::optional<QString>(idOf(who)));
        QVERIFY(!restarted.auth.signedOutByServer());
    }

    // Ann's copy lost its stored session to Bo's copy, which signed in since on the shared
    // keyring. Signing out there, or going on as a guest, removes nothing of Bo's: his copy starts
    // signed in.
    void leavingALostSessionLeavesTheOtherCopys_data()
    {
        QTest::addColumn<bool>("guest");
        QTest::newRow("Sign Out") << false;
        QTest::newRow("Continue as Guest") << true;
    }
    void leavingALostSessionLeavesTheOtherCopys()
    {
        QFETCH(bool, guest);
        Computer computer;
        MemoryPreferencesStore annCopy;
        MemoryPreferencesStore boCopy;
        runSignedInAsAnn(computer, annCopy);
        {
            Run bo(computer, boCopy);
            bo.start();
            signInWithCredential(bo, kBo);
            bo.controller.completeOnboarding(bo.controller.sessionWork());
        }
        const FakeKeychainJobs::Keyring before = *computer.keyring;
        {
            Run ann(computer, annCopy);
            ann.start();
            QVERIFY(ann.auth.signedOutByServer());
            if (guest) {
                runTask(ann.controller.startGuestSession());
            } else {
                ann.signOut();
            }
            QVERIFY(!ann.auth.holdsAccount());
        }
        QCOMPARE(*computer.keyring, before);

        computer.clearRequests();
        Run bo(computer, boCopy);
        bo.start();
        QVERIFY(bo.auth.refreshToken());
        QCOMPARE(bo.auth.userId(), std::optional<QString>(QStringLiteral("u2")));
        QVERIFY(!authorised(computer.backend()).isEmpty());
    }

    // An access token that expired while the program was closed is renewed by the start, before
    // anything else goes to the server, whatever the start's first requests need (here a module
    // manifest asked for without a session).
    void startRenewsAnExpiredSessionFirst()
    {
        ControllerWorld world;
        world.signIn();
        world.clock->advanceMs(2 * 3600 * 1000);
        world.backend().clearRequests();
        FakeSecureStorage nothing;
        DeviceKeyService noKeys{nothing};
        OacService noCredential{nothing, noKeys};
        AuthService nobody{nothing, noCredential};
        SyncService anonymous{nobody};
        ModuleEngine engine{anonymous};
        world.controller = std::make_unique<AppController>(engine, LocalStore(world.prefs), world.sync, world.auth.auth,
                                                           world.chatService, world.notifications, world.prefs);
        runTask(world.controller->bootstrap());
        world.waitForSyncRun();
        const QList<RecordedRequest> requests = world.backend().requests();
        QVERIFY(requests.size() > 1);
        QCOMPARE(requests.first().method + ' ' + requests.first().path.toLatin1(), QByteArray("POST /auth/refresh"));
        QCOMPARE(world.backend().countOf("POST", QStringLiteral("/auth/refresh")), 1);
        world.controller.reset();
    }

    // The server ends the member's session: the chat goes with it, until the member signs in
    // again, also where the device's offline credential lets the member go on working locally.
    void aLostSessionTakesTheChatWithIt_data()
    {
        QTest::addColumn<bool>("credential");
        QTest::newRow("without an offline credential") << false;
        QTest::newRow("with an offline credential") << true;
    }
    void aLostSessionTakesTheChatWithIt()
    {
        QFETCH(bool, credential);
        Timings t = liveChatTimings();
        const Timings controller = controllerTimings();
        t.syncInterval = controller.syncInterval;
        t.startupNetworkBound = controller.startupNetworkBound;
        t.requestTimeout = controller.requestTimeout;
        ControllerWorld world;
        ScopedTimings timings(t);
        StandInChat chat(world.backend());
        world.signIn();
        if (credential)
            world.auth.seedOfflineCredential(QStringLiteral("u1"));
        AppController &c = world.bootstrapped();
        world.chatService.connectSocket(world.chatService.sessionNow());
        QVERIFY(waitUntil([&world] { return world.chatService.isConnected(); }));

        world.auth.standIn.endAllSessions();
        runTask(c.syncRun().kick());
        world.waitForSyncRun();
        QVERIFY(world.auth.auth.sessionEnded());
        QCOMPARE(world.auth.auth.signedOutByServer(), !credential);
        QVERIFY(waitUntil([&world] { return !world.chatService.isConnected(); }));
        QTest::qWait(50);
        QVERIFY(!world.chatService.isConnected() && !world.chatService.isReconnecting());
        // What the chat's page or refresh asks for now is not sent at all, not even without a token.
        world.backend().clearRequests();
        runTask(world.chatService.loadConversations(world.chatService.sessionNow()));
        runTask(world.chatService.loadUnread(world.chatService.sessionNow()));
        QCOMPARE(world.backend().requests().size(), 0);
    }

    // Ann writes a message while the socket has not confirmed her conversation yet, and her
    // session ends before the wait for it is over: she signs out, or the server ends it (and she
    // signs in again). The message is never posted: not without a token, nor under the new session.
    void aMessageWaitingAtTheEndIsNeverPosted_data()
    {
        QTest::addColumn<bool>("byServer");
        QTest::addColumn<bool>("signsInAgain");
        QTest::newRow("signed out") << false << false;
        QTest::newRow("ended by the server") << true << false;
        QTest::newRow("ended by the server, signed in again") << true << true;
    }
    void aMessageWaitingAtTheEndIsNeverPosted()
    {
        QFETCH(bool, byServer);
        QFETCH(bool, signsInAgain);
        Computer computer;
        Timings t = liveChatTimings();
        t.startupNetworkBound = controllerTimings().startupNetworkBound;
        t.chatSubscribeWait = std::chrono::milliseconds(400);
        ScopedTimings timings(t);
        StandInChat chat(computer.backend());
        computer.backend().chatSocket().script().withheld.insert(QStringLiteral("SUBSCRIBED"));
        MemoryPreferencesStore prefs;
        Run run(computer, prefs);
        run.start();
        QCOMPARE(run.signIn(kAnn).type, AuthResultType::success);
        runTask(run.chat.loadConversations(run.chat.sessionNow()));
        run.chat.connectSocket(run.chat.sessionNow());
        QVERIFY(waitUntil([&run] { return run.chat.isConnected(); }));

        bool done = false;
        sendInto(&run.chat, QStringLiteral("team-chat"), QStringLiteral("hello"), &done);
        if (byServer) {
            computer.server.standIn.endAllSessions();
            QVERIFY(!runTask(run.auth.renewFor(run.auth.sessionWork())));
            QVERIFY(run.auth.sessionEnded());
            if (signsInAgain)
                QCOMPARE(runTask(run.auth.login(kAnn, kPassword)).type, AuthResultType::success);
        } else {
            run.signOut();
        }
        QTRY_VERIFY(done);
        QCOMPARE(computer.backend().countOf("POST", QStringLiteral("/api/chat/conversations/team-chat/messages")), 0);
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessionEnds)
#include "tst_app_controller_session_ends.moc"
