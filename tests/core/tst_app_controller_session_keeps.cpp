// No session is left live on the server that no device holds: a sign-in is whole in the keyring
// as soon as the keyring answers again, and a session this copy cannot keep (its tokens never
// reached the keyring, or another copy's sign-in took their slots) is told ended before the
// program ends. Through the real services over the keychain stand-in and the stand-in backend.
#include "sessions_world.h"
#include "services/keyring_slots.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

namespace slot = keyring_slots;

// The server session of each logout the server received.
QStringList loggedOut(const StandInBackend &backend)
{
    QStringList sessions;
    for (const RecordedRequest &request : backend.requestsTo("POST", QStringLiteral("/auth/logout")))
        sessions.append(sessionOf(QString::fromLatin1(request.header("authorization"))));
    return sessions;
}

void freeze(FakeKeychainJobs *jobs, bool reads = true)
{
    jobs->writes = jobs->removals = Answer::timeOut;
    if (reads)
        jobs->reads = Answer::timeOut;
}

void thaw(FakeKeychainJobs *jobs)
{
    jobs->reads = jobs->writes = jobs->removals = Answer::done;
    jobs->answerAllLate();
}

} // namespace

class TstAppControllerSessionKeeps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The keyring freezes; Ann signs out and she (or Bo) signs in again; the program ends a moment
    // after the keyring thaws, or while it is still frozen. Thawed, the sign-in is whole in the
    // keyring at once (not after the retries' back-off) and the next start holds it, with nothing
    // told; still frozen, the session is told ended before the program ends, and the next start
    // shows the account signed out. The end decides without waiting on a keyring that does not
    // answer.
    void aSignInMadeWhileTheKeyringWasFrozen_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("thawed");
        QTest::addColumn<bool>("readsFrozen"); // else only its writes went unanswered
        QTest::newRow("the same account, thawed") << kAnn << true << true;
        QTest::newRow("another account, thawed") << kBo << true << true;
        QTest::newRow("another account, still frozen at the end") << kBo << false << true;
        QTest::newRow("another account, its writes unanswered at the end") << kBo << false << false;
    }
    void aSignInMadeWhileTheKeyringWasFrozen()
    {
        QFETCH(QString, next);
        QFETCH(bool, thawed);
        QFETCH(bool, readsFrozen);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        freeze(run->jobs, readsFrozen);
        run->signOut();
        QCOMPARE(run->signIn(next).type, AuthResultType::success);
        const QString refresh = *run->auth.refreshToken();
        const QString session = sessionOf(*run->auth.accessToken());
        QVERIFY(computer.keyring->value(slot::refresh) != refresh);

        if (thawed) {
            thaw(run->jobs);
            // Well within the first retry's wait of half a minute: stored as the keyring answers.
            QTRY_COMPARE_WITH_TIMEOUT(computer.keyring->value(slot::refresh), refresh, 3000);
            QTRY_COMPARE(computer.keyring->value(slot::access), *run->auth.accessToken());
        }
        computer.clearRequests();
        // Still frozen, a read would wait longer than the program's end may: the session's
        // tokens waiting in memory say enough.
        if (!thawed)
            run->jobs->reads = Answer::held;
        runTask(run->auth.letGoUnkeptSession(), std::chrono::milliseconds(2000));
        computer.letTheNetworkSettle();
        QCOMPARE(loggedOut(computer.backend()), thawed ? QStringList() : QStringList{session});
        run->jobs->release();
        QTRY_COMPARE(run->jobs->heldJobs(), 0);
        run.reset();

        Run again(computer, prefs);
        again.start();
        if (thawed) {
            QCOMPARE(again.auth.refreshToken(), std::optional<QString>(refresh));
            QVERIFY(!again.auth.sessionEnded());
        } else {
            QVERIFY(!again.auth.refreshToken());
            QCOMPARE(again.auth.userId(), std::optional<QString>(idOf(next)));
        }
    }

    // Two copies on one keyring as different accounts: Bo's sign-in in one takes the slots that
    // held Ann's session in the other. At its end, Ann's copy tells her session ended (it cannot
    // take it back at a start); Bo's, whose session the keyring holds, tells nothing and keeps it.
    void twoCopiesOnOneKeyringAsDifferentAccounts()
    {
        Computer computer;
        MemoryPreferencesStore annsPrefs;
        MemoryPreferencesStore bosPrefs;
        std::unique_ptr<Run> anns = signedIn(computer, annsPrefs, kAnn);
        QVERIFY(anns);
        const QString annsSession = sessionOf(*anns->auth.accessToken());
        std::unique_ptr<Run> bos = signedIn(computer, bosPrefs, kBo);
        QVERIFY(bos);
        const QString bosRefresh = *bos->auth.refreshToken();
        QCOMPARE(computer.keyring->value(slot::refresh), bosRefresh);
        computer.clearRequests();

        runTask(bos->auth.letGoUnkeptSession());
        runTask(anns->auth.letGoUnkeptSession());
        computer.letTheNetworkSettle();
        QCOMPARE(loggedOut(computer.backend()), QStringList{annsSession});
        QCOMPARE(computer.keyring->value(slot::refresh), bosRefresh);
        anns.reset();
        bos.reset();

        Run bosAgain(computer, bosPrefs);
        bosAgain.start();
        QCOMPARE(bosAgain.auth.refreshToken(), std::optional<QString>(bosRefresh));
        Run annsAgain(computer, annsPrefs);
        annsAgain.start();
        QVERIFY(!annsAgain.auth.refreshToken());
        QCOMPARE(annsAgain.auth.userId(), std::optional<QString>(idOf(kAnn)));
    }
};

QTEST_MAIN(TstAppControllerSessionKeeps)
#include "tst_app_controller_session_keeps.moc"
