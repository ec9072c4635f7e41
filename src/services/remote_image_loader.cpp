/*
 * Fetches a picture's bytes through a guarded fetcher built on the given address policy. A bad
 * address, a failed fetch and a status outside 2xx all end the same way for the caller, with
 * nothing.
 */
#include "services/remote_image_loader.h"

#include "base/api_config.h"
#include "base/log.h"
#include "services/guarded_fetch.h"


namespace quorvel {

RemoteImageLoader::RemoteImageLoader(AddressPolicy policy, QObject *parent)
    : QObject(parent)
    , fetcher_(new GuardedFetcher(std::move(policy), this))
{}

RemoteImageLoader::~RemoteImageLoader() = default;

QCoro::Task<std::optional<QByteArray>> RemoteImageLoader::load(QString address, MediaOrigin origin)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!AddressPolicy::isWebAddress(url))
        co_return std::nullopt;
    GuardedFetchOptions options;
    options.accept = "image/*";
    options.total = bound;
    options.maxBytes = maxBytes;
    // Part of a picture is of no use, so a body over the limit is not kept cut short.
    options.keepTruncated = false;
    // Uploads live on the backend, which may be this machine during development.
    if (origin == MediaOrigin::embed)
        options.trustedOrigin = ApiConfig::baseUri();
    QPointer<GuardedFetcher> fetcher = fetcher_;
    const GuardedFetchResult reply = co_await fetcher->get(url, options);
    // Being ok is not enough: an ok reply with status 404 also gives nothing, and is logged as
    // "status 404" rather than with an error text.
    if (!reply.ok || reply.status < 200 || reply.status > 299) {
        qCDebug(lcChat).noquote() << QStringLiteral("Picture not loaded: ")
                + (reply.ok ? QStringLiteral("status %1").arg(reply.status) : reply.error);
        co_return std::nullopt;
    }
    co_return reply.body;
}

} // namespace quorvel
