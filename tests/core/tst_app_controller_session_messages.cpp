// What the member is told when something did not happen: a start that finds the keyring locked
// says so until the unlock (and only a locked one does), and requests that never left because
// the server answered none of those before them say they were not sent, and whether they are
// kept or to be made again. Through the real services over the keychain stand-in and the
// stand-in backend.
#include "sessions_world.h"
#include "services/keyring_slots.h"
#include "services/not_sent_text.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Shorter waits: the keyring is asked again soon, and a request that hangs ends soon.
void quickWaits()
{
    Timings t = Timings::current();
    t.keychainRetryFirst = std::chrono::milliseconds(50);
    t.requestTimeout = std::chrono::milliseconds(300);
    Timings::set(t);
}

// Six deletions the server holds without a word, taking every connection of the sync client.
struct HungDeletions {
    std::vector<std::optional<int>> statuses = std::vector<std::optional<int>>(6);
    bool done[6] = {};

    HungDeletions(Computer &computer, Run &run)
    {
        computer.backend().setReply("DELETE", QStringLiteral("/api/reports/match/*"), ScriptedReply::silent());
        for (int i = 0; i < 6; ++i)
            deleteInto(&run.sync, run.auth.sessionWork(), QStringLiteral("hung-%1").arg(i), &statuses[i], &done[i]);
        if (!QTest::qWaitFor([&computer] { return computer.backend().inFlight() >= 6; }, 3000))
            throw std::runtime_error("the deletions did not reach the server");
    }
};

} // namespace

class TstAppControllerSessionMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ann's session is in the keyring, whose collection is locked at the next start. That start
    // says the keyring is locked (its sync too), never that the session ended, and the unlock
    // gives the session back. A keyring that does not answer at all is not called locked; and a
    // locked one that turns out to hold no session any more, or refuses it once unlocked, says
    // then that it ended.
    void aLockedKeyringAtAStartIsToldAsSuch_data()
    {
        QTest::addColumn<Answer>("reads");
        QTest::addColumn<Answer>("unlocked");  // how it answers reads once unlocked
        QTest::addColumn<bool>("sessionKept"); // the keyring still holds the session
        QTest::newRow("locked, then unlocked") << Answer::locked << Answer::done << true;
        QTest::newRow("its unlock prompt unanswered, then unlocked") << Answer::prompting << Answer::done << true;
        QTest::newRow("locked, its session gone meanwhile") << Answer::locked << Answer::done << false;
        QTest::newRow("locked, then refusing") << Answer::locked << Answer::refuse << true;
        QTest::newRow("not answering") << Answer::timeOut << Answer::done << true;
    }
    void aLockedKeyringAtAStartIsToldAsSuch()
    {
        QFETCH(Answer, reads);
        QFETCH(Answer, unlocked);
        QFETCH(bool, sessionKept);
        Computer computer;
        quickWaits();
        MemoryPreferencesStore prefs;
        runSignedInAsAnn(computer, prefs);
        if (!sessionKept)
            computer.keyring->remove(keyring_slots::refresh);
        const bool locked = reads != Answer::timeOut;

        Run run(computer, prefs);
        run.jobs->reads = reads;
        run.start();
        QVERIFY(run.auth.sessionEnded());
        QCOMPARE(run.auth.sessionLocked(), locked);
        run.syncNow();
        QCOMPARE(run.controller.syncError(),
                 std::optional<QString>(locked ? SyncRun::keyringLockedText() : SyncRun::sessionEndedText()));
        if (!locked)
            return;

        // What shows the session hears that it no longer waits for the unlock.
        std::optional<bool> lockedWhenTold;
        connect(&run.auth, &AuthService::changed, this, [&] { lockedWhenTold = run.auth.sessionLocked(); });
        run.jobs->reads = unlocked;
        run.jobs->answerAllLate(); // an unlock prompt answered at last
        QTRY_COMPARE(lockedWhenTold, std::optional<bool>(false));
        const bool back = sessionKept && unlocked == Answer::done;
        QCOMPARE(bool(run.auth.refreshToken()), back);
        QCOMPARE(run.controller.syncError(), std::nullopt); // the lock's word is over
        run.syncNow();
        QCOMPARE(run.controller.syncError(), back ? std::nullopt : std::optional<QString>(SyncRun::sessionEndedText()));
    }

    // One route of the server holds every connection of the sync client without a word while the
    // server answers the others: what waits behind them is ended unsent when they time out. A
    // sync run says its changes were not sent and are kept (the next run sends them); a team join
    // says it was not sent and is to be made again.
    void requestsThatNeverLeftSaySo_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("a sync, its changes kept") << true;
        QTest::newRow("a team join, made again") << false;
    }
    void requestsThatNeverLeftSaySo()
    {
        QFETCH(bool, sync);
        Computer computer;
        quickWaits();
        MemoryPreferencesStore prefs;
        auto run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        computer.clearRequests();
        HungDeletions hung(computer, *run);

        if (sync) {
            runTask(run->controller.addScoutingReport(run->controller.sessionWork(), matchReport(QStringLiteral("r-1"))));
            run->syncNow();
            QCOMPARE(run->controller.syncError(), std::optional<QString>(not_sent::kept()));
            QCOMPARE(computer.backend().countOf("POST", kMatch), 0);
            run->syncNow();
            QCOMPARE(run->controller.syncError(), std::nullopt);
            QCOMPARE(computer.backend().countOf("POST", kMatch), 1);
        } else {
            const std::optional<QString> failure =
                runTask(run->controller.joinTeam(run->auth.sessionWork(), QStringLiteral("DEMO42")));
            QCOMPARE(failure,
                     std::optional<QString>(not_sent::after(QStringLiteral("Network error"), not_sent::makeAgain())));
            QCOMPARE(computer.backend().countOf("POST", QStringLiteral("/api/teams/join")), 0);
        }
        QTRY_VERIFY(std::all_of(std::begin(hung.done), std::end(hung.done), [](bool d) { return d; }));
    }
};

QTEST_GUILESS_MAIN(TstAppControllerSessionMessages)
#include "tst_app_controller_session_messages.moc"
