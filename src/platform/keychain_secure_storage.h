#pragma once

#include "platform/secure_storage.h"

#include <QObject>
#include <chrono>

namespace quorvel {

// Secrets in the system keychain; never in a plain file. A write or removal the keychain did not
// take (it timed out, say while the system asks the member to unlock the keyring, or failed)
// reports false and keeps nothing: DurableSecureStorage holds such values and writes them again.
// When the keychain is missing altogether, every job fails at once (one warning, without values).
class KeychainSecureStorage final : public QObject, public SecureStorage {
    Q_OBJECT
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Quorvel"), QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    bool isUnavailable() const { return unavailable_; }

private:
    void markUnavailable(const QString &reason);

    QString service_;
    bool unavailable_ = false;   // no keychain at all: nothing is tried any more
    bool readsTimedOut_ = false; // a read got no answer: later reads answer nothing at once
};

} // namespace quorvel
