// Secure storage whose keychain does not take a value in time: the value is kept in memory,
// written again until it is stored or removed, and the member is told once while a secret
// would not survive a restart.
#include "platform/durable_secure_storage.h"

#include "run_task.h"
#include "stand_in_auth.h"
#include "test_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

Timings quickRetries()
{
    Timings t;
    t.keychainRetryFirst = std::chrono::milliseconds(20);
    t.keychainRetryMax = std::chrono::milliseconds(40);
    return t;
}

QList<bool> unsavedSignals(const QSignalSpy &spy)
{
    QList<bool> out;
    for (const auto &args : spy)
        out.append(args.at(0).toBool());
    return out;
}

// The sign-in services over a durable storage on the given keychain stand-in, as main builds them.
struct SignInOver {
    explicit SignInOver(FakeSecureStorage &keychain)
        : durable(keychain)
    {}
    DurableSecureStorage durable;
    DeviceKeyService keys{durable};
    OacService oac{durable, keys};
    AuthService auth{durable, oac};
};

} // namespace

class TstDurableSecureStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The keychain times out once (the member was slow to unlock it), then takes everything.
    void writeThatTimesOutIsStoredLater()
    {
        ScopedTimings timings(quickRetries());
        FakeSecureStorage keychain;
        keychain.failNextWrites = 1;
        DurableSecureStorage storage(keychain);
        QSignalSpy unsaved(&storage, &DurableSecureStorage::unsavedChanged);

        QVERIFY(!runTask(storage.write(QStringLiteral("auth_access_token"), QStringLiteral("a1"))));
        // Another secret meanwhile joins the retries instead of waiting for a time-out of its own.
        const int attempts = keychain.writeAttempts;
        QVERIFY(!runTask(storage.write(QStringLiteral("auth_refresh_token"), QStringLiteral("r1"))));
        QCOMPARE(keychain.writeAttempts, attempts);
        QVERIFY(storage.hasUnsaved());
        QCOMPARE(runTask(storage.read(QStringLiteral("auth_access_token"))), std::optional<QString>("a1"));

        QTRY_VERIFY(!storage.hasUnsaved());
        QCOMPARE(keychain.values.value(QStringLiteral("auth_access_token")), QStringLiteral("a1"));
        QCOMPARE(keychain.values.value(QStringLiteral("auth_refresh_token")), QStringLiteral("r1"));
        QCOMPARE(unsavedSignals(unsaved), (QList<bool>{true, false}));
        QVERIFY(!storage.isRetrying());
        // Back to normal: the next write goes straight to the keychain.
        QVERIFY(runTask(storage.write(QStringLiteral("auth_access_token"), QStringLiteral("a2"))));
        QCOMPARE(keychain.values.value(QStringLiteral("auth_access_token")), QStringLiteral("a2"));
    }

    // The latest value is the one stored, even when it changed while the retries ran.
    void latestValueWins()
    {
        ScopedTimings timings(quickRetries());
        FakeSecureStorage keychain;
        keychain.failNextWrites = 3;
        DurableSecureStorage storage(keychain);
        runTask(storage.write(QStringLiteral("k"), QStringLiteral("v1")));
        runTask(storage.write(QStringLiteral("k"), QStringLiteral("v2")));
        QCOMPARE(runTask(storage.read(QStringLiteral("k"))), std::optional<QString>("v2"));
        QTRY_VERIFY(!storage.isRetrying());
        QCOMPARE(keychain.values.value(QStringLiteral("k")), QStringLiteral("v2"));
    }

    // A keychain that never takes anything: the member is told once however many retries fail;
    // a sign-out ends the state silently; after a restart the member starts signed out.
    void keychainThatNeverTakesAnything()
    {
        ScopedTimings timings(quickRetries());
        AuthWorld world;
        world.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), QStringLiteral("ann@example.org"),
                                 QStringLiteral("u1"));
        FakeSecureStorage keychain;
        keychain.failWrites = true;
        {
            SignInOver first(keychain);
            QSignalSpy unsaved(&first.durable, &DurableSecureStorage::unsavedChanged);
            const AuthResult result = runTask(first.auth.login(QStringLiteral("ann"), QStringLiteral("secret")));
            QCOMPARE(result.type, AuthResultType::success);
            QVERIFY(first.auth.refreshToken()); // signed in for this run
            QTRY_VERIFY(first.oac.oacToken());  // the device registration after the sign-in
            const int attempts = keychain.writeAttempts;
            QTRY_VERIFY(keychain.writeAttempts >= attempts + 3);
            QCOMPARE(unsavedSignals(unsaved), QList<bool>{true});
            QVERIFY(keychain.values.isEmpty());
            // What the service stored reads back while the program runs.
            QCOMPARE(runTask(first.durable.read(QStringLiteral("auth_refresh_token"))), first.auth.refreshToken());
        }
        SignInOver restarted(keychain);
        runTask(restarted.auth.init());
        QVERIFY(restarted.auth.isGuest());

        // Signing out: the secrets are removed, so nothing is held that a restart would miss.
        SignInOver again(keychain);
        QSignalSpy unsaved(&again.durable, &DurableSecureStorage::unsavedChanged);
        runTask(again.auth.login(QStringLiteral("ann"), QStringLiteral("secret")));
        QTRY_VERIFY(again.oac.oacToken());
        QVERIFY(again.durable.hasUnsaved());
        runTask(again.auth.logout());
        // The ended session's refresh token waits in memory until the server hears its logout.
        QTRY_VERIFY(!again.durable.hasUnsaved());
        QCOMPARE(unsavedSignals(unsaved), (QList<bool>{true, false}));
        QCOMPARE(runTask(again.durable.read(QStringLiteral("auth_refresh_token"))), std::nullopt);
    }

    // A cancelled prompt is an answer: nothing is written through again, so the member is not
    // asked again, until the next sign-in; the secrets read back and the notice stays. That
    // sign-in asks once more, and what was held is stored with its own secrets.
    void refusalIsAnAnswerUntilTheNextSignIn()
    {
        ScopedTimings timings(quickRetries());
        AuthWorld world;
        world.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), QStringLiteral("ann@example.org"),
                                 QStringLiteral("u1"));
        FakeSecureStorage keychain;
        keychain.refuseWrites = true;
        SignInOver over(keychain);
        QSignalSpy unsaved(&over.durable, &DurableSecureStorage::unsavedChanged);
        QCOMPARE(runTask(over.auth.login(QStringLiteral("ann"), QStringLiteral("secret"))).type,
                 AuthResultType::success);
        QTRY_VERIFY(over.oac.oacToken()); // the device registration wrote its keys too
        QCOMPARE(keychain.writeAttempts, 1);
        QVERIFY(over.durable.isRefused() && over.durable.hasUnsaved());
        QVERIFY(!over.durable.isRetrying());
        QCOMPARE(runTask(over.durable.read(QStringLiteral("auth_refresh_token"))), over.auth.refreshToken());
        QCOMPARE(unsavedSignals(unsaved), QList<bool>{true});

        keychain.refuseWrites = false;
        QCOMPARE(runTask(over.auth.login(QStringLiteral("ann"), QStringLiteral("secret"))).type,
                 AuthResultType::success);
        QTRY_VERIFY(!over.durable.hasUnsaved());
        QCOMPARE(keychain.values.value(QStringLiteral("auth_refresh_token")), over.auth.refreshToken().value());
        QCOMPARE(keychain.values.value(QStringLiteral("oac_token")), over.oac.oacToken().value());
        QVERIFY(!over.durable.isRefused());
        QCOMPARE(unsavedSignals(unsaved), (QList<bool>{true, false}));
    }

    // A keychain that refuses to let go of a secret may still take new ones: the refused removal
    // waits for the next sign-in alone, and the writes after it are stored at once.
    void refusedRemovalLeavesTheWritesAlone()
    {
        FakeSecureStorage keychain;
        keychain.values.insert(QStringLiteral("auth_refresh_token"), QStringLiteral("ended"));
        keychain.refuseRemovals = true;
        DurableSecureStorage storage(keychain);
        QVERIFY(!runTask(storage.remove(QStringLiteral("auth_refresh_token"))));
        QCOMPARE(runTask(storage.read(QStringLiteral("auth_refresh_token"))), std::nullopt);

        QVERIFY(runTask(storage.write(QStringLiteral("auth_access_token"), QStringLiteral("a2"))));
        QCOMPARE(keychain.values.value(QStringLiteral("auth_access_token")), QStringLiteral("a2"));
        QVERIFY(!storage.hasUnsaved() && !storage.isRefused());

        // A value written under the key overtakes its held removal.
        QVERIFY(runTask(storage.write(QStringLiteral("auth_refresh_token"), QStringLiteral("r2"))));
        keychain.refuseRemovals = false;
        storage.resumeAfterRefusal();
        QTest::qWait(20);
        QCOMPARE(keychain.values.value(QStringLiteral("auth_refresh_token")), QStringLiteral("r2"));
    }

    // A value written while a removal is on its way goes after it and overtakes it, also when the
    // keyring then refuses the removal: nothing is held for the next sign-in, so once the secrets
    // waiting for a slow keyring are stored, none is said to be unsaved.
    void aValueWrittenMeanwhileOvertakesARefusedRemoval()
    {
        ScopedTimings timings(quickRetries());
        const QString key = QStringLiteral("auth_refresh_token");
        FakeSecureStorage keychain;
        keychain.values.insert(key, QStringLiteral("ended"));
        keychain.refuseRemovals = true;
        DurableSecureStorage storage(keychain);
        keychain.duringRemove = [&] { QVERIFY(!runTask(storage.write(key, QStringLiteral("r2")))); };
        QVERIFY(!runTask(storage.remove(key)));
        QTRY_COMPARE(keychain.values.value(key), QStringLiteral("r2"));

        keychain.failNextWrites = 1;
        QVERIFY(!runTask(storage.write(QStringLiteral("auth_access_token"), QStringLiteral("a2"))));
        QVERIFY(storage.hasUnsaved());
        QTRY_COMPARE(keychain.values.value(QStringLiteral("auth_access_token")), QStringLiteral("a2"));
        QTRY_VERIFY(!storage.hasUnsaved());
    }

    // The keychain answers again (unlocked by hand, woken up): what waits for a retry goes at
    // once rather than after its wait, and whoever shares the storage hears of it.
    void answeringAgainRetriesAtOnce()
    {
        Timings t;
        t.keychainRetryFirst = std::chrono::hours(1);
        ScopedTimings timings(t);
        FakeSecureStorage keychain;
        keychain.failNextWrites = 1;
        DurableSecureStorage storage(keychain);
        QObject listener;
        int announced = 0;
        storage.whenAnsweringAgain(&listener, [&announced] { ++announced; });
        QVERIFY(!runTask(storage.write(QStringLiteral("k"), QStringLiteral("v"))));
        QVERIFY(storage.isRetrying());

        keychain.answerAgain();
        QTRY_COMPARE(keychain.values.value(QStringLiteral("k")), QStringLiteral("v"));
        QVERIFY(!storage.hasUnsaved());
        QTRY_COMPARE(announced, 1);
    }

    // The keychain answers again while a retry is on its way (that retry was sent while it did
    // not answer, and fails): the values go again at once, not after the back-off, so a sign-in
    // is whole in the keychain as soon as it answers.
    void answeringAgainDuringARetryRetriesAtOnce()
    {
        Timings t;
        t.keychainRetryFirst = std::chrono::hours(1);
        t.keychainRetryMax = std::chrono::hours(2);
        ScopedTimings timings(t);
        FakeSecureStorage keychain;
        keychain.failNextWrites = 2;
        keychain.writeDelay = std::chrono::milliseconds(30);
        DurableSecureStorage storage(keychain);
        QVERIFY(!runTask(storage.write(QStringLiteral("k"), QStringLiteral("v"))));

        keychain.duringWrite = [&keychain] { keychain.answerAgain(); };
        keychain.answerAgain();
        QTRY_COMPARE_WITH_TIMEOUT(keychain.values.value(QStringLiteral("k")), QStringLiteral("v"), 5000);
        QCOMPARE(keychain.writeAttempts, 3);
        QVERIFY(!storage.hasUnsaved());
    }

    // Only what got no answer is tried again, each wait longer than the one before up to the
    // longest; the first wait leaves the member at least half a minute between prompts.
    void timeoutsRetryWithGrowingWaits()
    {
        QVERIFY(Timings().keychainRetryFirst >= std::chrono::seconds(30));
        using std::chrono::milliseconds;
        Timings t;
        t.keychainRetryFirst = milliseconds(20);
        t.keychainRetryMax = milliseconds(80);
        ScopedTimings timings(t);
        FakeSecureStorage keychain;
        keychain.failWrites = true;
        DurableSecureStorage storage(keychain);
        QVERIFY(!runTask(storage.write(QStringLiteral("k"), QStringLiteral("v"))));
        QList<milliseconds> waits{storage.retryWait()};
        for (int i = 0; i < 3; ++i) {
            const int attempts = keychain.writeAttempts;
            QTRY_VERIFY(keychain.writeAttempts > attempts);
            waits.append(storage.retryWait());
        }
        QCOMPARE(waits, (QList<milliseconds>{milliseconds(20), milliseconds(40), milliseconds(80), milliseconds(80)}));
        QVERIFY(!storage.isRefused());
    }
};

QTEST_GUILESS_MAIN(TstDurableSecureStorage)
#include "tst_durable_secure_storage.moc"
