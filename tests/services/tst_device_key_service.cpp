/*
 * Runs DeviceKeyService on a FakeSecureStorage whose values map the tests seed and read directly.
 * They follow a key pair from generation through its derived forms, then cover a service without
 * keys, the restore by init and the removal by clear. The coroutines go through runTask, so
 * storage has settled before it is compared. Expected texts are computed again here with Qt's hash
 * classes, which fixes the exact encodings and not just that the service agrees with itself.
 */
#include "services/device_key_service.h"

#include "fake_secure_storage.h"
#include "log_capture.h"
#include "run_task.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// These names must equal the entries the service reads and writes, since the tests seed and
// inspect storage through them.
const QString kId = QStringLiteral("oac_device_id");
const QString kPrivate = QStringLiteral("oac_device_private_key");
const QString kPublic = QStringLiteral("oac_device_public_key");

// Returns the 32 raw bytes; callers add toHex() where the service gives text.
QByteArray sha256(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

} // namespace

class TstDeviceKeyService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generatesAndDerivesEveryForm()
    {
        FakeSecureStorage storage;
        DeviceKeyService keys(storage);
        runTask(keys.generateKeypair());

        const QString privateText = storage.values.value(kPrivate);
        const QString publicText = storage.values.value(kPublic);
        const QByteArray privateKey = QByteArray::fromBase64(privateText.toLatin1());
        const QByteArray publicKey = QByteArray::fromBase64(publicText.toLatin1());
        // 32 bytes are ten groups of three and two bytes over, so Base64 needs eleven groups of
        // four characters: 44, the last being one '='.
        QCOMPARE(privateKey.size(), 32);
        QCOMPARE(privateText.size(), 44); // padded Base64
        QVERIFY(privateText.endsWith(QLatin1Char('=')));
        // The public key is the SHA-256 of the private key's raw bytes, not of its Base64 text, so
        // it can be recomputed from the private key alone.
        QCOMPARE(publicKey, sha256(privateKey));
        QCOMPARE(keys.publicKey(), std::optional<QByteArray>(publicKey));

        // The PEM body is the stored Base64 text on one line, and no line break follows the end
        // marker.
        QCOMPARE(*keys.publicKeyPem(),
                 QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + publicText
                     + QStringLiteral("\n-----END PUBLIC KEY-----"));
        // Hashed over the raw public key, not over its Base64 or PEM form; 32 bytes make 64
        // hexadecimal digits.
        QCOMPARE(*keys.publicKeyHash(), QString::fromLatin1(sha256(publicKey).toHex()));
        QCOMPARE(keys.publicKeyHash()->size(), 64);

        const QByteArray nonce("nonce-1");
        const QString signature = *keys.signNonce(nonce);
        // The signature is an HMAC-SHA256 of the nonce, keyed with the decoded private key and
        // written in lower-case hexadecimal.
        QCOMPARE(signature,
                 QString::fromLatin1(
                     QMessageAuthenticationCode::hash(nonce, privateKey, QCryptographicHash::Sha256).toHex()));
        QVERIFY(keys.verifyNonce(nonce, signature));
        QVERIFY(!keys.verifyNonce("nonce-2", signature));
        // Signatures are compared as text, case included, so the same digits in capitals do not
        // pass.
        QVERIFY(!keys.verifyNonce(nonce, signature.toUpper()));
        // The argument is the hash in the form publicKeyHash() returns, not the key itself.
        QVERIFY(keys.proveOwnership(*keys.publicKeyHash()));
        QVERIFY(!keys.proveOwnership(QString::fromLatin1(sha256("someone else").toHex())));

        // Generating again replaces the stored pair, so signatures and hashes made with the
        // earlier one no longer match.
        runTask(keys.generateKeypair());
        QVERIFY(storage.values.value(kPrivate) != privateText);
    }

    void withoutKeysNothingIsDerived()
    {
        FakeSecureStorage storage;
        DeviceKeyService keys(storage);
        QVERIFY(!keys.publicKeyPem() && !keys.publicKeyHash() && !keys.signNonce("n"));
        // Without keys both checks have to answer false outright instead of comparing an absent
        // value with the argument.
        QVERIFY(!keys.verifyNonce("n", QString()));
        QVERIFY(!keys.proveOwnership(QString()));
        QVERIFY(!keys.isRegistered());
    }

    void restoresWhatWasStored_data()
    {
        QTest::addColumn<QString>("privateText"); // "-" for none
        QTest::addColumn<QString>("publicText");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("cleared"); // corrupt: both key entries deleted
        // The same text serves for both keys. The first row still loads, so init checks encoding
        // and length but not that the public key derives from the private one.
        const QString good = QString::fromLatin1(QByteArray(32, 'k').toBase64());
        QTest::newRow("both keys") << good << good << true << false;
        QTest::newRow("not Base64") << "%%%not base64%%%" << good << false << true;
        QTest::newRow("wrong length") << good << QString::fromLatin1(QByteArray(16, 'k').toBase64()) << false << true;
        // Half a pair is incomplete, not corrupt: nothing is loaded, yet the entry that is there
        // stays untouched.
        QTest::newRow("only the private key") << good << "-" << false << false;
        QTest::newRow("only the public key") << "-" << good << false << false;
    }
    void restoresWhatWasStored()
    {
        QFETCH(QString, privateText);
        QFETCH(QString, publicText);
        QFETCH(bool, loaded);
        QFETCH(bool, cleared);
        FakeSecureStorage storage;
        storage.values.insert(kId, QStringLiteral("device-1"));
        if (privateText != QLatin1String("-"))
            storage.values.insert(kPrivate, privateText);
        if (publicText != QLatin1String("-"))
            storage.values.insert(kPublic, publicText);
        // A copy taken before init, to show that a restore which clears nothing changes no entry
        // either.
        const auto before = storage.values;
        LogCapture log;
        DeviceKeyService keys(storage);

        runTask(keys.init());

        // The device id is read independently of the keys, so it is there in each row, even when
        // the keys are thrown away.
        QCOMPARE(keys.deviceId(), std::optional<QString>(QStringLiteral("device-1")));
        QCOMPARE(keys.isRegistered(), loaded);
        QCOMPARE(keys.hasPrivateKey(), loaded);
        QCOMPARE(log.contains(QStringLiteral("DeviceKeyService: corrupt stored keys, clearing: ")), cleared);
        if (cleared) {
            QVERIFY(!storage.values.contains(kPrivate) && !storage.values.contains(kPublic));
            QCOMPARE(storage.values.value(kId), QStringLiteral("device-1"));
            // The warning must not quote the key texts it rejects. Both are real texts in the rows
            // that clear, never the "-" marker.
            for (const QString &line : log.lines())
                QVERIFY(!line.contains(privateText) && !line.contains(publicText));
        } else {
            QCOMPARE(storage.values, before);
        }
    }

    void clearForgetsIdAndKeys()
    {
        FakeSecureStorage storage;
        DeviceKeyService keys(storage);
        runTask(keys.generateKeypair());
        runTask(keys.setDeviceId(QStringLiteral("device-1")));
        QVERIFY(keys.isRegistered());
        QCOMPARE(storage.values.value(kId), QStringLiteral("device-1"));

        // Unlike the clean-up of corrupt keys, clear also removes the device id, which is why
        // storage ends up empty.
        runTask(keys.clear());

        QVERIFY(!keys.isRegistered() && !keys.deviceId() && !keys.publicKey() && !keys.hasPrivateKey());
        QVERIFY(storage.values.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDeviceKeyService)
#include "tst_device_key_service.moc"
