// Nothing is asked of secure storage once its owner has ended: a copy of the program that ends
// while one of its services waits for a keychain job (a frozen or slow keyring) leaves that work
// to end with it when the job answers, whether the storage ended with the copy or not. Through
// the device-key, credential and sign-in services over the keychain layers the program uses, on a
// keyring that holds its jobs.
#include "logic/session_fingerprint.h"
#include "memory_preferences_store.h"
#include "outliving_keychain_jobs.h"
#include "platform/durable_secure_storage.h"
#include "platform/keychain_secure_storage.h"
#include "run_task.h"
#include "services/auth_service.h"
#include "services/device_key_service.h"
#include "services/oac_service.h"
#include "test_clock.h"

#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Answer = FakeKeychainJobs::Answer;
using Kind = KeychainJobs::Kind;

const QString kRefresh = QStringLiteral("auth_refresh_token");
const QString kAccess = QStringLiteral("auth_access_token");
const QStringList kSlots{kAccess,
                         kRefresh,
                         QStringLiteral("auth_email"),
                         QStringLiteral("auth_user_id"),
                         QStringLiteral("oac_token"),
                         QStringLiteral("oac_server_public_key"),
                         QStringLiteral("oac_device_id"),
                         QStringLiteral("oac_device_private_key"),
                         QStringLiteral("oac_device_public_key")};

QString storedIn(const QString &slot) { return QStringLiteral("stored in ") + slot; }

// One copy's secure storage, layered as the program layers it.
struct Storage {
    explicit Storage(FakeKeychainJobs &keyring)
        : keychain(std::make_unique<OutlivingKeychainJobs>(keyring))
    {}
    KeychainSecureStorage keychain;
    DurableSecureStorage secure{keychain};
};

// The services that own it.
struct Owners {
    explicit Owners(SecureStorage &storage)
        : keys(storage)
        , oac(storage, keys)
        , auth(storage, oac)
    {}
    MemoryPreferencesStore prefs;
    DeviceKeyService keys;
    OacService oac;
    AuthService auth;
};

Timings quickProbes()
{
    Timings t;
    t.keychainRetryFirst = std::chrono::milliseconds(10);
    t.keychainRetryMax = std::chrono::milliseconds(20);
    return t;
}

// A start that found the keyring locked, and the keyring unlocked: the start reads it again, and
// its first read goes to a keyring that holds it, or waits behind a write of the same slot that
// the keyring holds.
void readAgainOnceUnlocked(FakeKeychainJobs &keyring, Storage &storage, Owners &owners, bool behindAWrite)
{
    owners.auth.attachSessionRecord(&owners.prefs);
    owners.auth.sessionRecord().note(storedIn(kRefresh), QString());
    keyring.reads = Answer::locked;
    runTask(owners.auth.init());
    QVERIFY(storage.secure.readsUnanswered());
    if (behindAWrite) {
        keyring.writes = Answer::held;
        storage.secure.write(kRefresh, QStringLiteral("written while locked"));
        QTRY_COMPARE(keyring.heldJobs(), 1);
    }
    keyring.onStart = [&keyring](Kind kind, const QString &) {
        if (kind == Kind::read)
            keyring.reads = Answer::held;
    };
    keyring.reads = Answer::done;
    QTRY_VERIFY(!storage.secure.readsUnanswered());
    if (behindAWrite)
        QTest::qWait(20); // the start's read is asked, and waits for the write's turn
}

// Asks the storage on the owner's behalf and notes whether the storage's own answer (it holds
// the slot's value and does what it is asked) was handed on.
QCoro::Task<void> askInto(OwnedStorage storage, QString call, std::optional<bool> *handedOn)
{
    if (call == QLatin1String("read")) {
        const std::optional<QString> read = co_await storage.read(kRefresh);
        *handedOn = read.has_value();
    } else if (call == QLatin1String("read as stored")) {
        const StoredSecret stored = co_await storage.readStored(kRefresh);
        *handedOn = stored.found();
    } else if (call == QLatin1String("write")) {
        *handedOn = co_await storage.write(kRefresh, QStringLiteral("new"));
    } else if (call == QLatin1String("remove")) {
        *handedOn = co_await storage.remove(kRefresh);
    } else {
        *handedOn = co_await storage.removeHolding(kRefresh, storedIn(kRefresh));
    }
}

} // namespace

