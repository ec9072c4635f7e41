#pragma once

#include "logic/url_preview_meta.h"

#include <QHash>
#include <QString>
#include <list>
#include <optional>

namespace quorvel {

// Remembered preview outcomes by normalized address: a hit for 30 minutes, a miss (no data) for
// 10. At most `capacity` entries; the least recently used goes first.
class UrlPreviewCache {
public:
    static constexpr qint64 hitLifetimeSecs = 1800;
    static constexpr qint64 missLifetimeSecs = 600;

    explicit UrlPreviewCache(qsizetype capacity = 500)
        : capacity_(capacity)
    {}

    struct Entry {
        std::optional<UrlPreviewData> data; // absent for a remembered miss
        qint64 expiresAtMicros = 0;
    };

    // The entry while it is fresh at `nowMicros` (a miss too); absent when none or expired.
    std::optional<Entry> lookup(const QString &address, qint64 nowMicros);
    void remember(const QString &address, std::optional<UrlPreviewData> data, qint64 nowMicros);

    qsizetype size() const { return index_.size(); }
    qsizetype capacity() const { return capacity_; }

private:
    using Order = std::list<std::pair<QString, Entry>>;
    qsizetype capacity_;
    Order order_; // most recently used first
    QHash<QString, Order::iterator> index_;
};

} // namespace quorvel
