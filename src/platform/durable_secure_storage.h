#pragma once

#include "platform/secure_storage.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>

namespace quorvel {

// Secure storage that loses nothing when the storage under it does not take a value (the
// keychain timed out while the system asked the member to unlock it, say). Such a value is held
// in memory, read back from there, and written again in the background, with a growing wait,
// until the storage takes it, the key is removed (a sign-out) or the program ends. While a
// secret lives in memory only, hasUnsaved() is true: after a restart it would be gone.
class DurableSecureStorage final : public QObject, public SecureStorage {
    Q_OBJECT
public:
    // The storage under it must outlive it.
    explicit DurableSecureStorage(SecureStorage &inner, QObject *parent = nullptr);
    ~DurableSecureStorage() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    // False when the value is held in memory for now (it is still read back and written later).
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    bool hasUnsaved() const { return unsaved_; }
    bool isRetrying() const { return !waiting_.isEmpty(); }

Q_SIGNALS:
    // A secret now lives in memory only (true), or the last such one was stored or removed
    // (false). Said once per change.
    void unsavedChanged(bool unsaved);

private:
    // The key's latest change did not reach the storage under it: it goes with the retries.
    void wait(const QString &key);
    void refreshUnsaved();
    void scheduleRetry();
    QCoro::Task<void> retry();

    SecureStorage &inner_;
    // Every value written (or removed: nullopt) in this run: the truth for reads.
    QHash<QString, std::optional<QString>> known_;
    QStringList waiting_; // keys whose latest change the storage has not taken, oldest first
    QTimer retryTimer_;
    std::chrono::milliseconds backoff_{0};
    bool retrying_ = false;
    bool unsaved_ = false;
};

} // namespace quorvel
