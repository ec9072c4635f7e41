#include "platform/secure_storage.h"

namespace quorvel {

QCoro::Task<StoredSecret> SecureStorage::readStored(QString key)
{
    const bool unansweredBefore = readsUnanswered();
    const std::optional<QString> value = co_await read(key);
    if (value)
        co_return StoredSecret{StoredSecret::State::found, *value};
    // A storage that only says so for a whole run: a read that turned it unanswered read nothing.
    if (readsUnanswered() && !unansweredBefore)
        co_return StoredSecret{};
    co_return StoredSecret{StoredSecret::State::absent, QString()};
}

QCoro::Task<bool> SecureStorage::removeHolding(QString key, QString expected)
{
    const StoredSecret stored = co_await readStored(key);
    if (stored.unread())
        co_return false;
    if (!stored.found() || stored.value != expected)
        co_return true;
    co_return co_await remove(key);
}

} // namespace quorvel
