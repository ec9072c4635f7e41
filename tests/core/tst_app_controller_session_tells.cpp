// Every end tells the server, once, even across a restart; what a keyring that was locked or
// frozen kept waiting goes once it answers again, and what it kept of an ended session never
// takes a later sign-in's secrets with it. Through the real services over the keychain stand-in
// and the stand-in backend.
#include "sessions_world.h"
#include "base/api_config.h"
#include "base/jwt.h"
#include "services/keyring_slots.h"

#include <QRegularExpression>

using namespace quorvel;
using namespace quorvel::test;

namespace {

namespace slot = keyring_slots;
using Kind = KeychainJobs::Kind;

const QString kLogout = QStringLiteral("/auth/logout");
const QString kRefresh = QStringLiteral("/auth/refresh");

// The server session of each logout the server received.
QStringList loggedOut(const StandInBackend &backend)
{
    QStringList sessions;
    for (const RecordedRequest &request : backend.requestsTo("POST", kLogout))
        sessions.append(sessionOf(QString::fromLatin1(request.header("authorization"))));
    return sessions;
}

const QString kRecord = QStringLiteral("sessionRecord");

// The keyring's slots that hold an ended session's token for its logout.
QStringList logoutSlots(const FakeKeychainJobs::Keyring &keyring)
{
    QStringList found;
    for (auto it = keyring.keyBegin(); it != keyring.keyEnd(); ++it)
        if (it->startsWith(slot::untoldLogout(QString())))
            found.append(*it);
    return found;
}

// The record's entries of logouts the server heard whose slot is still to be removed.
QStringList toldIn(const PreferencesStore &prefs)
{
    return prefs.getStringList(kRecord).value_or(QStringList()).filter(QRegularExpression(QStringLiteral("^told:")));
}

const QStringList kSessionSlots{slot::access,   slot::refresh,    slot::email,     slot::userId,   slot::credential,
                                slot::serverKey, slot::deviceId, slot::privateKey, slot::publicKey};

} // namespace

