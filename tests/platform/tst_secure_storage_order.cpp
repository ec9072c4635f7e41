// The operations on one key of the shared secure storage run in the order they were asked, over
// the keychain layer and its stand-in: a sign-out's removal still on its way never removes what a
// sign-in wrote after it, other keys do not wait for it, and a storage that goes away leaves
// nothing waiting for it.
#include "platform/durable_secure_storage.h"
#include "platform/keychain_secure_storage.h"

#include "fake_keychain_jobs.h"
#include "run_task.h"

#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Answer = FakeKeychainJobs::Answer;
using Kind = KeychainJobs::Kind;

const QString kKey = QStringLiteral("auth_access_token");

// The storage every service shares, over the keychain layer and its stand-in.
struct Stack {
    FakeKeychainJobs *jobs = new FakeKeychainJobs;
    KeychainSecureStorage keychain{std::unique_ptr<KeychainJobs>(jobs)};
    std::unique_ptr<DurableSecureStorage> durable = std::make_unique<DurableSecureStorage>(keychain);
};

// A task left running: its result once it ends.
template<typename T>
struct Pending {
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
};

template<typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result)
{
    *result = co_await std::move(task);
}

template<typename T>
Pending<T> start(QCoro::Task<T> task)
{
    Pending<T> pending;
    keep(std::move(task), pending.result);
    return pending;
}

enum class Removal { plain, holding };

QCoro::Task<bool> removal(DurableSecureStorage &storage, Removal kind)
{
    if (kind == Removal::plain)
        return storage.remove(kKey);
    return storage.removeHolding(kKey, QStringLiteral("ended"));
}

} // namespace

class TstSecureStorageOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A sign-out's removal waits for the keyring (the read before it answered); a sign-in writes
    // the slot meanwhile. The write goes after the removal, so the new value stays. Its caller
    // is not kept waiting, and the value reads back from memory until then; other keys go at once.
    void aWriteAskedDuringARemovalLandsAfterIt_data()
    {
        QTest::addColumn<Removal>("kind");
        QTest::newRow("removal") << Removal::plain;
        QTest::newRow("removal while it holds the ended value") << Removal::holding;
    }
    void aWriteAskedDuringARemovalLandsAfterIt()
    {
        QFETCH(Removal, kind);
        Stack s;
        s.jobs->keyring().insert(kKey, QStringLiteral("ended"));
        s.jobs->removals = Answer::held;
        const auto removed = start(removal(*s.durable, kind));
        QCOMPARE(s.jobs->heldJobs(), 1);

        QVERIFY(!runTask(s.durable->write(kKey, QStringLiteral("new"))));
        QCOMPARE(runTask(s.durable->read(kKey)), std::optional<QString>(QStringLiteral("new")));
        QVERIFY(runTask(s.durable->write(QStringLiteral("auth_refresh_token"), QStringLiteral("r"))));
        QCOMPARE(s.jobs->count(Kind::write), 1);

        s.jobs->release();
        QTRY_COMPARE(*removed.result, std::optional<bool>(true));
        QTRY_COMPARE(s.jobs->count(Kind::write), 2);
        QCOMPARE(s.jobs->keyring().value(kKey), QStringLiteral("new"));
        QVERIFY(!s.durable->hasUnsaved());
    }

    // The ended session's value, still waiting for its turn when the session ends, is never
    // stored: the slot stays empty.
    void aForgottenValueWaitingForItsTurnIsNeverStored()
    {
        Stack s;
        s.jobs->keyring().insert(kKey, QStringLiteral("older"));
        s.jobs->removals = Answer::held;
        const auto removed = start(s.durable->remove(kKey));
        QVERIFY(!runTask(s.durable->write(kKey, QStringLiteral("ended"))));
        s.durable->forgetUnstored(kKey, QStringLiteral("ended"));

        s.jobs->release();
        QTRY_COMPARE(*removed.result, std::optional<bool>(true));
        QTest::qWait(20);
        QCOMPARE(s.jobs->count(Kind::write), 0);
        QVERIFY(!s.jobs->keyring().contains(kKey));
        QCOMPARE(runTask(s.durable->read(kKey)), std::nullopt);
    }

    // A storage that goes away while operations wait for their turn: each ends with no answer
    // of the keyring's, from the event loop, touching nothing of the storage.
    void operationsWaitingForAGoneStorageEnd()
    {
        Stack s;
        s.jobs->keyring().insert(kKey, QStringLiteral("ended"));
        s.jobs->removals = Answer::held;
        const auto removed = start(s.durable->removeHolding(kKey, QStringLiteral("ended")));
        const auto stored = start(s.durable->readStored(kKey));
        const auto written = start(s.durable->write(kKey, QStringLiteral("new")));
        QVERIFY(!stored.result->has_value());

        s.durable.reset();
        QTRY_VERIFY(stored.result->has_value());
        QVERIFY(stored.result->value().unread());
        QCOMPARE(*written.result, std::optional<bool>(false));
        s.jobs->release();
        QTRY_VERIFY(removed.result->has_value());
        QTest::qWait(20);
        QCOMPARE(s.jobs->count(Kind::write), 0);
    }
};

QTEST_GUILESS_MAIN(TstSecureStorageOrder)
#include "tst_secure_storage_order.moc"
