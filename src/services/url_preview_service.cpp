/*
 * Builds link previews from web pages. `fetch()` normalizes the address, answers from the cache if
 * it can, and otherwise joins or starts the flight for that address in `inFlight_`. The flight
 * runs `fetchInternal()`, which downloads, decodes and parses the page and caches the outcome, a
 * miss included.
 */
#include "services/url_preview_service.h"

#include "base/log.h"
#include "platform/clock.h"
#include "services/guarded_fetch.h"
#include "services/single_flight.h"

#include <QCoroFuture>
#include <QStringDecoder>

namespace quorvel {

namespace {

bool isHtml(const QByteArray &contentType)
{
    // Parameters are cut off first: `Text/HTML; charset=utf-8` compares as `text/html`.
    const QByteArray type = contentType.split(';').constFirst().trimmed().toLower();
    return type == "text/html" || type == "application/xhtml+xml";
}

// The body as text in the character set the reply names, else UTF-8.
QString decodeBody(const QByteArray &contentType, const QByteArray &body)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            // The 8 skips `charset=`, and quotes are removed, so `charset="ISO-8859-1"` works. A
            // name the decoder doesn't know falls through to UTF-8.
            QStringDecoder decoder(p.mid(8).replace('"', "").constData());
            if (decoder.isValid())
                return decoder.decode(body);
        }
    }
    return QString::fromUtf8(body);
}

} // namespace

UrlPreviewService::UrlPreviewService(AddressPolicy policy, QObject *parent)
    : QObject(parent)
    , fetcher_(new GuardedFetcher(std::move(policy), this))
{}

UrlPreviewService::~UrlPreviewService() = default;

QCoro::Task<std::optional<UrlPreviewData>> UrlPreviewService::fetch(QString address)
{
    const std::optional<QUrl> url = normalizePreviewUrl(address);
    if (!url)
        co_return std::nullopt;
    const QString key = url->toString(QUrl::FullyEncoded);
    // A hit may hold empty data: a remembered miss is returned without a new download.
    if (const auto cached = cache_.lookup(key, Clock::instance().nowMicros()))
        co_return cached->data;
    std::shared_ptr<Flight> &slot = inFlight_[key];
    if (!slot)
        slot = std::make_shared<Flight>();
    // A copy, not the reference: `slot` points into the hash and may dangle once other calls
    // change it during the await.
    const std::shared_ptr<Flight> flight = slot;
    QPointer<UrlPreviewService> self(this);
    const QUrl target = *url;
    QFuture<std::optional<UrlPreviewData>> pending = flight->run([this, target] { return fetchInternal(target); });
    const std::optional<UrlPreviewData> result = co_await pending;
    // Several askers resume from one flight, and a newer one may already sit under this key. Only
    // the entry of this finished flight is removed.
    if (self && inFlight_.value(key) == flight && !flight->running())
        inFlight_.remove(key);
    co_return result;
}

QCoro::Task<std::optional<UrlPreviewData>> UrlPreviewService::fetchInternal(QUrl url)
{
    ++fetchesStarted_;
    QPointer<UrlPreviewService> self(this);
    const QString key = url.toString(QUrl::FullyEncoded);
    GuardedFetchOptions options;
    options.accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
    options.userAgent = "Quorvel-ChatPreview/1.0";
    options.total = fetchBound;
    options.maxBytes = maxBodyBytes;
    options.keepTruncated = true;
    const GuardedFetchResult reply = co_await fetcher_->get(url, options);
    // Once the service is gone, its cache is too, so nothing is remembered.
    if (!self)
        co_return std::nullopt;
    std::optional<UrlPreviewData> data;
    if (!reply.ok)
        qCDebug(lcChat).noquote() << QStringLiteral("Link preview: no page: ") + reply.error;
    else if (reply.status >= 200 && reply.status <= 399 && isHtml(reply.contentType) && !reply.body.isEmpty())
        data = parseUrlPreview(decodeBody(reply.contentType, reply.body), url);
    // `data` is still empty after a failed fetch, a status outside 200 to 399, a non-HTML type or
    // an empty body, and is stored all the same.
    remember(key, data);
    co_return data;
}

void UrlPreviewService::remember(const QString &address, const std::optional<UrlPreviewData> &data)
{
    cache_.remember(address, data, Clock::instance().nowMicros());
}

} // namespace quorvel
