#include "platform/owned_storage.h"

namespace quorvel {

// Each call keeps what it needs in its own frame: the OwnedStorage it was called on may be a
// temporary of work that did not wait for it.

QCoro::Task<std::optional<QString>> OwnedStorage::read(QString key) const
{
    const QPointer<const QObject> owner = owner_;
    SecureStorage *storage = storage_;
    if (!owner)
        co_return std::nullopt;
    std::optional<QString> value = co_await storage->read(key);
    if (!owner)
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<StoredSecret> OwnedStorage::readStored(QString key) const
{
    const QPointer<const QObject> owner = owner_;
    SecureStorage *storage = storage_;
    if (!owner)
        co_return StoredSecret{};
    StoredSecret stored = co_await storage->readStored(key);
    if (!owner)
        co_return StoredSecret{};
    co_return stored;
}

QCoro::Task<bool> OwnedStorage::write(QString key, QString value) const
{
    const QPointer<const QObject> owner = owner_;
    SecureStorage *storage = storage_;
    if (!owner)
        co_return false;
    const bool stored = co_await storage->write(key, value);
    co_return stored && owner;
}

QCoro::Task<bool> OwnedStorage::remove(QString key) const
{
    const QPointer<const QObject> owner = owner_;
    SecureStorage *storage = storage_;
    if (!owner)
        co_return false;
    const bool removed = co_await storage->remove(key);
    co_return removed && owner;
}

QCoro::Task<bool> OwnedStorage::removeHolding(QString key, QString expected) const
{
    const QPointer<const QObject> owner = owner_;
    SecureStorage *storage = storage_;
    if (!owner)
        co_return false;
    const bool removed = co_await storage->removeHolding(key, expected);
    co_return removed && owner;
}

bool OwnedStorage::readsUnanswered() const { return !owner_ || storage_->readsUnanswered(); }

void OwnedStorage::forgetUnstored(const QString &key, const QString &value) const
{
    if (owner_)
        storage_->forgetUnstored(key, value);
}

} // namespace quorvel
