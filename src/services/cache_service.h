#pragma once

#include <QString>
#include <optional>

namespace quorvel {

class PreferencesStore;

// A stored text and when it was stored (absent when no time stamp is stored).
struct CachedEntry {
    QString text;
    std::optional<QString> storedAt;
};

// The last good copy of a downloaded text in the preferences store: "cache_<key>" holds the text
// as received, "cache_<key>_ts" the local time of storing in ISO-8601 without a zone.
class CacheService {
public:
    explicit CacheService(PreferencesStore &prefs)
        : prefs_(prefs)
    {}

    // False when either write failed.
    bool putCachedEntry(const QString &key, const QString &text);
    std::optional<CachedEntry> getCachedEntry(const QString &key) const;
    // True when the entry was stored less than ttlSeconds ago (a time in the future counts as
    // fresh); false without a readable time stamp.
    bool isFresh(const QString &key, qint64 ttlSeconds) const;

private:
    PreferencesStore &prefs_;
};

} // namespace quorvel