class TstKeyringOwnerEnds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingIsAskedOnceTheOwnerEnded_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("storageEnds"); // with its owners, as a copy's storage does
        for (const char *work : {"device keys read", "credential read", "credential read again", "credential removed",
                                 "session read", "session read again", "ended session's slots removed"})
            for (const bool storageEnds : {false, true})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, storage %2").arg(QLatin1String(work), storageEnds ? "ends too" : "kept")))
                    << QString::fromLatin1(work) << storageEnds;
        // The read waits for its turn behind a write the keyring holds: the storage's end lets it
        // go on with nothing read.
        QTest::newRow("session read again behind a write, storage ends too")
            << "session read again behind a write" << true;
    }
    void nothingIsAskedOnceTheOwnerEnded()
    {
        QFETCH(QString, work);
        QFETCH(bool, storageEnds);
        ScopedTimings timings(quickProbes());
        FakeKeychainJobs keyring;
        for (const QString &slot : kSlots)
            keyring.keyring().insert(slot, storedIn(slot));
        auto storage = std::make_unique<Storage>(keyring);
        auto owners = std::make_unique<Owners>(storage->secure);

        if (work == QLatin1String("device keys read")) {
            keyring.reads = Answer::held;
            owners->keys.init();
        } else if (work == QLatin1String("credential read")) {
            keyring.reads = Answer::held;
            owners->oac.init();
        } else if (work == QLatin1String("credential read again")) {
            keyring.reads = Answer::held;
            owners->oac.reloadStored();
        } else if (work == QLatin1String("credential removed")) {
            keyring.removals = Answer::held;
            owners->oac.clear();
        } else if (work == QLatin1String("session read")) {
            keyring.reads = Answer::held;
            owners->auth.init();
        } else if (work.startsWith(QLatin1String("session read again"))) {
            readAgainOnceUnlocked(keyring, *storage, *owners, work.endsWith(QLatin1String("behind a write")));
        } else {
            keyring.removals = Answer::held;
            const SlotGroup tokens{kRefresh, {kAccess, QStringLiteral("auth_email")}, {}};
            removeEndedSlots(OwnedStorage(&owners->auth, storage->secure), tokens,
                             {sessionFingerprint(storedIn(kRefresh))}, SessionWork(&owners->auth));
        }
        QTRY_COMPARE(keyring.heldJobs(), 1);

        owners.reset();
        if (storageEnds)
            storage.reset();
        const qsizetype asked = keyring.started.size();
        keyring.onStart = {};
        keyring.release();
        QTRY_COMPARE(keyring.heldJobs(), 0);
        QTest::qWait(20); // whatever the answer lets go on has gone on

        QCOMPARE(keyring.started.size() - asked, 0);
    }

    // The keyring answers a call after the owner that asked it ended, the storage itself still
    // there: the work that waited hears what a storage that brought no data says, never the
    // keyring's answer, so it cannot go on as if its owner still lived.
    void anAnswerAfterTheOwnerEndedIsNotHandedOn_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call : {"read", "read as stored", "write", "remove", "remove holding"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void anAnswerAfterTheOwnerEndedIsNotHandedOn()
    {
        QFETCH(QString, call);
        FakeKeychainJobs keyring;
        keyring.keyring().insert(kRefresh, storedIn(kRefresh));
        Storage storage(keyring);
        auto owner = std::make_unique<QObject>();
        keyring.reads = keyring.writes = keyring.removals = Answer::held;
        std::optional<bool> handedOn;
        askInto(OwnedStorage(owner.get(), storage.secure), call, &handedOn);
        QTRY_COMPARE(keyring.heldJobs(), 1);

        owner.reset();
        keyring.release();
        QTRY_VERIFY(handedOn.has_value());
        QCOMPARE(*handedOn, false);
    }
};

QTEST_GUILESS_MAIN(TstKeyringOwnerEnds)
#include "tst_keyring_owner_ends.moc"