class TstAppControllerSessionTells : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann signs out (or chooses to go on as a guest) while the server cannot be reached, and the
    // program ends before it can be: at once, killed before the keyring took anything, or killed
    // while the keyring held its writes (a prompt) but answered removals. The next start tells
    // the server once, with her ended session's token, when it can be reached; the start after
    // that tells nothing, and nothing of her session is left in the keyring.
    void anEndTheServerDidNotHearIsToldAfterARestart_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("kill");
        QTest::newRow("sign-out, quit") << "sign-out" << "";
        QTest::newRow("sign-out, killed before the keyring took anything") << "sign-out" << "all held";
        QTest::newRow("sign-out, killed while the keyring held its writes") << "sign-out" << "writes held";
        QTest::newRow("guest choice, quit") << "guest" << "";
    }
    void anEndTheServerDidNotHearIsToldAfterARestart()
    {
        QFETCH(QString, end);
        QFETCH(QString, kill);
        const bool killed = !kill.isEmpty();
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QString ended = sessionOf(*run->auth.accessToken());
        QVERIFY(!ended.isEmpty());

        ApiConfig::setBase(QUrl(QStringLiteral("http://127.0.0.1:1"))); // nothing listens there
        if (killed)
            run->jobs->writes = Answer::held;
        if (kill == QLatin1String("all held"))
            run->jobs->removals = Answer::held;
        if (end == QLatin1String("guest"))
            runTask(run->controller.startGuestSession());
        else
            run->signOut();
        QVERIFY(!run->auth.holdsAccount());
        if (killed) {
            // The kill leaves the keyring and the device's record as they are now. The killed
            // copy's held work is let go before it is gone only so that none of it stays
            // suspended; what it changed is then put back.
            const FakeKeychainJobs::Keyring keyringAtKill = *computer.keyring;
            const QStringList recordAtKill = prefs.getStringList(kRecord).value_or(QStringList{});
            run->jobs->release();
            QTRY_COMPARE(run->jobs->heldJobs(), 0);
            QTRY_VERIFY(!run->auth.tellingServer());
            run.reset();
            *computer.keyring = keyringAtKill;
            prefs.setStringList(kRecord, recordAtKill);
        } else {
            QTRY_VERIFY(!run->auth.tellingServer());
            run.reset();
        }
        ApiConfig::setBase(computer.backend().baseUrl());
        QVERIFY(loggedOut(computer.backend()).isEmpty());

        {
            Run next(computer, prefs);
            next.start();
            QVERIFY(!next.auth.holdsAccount());
            QTRY_COMPARE(loggedOut(computer.backend()), QStringList{ended});
            for (const QString &key : kSessionSlots)
                QTRY_VERIFY2(!computer.keyring->contains(key), qPrintable(key));
            QTRY_VERIFY(std::none_of(computer.keyring->keyBegin(), computer.keyring->keyEnd(),
                                     [](const QString &key) { return key.startsWith(QLatin1String("auth_untold")); }));
        }
        Run later(computer, prefs);
        later.start();
        QCOMPARE(loggedOut(computer.backend()), QStringList{ended});
    }

    // The logout's first try renews the expired session and is then answered 503; the second
    // goes with what that renewal returned (its refresh token is spent), and only the server's
    // answer to the logout itself counts as heard: the session is over on the server.
    void aLogoutRetriedAfterARenewalUsesTheRenewedTokens()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QString ended = sessionOf(*run->auth.accessToken());
        computer.clock->advanceMs(2 * 3600 * 1000); // the access token has expired
        computer.clearRequests();
        computer.backend().queueReply("POST", kLogout, ScriptedReply::json(503, QByteArray("{}")));
        run->signOut();
        QTRY_COMPARE(computer.backend().countOf("POST", kLogout), 1);
        QTRY_VERIFY(!run->auth.tellingServer());
        QVERIFY(run->auth.hasUntoldEnds());

        // The renewed access token has expired too by the time the server is back: the retry
        // renews again, with the refresh token the first renewal brought (the first is spent).
        computer.clock->advanceMs(2 * 3600 * 1000);
        run->controller.setOnline(false);
        run->controller.setOnline(true);
        QTRY_VERIFY(!run->auth.hasUntoldEnds());
        QCOMPARE(computer.backend().countOf("POST", kLogout), 2);
        QCOMPARE(loggedOut(computer.backend()), (QStringList{ended, ended}));
        QCOMPARE(computer.backend().countOf("POST", kRefresh), 2);
        QVERIFY(!computer.server.standIn.isLiveSession(ended));
    }

    // The logout leaves with an access token that expires on its way: the server refuses it as
    // unauthorised. That is not the session's end there: the logout renews and goes again, and the
    // session is over on the server. A clock that jumps past the hour meanwhile expires the renewed
    // token too; refused round after round, the end stays to be told.
    void aLogoutRefusedForItsAccessTokenIsSentAgainRenewed_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("logouts");
        QTest::addColumn<bool>("told");
        QTest::newRow("expired on the way") << 1 << 2 << true;
        QTest::newRow("the renewed one expired too") << 2 << 3 << true;
        QTest::newRow("refused every round") << 3 << 3 << false;
    }
    void aLogoutRefusedForItsAccessTokenIsSentAgainRenewed()
    {
        QFETCH(int, refusals);
        QFETCH(int, logouts);
        QFETCH(bool, told);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QString ended = sessionOf(*run->auth.accessToken());
        computer.clearRequests();
        for (int i = 0; i < refusals; ++i)
            computer.backend().queueReply("POST", kLogout, ScriptedReply::detail(401, QStringLiteral("Token expired")));
        run->signOut();
        QTRY_VERIFY(!run->auth.tellingServer());
        QCOMPARE(run->auth.hasUntoldEnds(), !told);
        QCOMPARE(computer.backend().countOf("POST", kLogout), logouts);
        QCOMPARE(computer.backend().countOf("POST", kRefresh), logouts - 1);
        QCOMPARE(computer.server.standIn.isLiveSession(ended), !told);
        if (told)
            return;
        // Told at the next chance, with the token the last renewal brought.
        run->controller.setOnline(false);
        run->controller.setOnline(true);
        QTRY_VERIFY(!run->auth.hasUntoldEnds());
        QVERIFY(!computer.server.standIn.isLiveSession(ended));
    }

    // The write of the logout's slot times out at the sign-out, and the keyring carries it out only
    // after the server heard the logout and the slot was found empty: the slot stays noted until
    // the keyring has answered, and is removed then (the entry goes at the latest with the next
    // start, once its slot is found gone).
    void aHeardLogoutsSlotWrittenLateIsRemovedWhenItLands()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        run->jobs->writes = Answer::timeOut;
        run->signOut();
        QTRY_VERIFY(!run->auth.hasUntoldEnds());
        QTRY_VERIFY(run->jobs->awaitsLateAnswer());
        QTest::qWait(50); // the removal of the slot has found it empty by now
        QCOMPARE(run->auth.sessionRecord().toldMarks().size(), 1);

        run->jobs->writes = Answer::done;
        run->jobs->answerAllLate();
        const auto untoldSlots = [&computer] {
            return std::count_if(computer.keyring->keyBegin(), computer.keyring->keyEnd(),
                                 [](const QString &key) { return key.startsWith(QLatin1String("auth_untold")); });
        };
        QTRY_COMPARE(untoldSlots(), 0);
        run.reset();
        Run next(computer, prefs);
        next.start();
        QTRY_VERIFY(next.auth.sessionRecord().toldMarks().isEmpty());
        QCOMPARE(untoldSlots(), 0);
    }

    // The server hears the logout while the keyring still holds the write of its slot, and then
    // refuses that write (kept in memory until the next sign-in). The write goes with the told
    // entry: the next sign-in stores no ended session's token where no start would look.
    void aToldSlotsWriteRefusedAfterTheLogoutIsNotStoredLater()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        run->jobs->writes = Answer::held;
        run->signOut();
        QTRY_VERIFY(!run->auth.hasUntoldEnds());
        QTRY_COMPARE(run->jobs->heldJobs(), 1);
        run->jobs->writes = Answer::done;
        run->jobs->releaseAs(Answer::refuse);
        QTRY_COMPARE(run->jobs->heldJobs(), 0);
        QTRY_VERIFY(run->auth.sessionRecord().toldMarks().isEmpty());

        QCOMPARE(run->signIn(kAnn).type, AuthResultType::success);
        QTRY_VERIFY(!run->secure.hasUnsaved());
        const QStringList named = run->auth.sessionRecord().toldMarks() + run->auth.sessionRecord().untoldMarks();
        for (const QString &key : logoutSlots(*computer.keyring))
            QVERIFY2(named.contains(key.mid(slot::untoldLogout(QString()).size())), qPrintable(key));
    }

    // A renewal is on its way when Ann signs out, while the logout of an earlier session of hers
    // is still being told: the renewal's answer comes first, and her second end's turn comes only
    // after. Its logout goes with what that renewal brought (the token it sent is spent), and both
    // sessions are over on the server.
    void aRenewalAnsweredBeforeItsEndsTurnServesItsLogout()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QString first = sessionOf(*run->auth.accessToken());
        computer.backend().setAnswerDelay([](const RecordedRequest &request) {
            return std::chrono::milliseconds(request.path == kLogout ? 400 : 0);
        });
        run->signOut();
        QCOMPARE(run->signIn(kAnn).type, AuthResultType::success);
        const QString second = sessionOf(*run->auth.accessToken());
        QVERIFY(run->auth.tellingServer()); // the first logout is still on its way
        computer.clock->advanceMs(2 * 3600 * 1000);
        computer.backend().holdAnswers([](const RecordedRequest &request) { return request.path == kRefresh; });
        run->auth.renewFor(run->auth.sessionWork());
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run->signOut();
        computer.backend().releaseAnswers();
        QTRY_VERIFY(!run->auth.hasUntoldEnds());
        QVERIFY(!computer.server.standIn.isLiveSession(first));
        QVERIFY(!computer.server.standIn.isLiveSession(second));
    }

    // Ten sign-outs the server is in too much trouble to hear, five in each of two runs. The
    // device keeps what it needs to tell the newest 8 (the stated bound), and the start after the
    // server is back tells each of those once and no other; no ended session's token is left in
    // the keyring.
    void theNewestEightUntoldEndsAreTold()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        computer.backend().setReply("POST", kLogout, ScriptedReply::json(503, QByteArray("{}")));
        QStringList ended;
        for (int copy = 0; copy < 2; ++copy) {
            Run run(computer, prefs);
            run.start();
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(run.signIn(kAnn).type, AuthResultType::success);
                ended.append(sessionOf(run.auth.accessToken().value_or(QString())));
                run.signOut();
                QTRY_VERIFY(!run.auth.tellingServer());
            }
        }
        computer.backend().clearReply("POST", kLogout);
        computer.clearRequests();

        Run next(computer, prefs);
        next.start();
        QTRY_VERIFY(!next.auth.hasUntoldEnds());
        QStringList told = loggedOut(computer.backend());
        told.sort();
        QStringList newest = ended.mid(2);
        newest.sort();
        QCOMPARE(told, newest);
        QVERIFY(std::none_of(computer.keyring->keyBegin(), computer.keyring->keyEnd(),
                             [](const QString &key) { return key.startsWith(QLatin1String("auth_untold")); }));
    }

    // Ann signs out and the server hears it, but the slot her logout's token waited in is not
    // removed: the keyring refuses, or the program is killed before the removal answered. The
    // device keeps it noted, and a later start whose removals are answered removes the slot and
    // only then forgets it; the server is not told again.
    void aHeardLogoutsSlotGoesAtALaterStart_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("its removal refused") << false;
        QTest::newRow("killed before its removal answered") << true;
    }
    void aHeardLogoutsSlotGoesAtALaterStart()
    {
        QFETCH(bool, killed);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const QString ended = sessionOf(*run->auth.accessToken());
        bool slotRemovalAsked = false;
        run->jobs->onStart = [&slotRemovalAsked](Kind kind, const QString &key) {
            slotRemovalAsked = slotRemovalAsked || (kind == Kind::remove && key.startsWith(slot::untoldLogout({})));
        };
        run->jobs->removals = killed ? Answer::held : Answer::refuse;
        run->signOut();
        QTRY_VERIFY(!run->auth.hasUntoldEnds());
        QCOMPARE(loggedOut(computer.backend()), QStringList{ended});
        if (killed)
            QTRY_VERIFY(slotRemovalAsked);
        QCOMPARE(logoutSlots(*computer.keyring).size(), 1);
        QCOMPARE(toldIn(prefs).size(), 1);
        if (killed) {
            // What the keyring and the record hold at the kill is what the next start finds.
            const FakeKeychainJobs::Keyring keyringAtKill = *computer.keyring;
            const QStringList recordAtKill = prefs.getStringList(kRecord).value_or(QStringList{});
            run->jobs->release();
            QTRY_COMPARE(run->jobs->heldJobs(), 0);
            run.reset();
            *computer.keyring = keyringAtKill;
            prefs.setStringList(kRecord, recordAtKill);
        } else {
            run.reset();
        }

        Run next(computer, prefs);
        next.start();
        QVERIFY(!next.auth.holdsAccount());
        QTRY_VERIFY(logoutSlots(*computer.keyring).isEmpty());
        QTRY_VERIFY(toldIn(prefs).isEmpty());
        computer.letTheNetworkSettle();
        QCOMPARE(loggedOut(computer.backend()), QStringList{ended});
    }

    // A start finds the keyring locked (its prompt dismissed) and Ann signs out; then the member
    // unlocks it. The ended session's items go within the run, with nothing more asked of her.
    void aLockedKeyringUnlockedLaterLosesTheEndedItems()
    {
        Computer computer;
        Timings quickProbes = controllerTimings();
        quickProbes.keychainRetryFirst = std::chrono::milliseconds(20);
        ScopedTimings timings(quickProbes);
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs);
        for (const QString &key : kSessionSlots)
            QVERIFY2(computer.keyring->contains(key), qPrintable(key));

        Run run(computer, prefs);
        run.jobs->reads = Answer::locked;
        run.jobs->removals = Answer::locked;
        run.start();
        QVERIFY(run.auth.signedOutByServer());
        run.signOut();
        QCOMPARE(computer.keyring->value(slot::userId), idOf(kAnn)); // locked: kept

        run.jobs->reads = run.jobs->removals = Answer::done;
        for (const QString &key : kSessionSlots)
            QTRY_VERIFY2(!computer.keyring->contains(key), qPrintable(key));
        QVERIFY(!run.auth.holdsAccount());
    }

    // A start finds the keyring frozen: Ann shows signed out. Once it thaws, her stored session is
    // hers again within the run, and it syncs.
    void aFrozenKeyringThawedGivesTheSessionBack()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        QString session;
        runSignedInAsAnn(computer, prefs, [&session](Run &run) { session = *run.auth.refreshToken(); });

        Run run(computer, prefs);
        run.jobs->reads = Answer::timeOut;
        run.start();
        QVERIFY(run.auth.signedOutByServer());
        run.jobs->reads = Answer::done;
        run.jobs->answerLate(true);
        QTRY_COMPARE(run.auth.refreshToken(), std::optional<QString>(session));
        QVERIFY(!run.auth.sessionEnded());
        run.syncNow();
        QVERIFY(!run.controller.syncError());
    }

    // The keyring kept Ann's session after her sign-out (it refused the removals). The next start
    // tells the server again (renewing first), the network holding the answer, and Bo signs in meanwhile while the
    // keyring holds his writes. Once the server has heard and the keyring answers, what Bo's
    // session stored is all there: the removal of Ann's leftovers stopped at his sign-in.
    void aLeftoverHeardAfterASignInLeavesTheNewSession()
    {
        Computer computer;
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs, [](Run &run) {
            run.jobs->removals = Answer::refuse;
            run.signOut();
            QTRY_VERIFY(!run.auth.tellingServer());
        });
        QCOMPARE(computer.keyring->value(slot::userId), idOf(kAnn));
        computer.backend().holdAnswers([](const RecordedRequest &request) { return request.path == kRefresh; });

        Run run(computer, prefs);
        run.start();
        QTRY_COMPARE(computer.backend().heldAnswers(), 1);
        run.jobs->writes = Answer::held;
        run.auth.login(kBo, kPassword);
        QTRY_VERIFY(run.auth.refreshToken() && run.jobs->heldJobs() > 0);
        computer.backend().releaseAnswers();
        QTRY_VERIFY(!run.auth.hasUntoldEnds());
        run.jobs->release();

        QTRY_COMPARE(computer.keyring->value(slot::userId), idOf(kBo));
        QTRY_VERIFY(run.jobs->heldJobs() == 0 && !run.secure.hasUnsaved());
        QCOMPARE(computer.keyring->value(slot::refresh), *run.auth.refreshToken());
        QCOMPARE(computer.keyring->value(slot::access), *run.auth.accessToken());
        QCOMPARE(computer.keyring->value(slot::email), QStringLiteral("bo@example.org"));
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessionTells)
#include "tst_app_controller_session_tells.moc"
