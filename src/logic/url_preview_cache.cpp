/*
 * Keeps preview outcomes in a list ordered by last use, with a hash from address to list node for
 * quick lookup; the two must change together.
 */
#include "logic/url_preview_cache.h"

namespace quorvel {

std::optional<UrlPreviewCache::Entry> UrlPreviewCache::lookup(const QString &address, qint64 nowMicros)
{
    const auto found = index_.constFind(address);
    if (found == index_.cend())
        return std::nullopt;
    const Order::iterator it = *found;
    // An expired entry stays in place until remember overwrites it or evicts it.
    if (nowMicros >= it->second.expiresAtMicros)
        return std::nullopt;
    // Splicing moves the node without invalidating iterators, so index_ needs no update.
    order_.splice(order_.begin(), order_, it);
    return it->second;
}

void UrlPreviewCache::remember(const QString &address, std::optional<UrlPreviewData> data, qint64 nowMicros)
{
    const qint64 lifetime = data ? hitLifetimeSecs : missLifetimeSecs;
    Entry entry{std::move(data), nowMicros + lifetime * 1000000};
    const auto found = index_.constFind(address);
    if (found != index_.cend()) {
        (*found)->second = std::move(entry);
        order_.splice(order_.begin(), order_, *found);
        return;
    }
    order_.emplace_front(address, std::move(entry));
    index_.insert(address, order_.begin());
    while (index_.size() > capacity_ && !order_.empty()) {
        // The index entry goes first, as its key is read from the node.
        index_.remove(order_.back().first);
        order_.pop_back();
    }
}

} // namespace quorvel
