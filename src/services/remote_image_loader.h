#pragma once

#include "logic/address_policy.h"

#include <QCoroTask>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace quorvel {

class GuardedFetcher;

// Where a picture's address came from: an attachment (the backend's own files are trusted), or
// the web (a link in a message, a page's preview picture).
enum class MediaOrigin { embed, web };

// Loads pictures that the chat shows by itself, through the address policy, at most 20 MB each.
// No cache of its own; nothing on failure. Decoding is the picture widget's.
class RemoteImageLoader : public QObject {
    Q_OBJECT
public:
    explicit RemoteImageLoader(AddressPolicy policy = AddressPolicy::production(), QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    static constexpr qint64 maxBytes = 20LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds bound{30000};

    // The picture's bytes on a 2xx reply.
    QCoro::Task<std::optional<QByteArray>> load(QString address, MediaOrigin origin);

private:
    GuardedFetcher *fetcher_;
};

} // namespace quorvel
