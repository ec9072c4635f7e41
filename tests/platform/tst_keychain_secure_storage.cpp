// The keychain layer's decisions, over a keychain stand-in: a refusal is an answer (no write
// asks again until resumed), a time-out is not (its prompt is still there, so nothing else is
// started until it is answered, and its late answer counts), a removal still reaches the keychain
// after a refused write, and a keychain that is missing altogether holds nothing. Reads that got
// no answer wait for the keychain to answer again, learnt without prompting the member.
#include "platform/keychain_secure_storage.h"

#include "fake_keychain_jobs.h"
#include "run_task.h"
#include "test_clock.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Answer = FakeKeychainJobs::Answer;
using Kind = KeychainJobs::Kind;

struct Keychain {
    FakeKeychainJobs *jobs = nullptr;
    std::unique_ptr<KeychainSecureStorage> storage;

    Keychain()
    {
        auto owned = std::make_unique<FakeKeychainJobs>();
        jobs = owned.get();
        storage = std::make_unique<KeychainSecureStorage>(std::move(owned));
    }
    bool write(const QString &key, const QString &value) { return runTask(storage->write(key, value)); }
    bool remove(const QString &key) { return runTask(storage->remove(key)); }
    std::optional<QString> read(const QString &key) { return runTask(storage->read(key)); }
};

Timings quickProbes()
{
    Timings t;
    t.keychainRetryFirst = std::chrono::milliseconds(20);
    t.keychainRetryMax = std::chrono::milliseconds(80);
    return t;
}

// Counts the storage's announcements that it answers again.
struct Announcements {
    QObject context;
    int count = 0;
    explicit Announcements(SecureStorage &storage)
    {
        storage.whenAnsweringAgain(&context, [this] { ++count; });
    }
};

} // namespace

class TstKeychainSecureStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The member cancels a write's prompt: no write starts a job (no prompt) until resumed; a
    // removal is still asked once, since the keychain may hold what an earlier run stored; a
    // refused removal stops the removals too. A new sign-in resumes both.
    void refusedWriteStillLetsARemovalThrough()
    {
        Keychain k;
        k.jobs->keyring().insert(QStringLiteral("auth_refresh_token"), QStringLiteral("from an earlier run"));
        k.jobs->writes = Answer::refuse;
        QVERIFY(!k.write(QStringLiteral("auth_access_token"), QStringLiteral("a")));
        QVERIFY(k.storage->lastFailureRefused() && k.storage->isRefusing());
        QVERIFY(!k.write(QStringLiteral("auth_refresh_token"), QStringLiteral("r")));
        QCOMPARE(k.jobs->count(Kind::write), 1);

        QVERIFY(k.remove(QStringLiteral("auth_refresh_token")));
        QVERIFY(!k.jobs->keyring().contains(QStringLiteral("auth_refresh_token")));

        k.jobs->removals = Answer::refuse;
        QVERIFY(!k.remove(QStringLiteral("oac_token")));
        QVERIFY(k.storage->lastFailureRefused());
        QVERIFY(!k.remove(QStringLiteral("auth_user_id")));
        QCOMPARE(k.jobs->count(Kind::remove), 2);

        k.jobs->writes = Answer::done;
        k.jobs->removals = Answer::done;
        k.storage->resumeAfterRefusal();
        QVERIFY(k.remove(QStringLiteral("oac_token")));
        QVERIFY(k.write(QStringLiteral("auth_refresh_token"), QStringLiteral("r2")));
        QCOMPARE(k.jobs->keyring().value(QStringLiteral("auth_refresh_token")), QStringLiteral("r2"));
    }

    // A refused removal stops the removals, not the writes: a keyring that keeps what it holds
    // may still take the next session.
    void refusedRemovalLeavesTheWritesAlone()
    {
        Keychain k;
        k.jobs->removals = Answer::refuse;
        QVERIFY(!k.remove(QStringLiteral("auth_refresh_token")));
        QVERIFY(k.storage->lastFailureRefused() && !k.storage->isRefusing());
        QVERIFY(k.write(QStringLiteral("auth_refresh_token"), QStringLiteral("r2")));
        QCOMPARE(k.jobs->keyring().value(QStringLiteral("auth_refresh_token")), QStringLiteral("r2"));
        QVERIFY(!k.remove(QStringLiteral("oac_token")));
        QCOMPARE(k.jobs->count(Kind::remove), 1);
    }

    // A job that times out is not an answer: nothing else starts while its prompt is on screen;
    // its late answer counts, a stored value as well as a refusal.
    void timeOutWaitsForTheLateAnswer_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted late") << true;
        QTest::newRow("cancelled late") << false;
    }
    void timeOutWaitsForTheLateAnswer()
    {
        QFETCH(bool, accepted);
        Keychain k;
        k.jobs->writes = Answer::timeOut;
        QVERIFY(!k.write(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(!k.storage->lastFailureRefused());
        QCOMPARE(k.storage->unanswered(), 1);
        k.jobs->writes = Answer::done;
        QVERIFY(!k.write(QStringLiteral("k2"), QStringLiteral("v2")));
        QVERIFY(!k.remove(QStringLiteral("k3")));
        QVERIFY(!k.storage->lastFailureRefused());
        QCOMPARE(k.jobs->started.size(), 1);
        // Reads were never stopped, but what waited for the keychain is told it answers again.
        QObject listener;
        int announced = 0;
        k.storage->whenAnsweringAgain(&listener, [&announced] { ++announced; });

        k.jobs->answerLate(accepted);
        QTRY_COMPARE(announced, accepted ? 1 : 0);
        QCOMPARE(k.storage->unanswered(), 0);
        QCOMPARE(k.storage->isRefusing(), !accepted);
        QCOMPARE(k.jobs->keyring().contains(QStringLiteral("k")), accepted);
        QCOMPARE(k.write(QStringLiteral("k2"), QStringLiteral("v2")), accepted);
        // Removals are still asked after a late refusal.
        QVERIFY(k.remove(QStringLiteral("k")));
    }

    // No keychain at all: writes fail as refused (nothing is asked again), removals succeed
    // (nothing was ever stored there), reads find nothing.
    void missingKeychainHoldsNothing()
    {
        Keychain k;
        k.jobs->writes = Answer::missing;
        QVERIFY(!k.write(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(k.storage->isUnavailable() && k.storage->lastFailureRefused());
        QVERIFY(k.remove(QStringLiteral("k")));
        QCOMPARE(k.read(QStringLiteral("k")), std::nullopt);
        QCOMPARE(k.jobs->started.size(), 1);
    }

    // A read that times out, or finds the collection locked (its unlock prompt dismissed), is
    // unread, never "nothing stored", and makes later reads answer nothing at once: a start does
    // not wait for every secret in turn, nor ask the member again for each.
    void anUnansweredReadAnswersLaterReadsAtOnce_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("timed out") << Answer::timeOut;
        QTest::newRow("collection locked") << Answer::locked;
        QTest::newRow("unlock prompt dismissed") << Answer::dismissed;
    }
    void anUnansweredReadAnswersLaterReadsAtOnce()
    {
        QFETCH(Answer, answer);
        Keychain k;
        k.jobs->keyring().insert(QStringLiteral("a"), QStringLiteral("1"));
        k.jobs->reads = answer;
        QVERIFY(runTask(k.storage->readStored(QStringLiteral("a"))).unread());
        QVERIFY(k.storage->readsUnanswered());
        k.jobs->reads = Answer::done;
        QCOMPARE(k.read(QStringLiteral("a")), std::nullopt);
        QVERIFY(runTask(k.storage->readStored(QStringLiteral("b"))).unread());
        QCOMPARE(k.jobs->count(Kind::read), 1);
    }

    // Reads that stopped for an unanswered read go to the keychain again once it answers: a
    // prompt answered late, or a probe (which prompts nobody) finding the keyring awake and the
    // item unlocked. The storage says so once, and its reads count as answered again.
    void readsResumeWhenTheKeychainAnswersAgain_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("late");
        QTest::newRow("timed out, answered late") << Answer::timeOut << true;
        QTest::newRow("timed out, woke up") << Answer::timeOut << false;
        QTest::newRow("locked, unlocked by hand") << Answer::locked << false;
        QTest::newRow("prompt dismissed, unlocked later") << Answer::dismissed << false;
        QTest::newRow("search got no answer, then did") << Answer::fail << false;
    }
    void readsResumeWhenTheKeychainAnswersAgain()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, late);
        ScopedTimings timings(quickProbes());
        Keychain k;
        Announcements announced(*k.storage);
        k.jobs->keyring().insert(QStringLiteral("a"), QStringLiteral("1"));
        k.jobs->reads = answer;
        QVERIFY(runTask(k.storage->readStored(QStringLiteral("a"))).unread());
        QTest::qWait(50); // probes meanwhile find nothing changed
        QCOMPARE(k.read(QStringLiteral("a")), std::nullopt);
        QCOMPARE(announced.count, 0);

        // A late answer counts alone: the probes still find no answer meanwhile.
        if (late)
            k.jobs->answerLate(true);
        else
            k.jobs->reads = Answer::done;
        QTRY_COMPARE(announced.count, 1);
        k.jobs->reads = Answer::done;
        QVERIFY(!k.storage->readsUnanswered());
        QCOMPARE(k.read(QStringLiteral("a")), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(k.jobs->count(Kind::read), 2);
        // Probing ends with it.
        const int probes = k.jobs->probes;
        QTest::qWait(100);
        QCOMPARE(k.jobs->probes, probes);
        QCOMPARE(announced.count, 1);
    }

    // A locked collection is asked about with a growing wait, never with a read (which would
    // prompt the member again).
    void aLockedCollectionIsProbedWithGrowingWaits()
    {
        using std::chrono::milliseconds;
        ScopedTimings timings(quickProbes());
        Keychain k;
        k.jobs->keyring().insert(QStringLiteral("a"), QStringLiteral("1"));
        k.jobs->reads = Answer::locked;
        QVERIFY(runTask(k.storage->readStored(QStringLiteral("a"))).unread());
        QList<milliseconds> waits{k.storage->probeWait()};
        for (int i = 0; i < 3; ++i) {
            const int probes = k.jobs->probes;
            QTRY_VERIFY(k.jobs->probes > probes);
            waits.append(k.storage->probeWait());
        }
        QCOMPARE(waits, (QList<milliseconds>{milliseconds(20), milliseconds(40), milliseconds(80), milliseconds(80)}));
        QCOMPARE(k.jobs->count(Kind::read), 1);
        QVERIFY(k.storage->readsUnanswered());
    }

    // A value stored shows the collection open; a removal answered as done does not (a locked
    // collection answers so and keeps the item).
    void aStoredValueShowsTheKeychainAnswers_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("answers");
        QTest::newRow("a write stored") << Kind::write << true;
        QTest::newRow("a removal answered") << Kind::remove << false;
    }
    void aStoredValueShowsTheKeychainAnswers()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, answers);
        Timings t;
        t.keychainRetryFirst = std::chrono::hours(1); // no probe meanwhile
        ScopedTimings timings(t);
        Keychain k;
        Announcements announced(*k.storage);
        k.jobs->keyring().insert(QStringLiteral("a"), QStringLiteral("1"));
        k.jobs->reads = Answer::locked;
        k.jobs->removals = Answer::locked;
        QVERIFY(runTask(k.storage->readStored(QStringLiteral("a"))).unread());
        if (kind == Kind::write)
            QVERIFY(k.write(QStringLiteral("b"), QStringLiteral("2")));
        else
            QVERIFY(k.remove(QStringLiteral("a")));
        k.jobs->reads = Answer::done;
        QCoreApplication::processEvents();
        QCOMPARE(announced.count, answers ? 1 : 0);
        QCOMPARE(k.storage->readsUnanswered(), !answers);
        QCOMPARE(k.read(QStringLiteral("a")), answers ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TstKeychainSecureStorage)
#include "tst_keychain_secure_storage.moc"
