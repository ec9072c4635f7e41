#include "platform/secure_storage.h"

#include <QTimer>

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

QCoro::Task<bool> SecureStorage::storeWaiting(QString key) { co_return !holdsUnstored(key); }

void SecureStorage::whenAnsweringAgain(QObject *context, std::function<void()> callback)
{
    listeners_.push_back(Listener{context, std::move(callback)});
}

void SecureStorage::announceAnsweringAgain()
{
    std::erase_if(listeners_, [](const Listener &listener) { return !listener.context; });
    // From the event loop: a listener that reads again at once does not run inside the answer.
    for (const Listener &listener : listeners_)
        QTimer::singleShot(0, listener.context.data(), listener.callback);
}

} // namespace quorvel
