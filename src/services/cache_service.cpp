/*
 * Keeps each text and its time stamp as two separate preferences, so that an entry can be read
 * back without a stamp and its age judged without loading the text.
 */
#include "services/cache_service.h"

#include "base/date_time.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"

namespace quorvel {

namespace {

QString textKey(const QString &key) { return QStringLiteral("cache_") + key; }
QString stampKey(const QString &key) { return QStringLiteral("cache_") + key + QStringLiteral("_ts"); }

} // namespace

bool CacheService::putCachedEntry(const QString &key, const QString &text)
{
    // Both writes are tried even when the first fails, so a false result may leave only one of the
    // two updated.
    const bool textStored = prefs_.setString(textKey(key), text);
    const bool stampStored = prefs_.setString(stampKey(key), Clock::instance().now().toLocal().toIsoString());
    return textStored && stampStored;
}

std::optional<CachedEntry> CacheService::getCachedEntry(const QString &key) const
{
    const auto text = prefs_.getString(textKey(key));
    if (!text)
        return std::nullopt;
    return CachedEntry{*text, prefs_.getString(stampKey(key))};
}

bool CacheService::isFresh(const QString &key, qint64 ttlSeconds) const
{
    const auto stamp = prefs_.getString(stampKey(key));
    if (!stamp)
        return false;
    const auto storedAt = DateTime::parse(*stamp);
    if (!storedAt)
        return false;
    // With a ttl of 60 the limit is 60000000 microseconds: an age of 59.9 s is fresh, exactly 60 s
    // is not.
    const qint64 ageMicros = Clock::instance().now().microsSinceEpoch() - storedAt->microsSinceEpoch();
    return ageMicros < ttlSeconds * 1000000;
}

} // namespace quorvel
