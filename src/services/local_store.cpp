/*
 * Writes and removes string entries in the preferences store, with event data grouped under a
 * common key prefix. Each change is checked at once, and a failed one reaches the awaiting caller
 * as an exception.
 */
#include "services/local_store.h"

#include "platform/clock.h"
#include "platform/preferences_store.h"

namespace quorvel {

namespace {
void check(bool ok, const PreferencesStore &store, const char *what)
{
    if (!ok)
        throw PreferencesWriteError(std::string("LocalStore.") + what + ": " + store.lastError().toStdString());
}
} // namespace

QCoro::Task<void> LocalStore::init()
{
    // The store is open already; the start-up still waits for this step as for any other.
    co_return;
}

QCoro::Task<void> LocalStore::put(QString key, QString value)
{
    check(store().setString(key, value), store(), "put");
    co_return;
}

// The value goes first: if that write throws, the old time stamp stays. The stamp is local time
// under the key with "__ts" added.
QCoro::Task<void> LocalStore::putCached(QString key, QString value)
{
    co_await put(key, value);
    co_await put(key + QStringLiteral("__ts"), Clock::instance().now().toLocal().toIsoString());
}

QCoro::Task<void> LocalStore::remove(QString key)
{
    check(store().remove(key), store(), "remove");
    co_return;
}

QString LocalStore::eventKey(const QString &eventCode, const QString &key)
{
    return QStringLiteral("event:") + eventCode + QLatin1Char(':') + key;
}

QCoro::Task<void> LocalStore::clearEventData(QString eventCode)
{
    // The closing colon keeps other events apart: clearing "ab" leaves "event:abc:teams" alone.
    // Stamps share their entry's prefix and go with it.
    const QString prefix = QStringLiteral("event:") + eventCode + QLatin1Char(':');
    const QStringList keys = store().keys();
    for (const QString &key : keys)
        if (key.startsWith(prefix))
            co_await remove(key);
}

// Removes the data of all events and keeps every other key; the first failed removal ends the
// loop.
QCoro::Task<void> LocalStore::clearOwned()
{
    const QStringList keys = store().keys();
    for (const QString &key : keys)
        if (key.startsWith(QStringLiteral("event:")))
            co_await remove(key);
}

QCoro::Task<void> LocalStore::clear()
{
    check(store().clear(), store(), "clear");
    co_return;
}

} // namespace quorvel
