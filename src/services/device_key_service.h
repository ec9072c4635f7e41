#pragma once

#include "platform/secure_storage.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace quorvel {

// This machine's device id and key material. The private value is 32 secure random bytes, the
// public value its SHA-256 digest; both live in secure storage only, as padded Base64.
class DeviceKeyService : public QObject {
    Q_OBJECT
public:
    explicit DeviceKeyService(SecureStorage &storage, QObject *parent = nullptr);
    ~DeviceKeyService() override;

    QCoro::Task<void> init();
    bool isRegistered() const;
    QCoro::Task<void> setDeviceId(QString id);
    QCoro::Task<void> generateKeypair();

    std::optional<QString> publicKeyPem() const;
    std::optional<QString> publicKeyHash() const;                    // lower-case hex SHA-256 of the public value
    std::optional<QString> signNonce(const QByteArray &nonce) const; // hex HMAC-SHA256
    bool verifyNonce(const QByteArray &nonce, const QString &signature) const;
    bool proveOwnership(const QString &expectedDigest) const;
    QCoro::Task<void> clear();
    // Forgets the device's id and keys in memory only (an end: the keyring's slots are removed
    // where they still hold them). What each slot held, by slot.
    QHash<QString, QString> forget();

    const std::optional<QString> &deviceId() const { return deviceId_; }
    const std::optional<QByteArray> &publicKey() const { return publicKey_; }
    bool hasPrivateKey() const { return privateKey_.has_value(); }

    static constexpr int keySize = 32;

private:
    QCoro::Task<void> clearKeys();
    void forgetKeys();

    SecureStorage &storage_;
    std::optional<QString> deviceId_;
    std::optional<QByteArray> privateKey_;
    std::optional<QByteArray> publicKey_;
};

} // namespace quorvel
