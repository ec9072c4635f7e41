/*
 * Loads, creates and wipes the device id and key pair, with a copy in memory beside the stored
 * one. The signing and hashing calls answer from memory alone, so init() has to finish before a
 * stored identity counts. The public value is the hash of the private one and a signature is an
 * HMAC keyed with the private value, so checking a signature needs the private value too.
 */
#include "services/device_key_service.h"

#include "services/keyring_slots.h"

#include "base/log.h"
#include "platform/owned_storage.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <openssl/crypto.h>

namespace quorvel {

namespace {

const QString &kDeviceIdKey = keyring_slots::deviceId;
const QString &kPrivateKeyKey = keyring_slots::privateKey;
const QString &kPublicKeyKey = keyring_slots::publicKey;

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // system() draws on the operating system's cryptographic source; a generator with a fixed seed
    // would make the keys repeatable.
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// Decodes one stored key; the text must be strict Base64 of exactly one key's length.
std::optional<QByteArray> decodeKey(const QString &text)
{
    // toLatin1() turns characters outside Latin-1 into "?", which is not Base64, so such text is
    // refused as well. A valid key is 44 characters with its padding and decodes to 32 bytes.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != DeviceKeyService::keySize)
        return std::nullopt;
    return decoded.decoded;
}

void wipe(std::optional<QByteArray> &bytes)
{
    // Zeroed before the release, because freeing a buffer does not clear it.
    if (bytes)
        bytes->fill('\0');
    bytes.reset();
}

} // namespace

DeviceKeyService::DeviceKeyService(SecureStorage &storage, QObject *parent)
    : QObject(parent)
    , storage_(storage)
{}

DeviceKeyService::~DeviceKeyService() { forgetKeys(); }

QCoro::Task<void> DeviceKeyService::init()
{
    const OwnedStorage storage(this, storage_);
    const auto id = co_await storage.read(kDeviceIdKey);
    const auto privateText = co_await storage.read(kPrivateKeyKey);
    const auto publicText = co_await storage.read(kPublicKeyKey);
    // The service may have ended during the reads, so the results stay in locals and no member is
    // touched before this test.
    if (storage.ownerEnded())
        co_return;
    deviceId_ = id;
    if (!privateText || !publicText)
        co_return; // one key without the other: load neither, touch nothing
    auto privateKey = decodeKey(*privateText);
    auto publicKey = decodeKey(*publicText);
    if (!privateKey || !publicKey) {
        // The reason names no key material.
        qCWarning(lcDevice).noquote() << "DeviceKeyService: corrupt stored keys, clearing: "
                + QStringLiteral("a stored key is not Base64 of %1 bytes").arg(keySize);
        // clearKeys() reaches only the members, and this key is still a local, so it is zeroed
        // here.
        wipe(privateKey);
        co_await clearKeys();
        co_return;
    }
    privateKey_ = std::move(privateKey);
    publicKey_ = std::move(publicKey);
}

// A new key pair alone is not enough: the id arrives separately, through setDeviceId() or init().
bool DeviceKeyService::isRegistered() const { return deviceId_ && privateKey_ && publicKey_; }

QCoro::Task<void> DeviceKeyService::setDeviceId(QString id)
{
    // Set in memory before the write, so isRegistered() can turn true while the write is still
    // pending.
    deviceId_ = id;
    co_await storage_.write(kDeviceIdKey, id);
}

QCoro::Task<void> DeviceKeyService::generateKeypair()
{
    forgetKeys();
    privateKey_ = secureRandomBytes(keySize);
    publicKey_ = QCryptographicHash::hash(*privateKey_, QCryptographicHash::Sha256);
    // Both texts are made before the first await; after it the service, and the members they come
    // from, may be gone.
    const QString privateText = QString::fromLatin1(privateKey_->toBase64());
    const QString publicText = QString::fromLatin1(publicKey_->toBase64());
    const OwnedStorage storage(this, storage_);
    co_await storage.write(kPrivateKeyKey, privateText);
    co_await storage.write(kPublicKeyKey, publicText);
}

std::optional<QString> DeviceKeyService::publicKeyPem() const
{
    if (!publicKey_)
        return std::nullopt;
    return QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + QString::fromLatin1(publicKey_->toBase64())
        + QStringLiteral("\n-----END PUBLIC KEY-----");
}

std::optional<QString> DeviceKeyService::publicKeyHash() const
{
    if (!publicKey_)
        return std::nullopt;
    return QString::fromLatin1(QCryptographicHash::hash(*publicKey_, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> DeviceKeyService::signNonce(const QByteArray &nonce) const
{
    if (!privateKey_)
        return std::nullopt;
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(nonce, *privateKey_, QCryptographicHash::Sha256).toHex());
}

bool DeviceKeyService::verifyNonce(const QByteArray &nonce, const QString &signature) const
{
    const auto expected = signNonce(nonce);
    if (!expected)
        return false;
    // CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not
    // tell how much of a signature matched. The sizes are compared first because it reads equally
    // many bytes from both. The match is on lower-case hex, 64 digits for SHA-256.
    const QByteArray a = expected->toLatin1();
    const QByteArray b = signature.toLatin1();
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool DeviceKeyService::proveOwnership(const QString &expectedDigest) const
{
    if (!privateKey_ || !publicKey_)
        return false;
    // A fresh nonce is signed and checked with the key held here; the public value's hash must
    // then equal the expected digest, in lower-case hex as toHex() writes it.
    const QByteArray nonce = secureRandomBytes(keySize);
    const auto signature = signNonce(nonce);
    if (!signature || !verifyNonce(nonce, *signature))
        return false;
    return publicKeyHash() == expectedDigest;
}

QHash<QString, QString> DeviceKeyService::forget()
{
    // The values are copied out before the wipe, in the same Base64 form generateKeypair() stores.
    // A value not in memory gets no entry.
    QHash<QString, QString> held;
    if (deviceId_)
        held.insert(kDeviceIdKey, *deviceId_);
    if (privateKey_)
        held.insert(kPrivateKeyKey, QString::fromLatin1(privateKey_->toBase64()));
    if (publicKey_)
        held.insert(kPublicKeyKey, QString::fromLatin1(publicKey_->toBase64()));
    deviceId_.reset();
    forgetKeys();
    return held;
}

QCoro::Task<void> DeviceKeyService::clear()
{
    deviceId_.reset();
    // Taken before the await, so that the last removal does not go through a member of a service
    // that may have ended.
    const OwnedStorage storage(this, storage_);
    co_await clearKeys();
    co_await storage.remove(kDeviceIdKey);
}

QCoro::Task<void> DeviceKeyService::clearKeys()
{
    forgetKeys();
    const OwnedStorage storage(this, storage_);
    co_await storage.remove(kPrivateKeyKey);
    co_await storage.remove(kPublicKeyKey);
}

void DeviceKeyService::forgetKeys()
{
    wipe(privateKey_);
    wipe(publicKey_);
}

} // namespace quorvel
