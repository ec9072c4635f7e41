#pragma once

#include "platform/secure_storage.h"

#include <QHash>
#include <QObject>
#include <chrono>

namespace quorvel {

// Secrets in the system keychain. When the keychain cannot be reached the values live in memory
// for the rest of the session instead (one warning, without values); never in a plain file.
class KeychainSecureStorage final : public QObject, public SecureStorage {
    Q_OBJECT
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Quorvel"), QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    bool usingMemory() const { return memoryOnly_; }

private:
    void switchToMemory(const QString &reason);

    QString service_;
    bool memoryOnly_ = false;
    QHash<QString, QString> memory_;
};

} // namespace quorvel
