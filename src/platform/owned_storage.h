#pragma once

#include "platform/secure_storage.h"

#include <QObject>
#include <QPointer>

namespace quorvel {

// Secure storage as one owner uses it across waits. An owner (a service) holds its storage by
// reference, and the storage is promised to live only as long as its owner: work of the owner
// that waits for a keychain job may outlive both (a copy of the program ends while a read is on
// its way). So every call here asks the storage only while its owner lives, and one whose owner
// ended while it waited answers as a storage that brought no data would (unread, nothing stored).
// Work that goes on after such an answer asks the storage nothing more, whatever it calls next;
// it checks ownerEnded() before it touches anything of its owner.
//
// A small value: kept in the waiting work (a local or a by-value parameter), never shared.
class OwnedStorage {
public:
    OwnedStorage(const QObject *owner, SecureStorage &storage)
        : owner_(owner)
        , storage_(&storage)
    {}

    bool ownerEnded() const { return owner_.isNull(); }

    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<StoredSecret> readStored(QString key) const;
    // False when the owner ended (before, or while the storage answered).
    QCoro::Task<bool> write(QString key, QString value) const;
    QCoro::Task<bool> remove(QString key) const;
    QCoro::Task<bool> removeHolding(QString key, QString expected) const;
    QCoro::Task<bool> storeWaiting(QString key) const;
    // No wait: the storage's own answers while the owner lives.
    bool readsUnanswered() const;
    void forgetUnstored(const QString &key, const QString &value) const;

private:
    QPointer<const QObject> owner_;
    SecureStorage *storage_;
};

} // namespace quorvel
