#include "platform/owned_storage.h"

namespace quorvel {

namespace {

// Asks the storage only while its owner lives, and hands on its answer only while the owner
// still lives; otherwise `none`. Each call keeps what it needs in its own frame: the
// OwnedStorage it was called on may be a temporary of work that did not wait for it. `ask` only
// starts the storage's call (the storage copies what it needs).
template<typename T, typename Ask>
QCoro::Task<T> whileOwned(QPointer<const QObject> owner, Ask ask, T none)
{
    if (!owner)
        co_return none;
    T answer = co_await ask();
    if (!owner)
        co_return none;
    co_return answer;
}

} // namespace

QCoro::Task<std::optional<QString>> OwnedStorage::read(QString key) const
{
    SecureStorage *storage = storage_;
    return whileOwned<std::optional<QString>>(owner_, [storage, key] { return storage->read(key); }, std::nullopt);
}

QCoro::Task<StoredSecret> OwnedStorage::readStored(QString key) const
{
    SecureStorage *storage = storage_;
    return whileOwned<StoredSecret>(owner_, [storage, key] { return storage->readStored(key); }, StoredSecret{});
}

QCoro::Task<bool> OwnedStorage::write(QString key, QString value) const
{
    SecureStorage *storage = storage_;
    return whileOwned<bool>(owner_, [storage, key, value] { return storage->write(key, value); }, false);
}

QCoro::Task<bool> OwnedStorage::remove(QString key) const
{
    SecureStorage *storage = storage_;
    return whileOwned<bool>(owner_, [storage, key] { return storage->remove(key); }, false);
}

QCoro::Task<bool> OwnedStorage::removeHolding(QString key, QString expected) const
{
    SecureStorage *storage = storage_;
    return whileOwned<bool>(owner_, [storage, key, expected] { return storage->removeHolding(key, expected); }, false);
}

QCoro::Task<bool> OwnedStorage::storeWaiting(QString key) const
{
    SecureStorage *storage = storage_;
    return whileOwned<bool>(owner_, [storage, key] { return storage->storeWaiting(key); }, false);
}

bool OwnedStorage::readsUnanswered() const { return !owner_ || storage_->readsUnanswered(); }

void OwnedStorage::forgetUnstored(const QString &key, const QString &value) const
{
    if (owner_)
        storage_->forgetUnstored(key, value);
}

} // namespace quorvel
