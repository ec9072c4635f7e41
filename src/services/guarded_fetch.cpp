/*
 * Fetches a web address hop by hop under one shared time budget, and answers whether an address
 * may be handed to another component. Each hop checks the URL, then the host name, then the
 * resolved addresses, and only then sends the request to the first of those addresses. Name
 * look-ups and exchanges both wait on a Waiter, which ends either by its source or by its
 * deadline. A redirect goes back to the top of the loop, so the new URL passes the same checks.
 */
#include "services/guarded_fetch.h"

#include "base/log.h"
#include "base/until_signal.h"
#include "services/exchange_watch.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace quorvel {

namespace {

// Keeps nothing and hands out nothing.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Announces once, from the event loop, that a wait ended: by its source or by its deadline.
class Waiter : public QObject {
    Q_OBJECT
public:
    // The timer is armed at once, so the deadline runs from construction and not from the
    // co_await. A spent budget of 0 becomes 1 ms.
    explicit Waiter(std::chrono::milliseconds deadline)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            expired_ = true;
            end();
        });
        timer_.start(std::max(deadline, std::chrono::milliseconds(1)));
    }
    // The first call wins: it stops the timer, so a source that ends in time leaves expired_
    // false, and later calls return early.
    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        timer_.stop();
        // Queued, so an end() that comes before the caller has connected to the signal is still
        // heard once the event loop runs.
        QMetaObject::invokeMethod(this, &Waiter::ended, Qt::QueuedConnection);
    }
    bool expired() const { return expired_; }

Q_SIGNALS:
    void ended();

private:
    QTimer timer_;
    bool ended_ = false;
    bool expired_ = false;
};

struct Lookup {
    QList<QHostAddress> addresses;
    QString error;
};

QCoro::Task<Lookup> resolve(QString host, std::chrono::milliseconds deadline)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        co_return Lookup{{literal}, QString()};
    auto waiter = std::make_unique<Waiter>(deadline);
    // Shared with the callback, which therefore writes to valid memory whatever has become of this
    // coroutine.
    auto result = std::make_shared<Lookup>();
    QPointer<Waiter> w = waiter.get();
    const int id = QHostInfo::lookupHost(host, waiter.get(), [result, w](const QHostInfo &info) {
        if (info.error() != QHostInfo::NoError)
            result->error = info.errorString();
        result->addresses = info.addresses();
        if (w)
            w->end();
    });
    co_await untilSignal(waiter.get(), &Waiter::ended);
    if (waiter->expired()) {
        QHostInfo::abortHostLookup(id);
        co_return Lookup{{}, QStringLiteral("name look-up timed out")};
    }
    co_return *result;
}

// What is left of the whole budget, never negative: of 8000 ms with 3000 gone 5000 remain, with
// 9000 gone 0.
std::chrono::milliseconds remaining(const QElapsedTimer &clock, std::chrono::milliseconds total)
{
    return std::max(std::chrono::milliseconds(0), total - std::chrono::milliseconds(clock.elapsed()));
}

GuardedFetchResult failure(QString error)
{
    GuardedFetchResult out;
    out.error = std::move(error);
    return out;
}

} // namespace

GuardedFetcher::GuardedFetcher(AddressPolicy policy, QObject *parent)
    : QObject(parent)
    , policy_(std::move(policy))
    , nam_(new QNetworkAccessManager(this))
{
    // The manager takes ownership of the jar.
    nam_->setCookieJar(new NoCookies(nam_));
    nam_->setProxy(QNetworkProxy::NoProxy);
    // With strict transport security on, Qt would remember hosts and turn their http URLs into
    // https by itself.
    nam_->setStrictTransportSecurityEnabled(false);
}

GuardedFetcher::~GuardedFetcher() = default;

QCoro::Task<GuardedFetchResult> GuardedFetcher::get(QUrl url, GuardedFetchOptions options)
{
    // The fetcher can be destroyed during any co_await below, so self is tested after each wait
    // before a member is used again.
    QPointer<GuardedFetcher> self(this);
    const AddressPolicy policy = policy_;
    QElapsedTimer clock;
    clock.start();
    // The first request counts as hop 0, so maxRedirects of 5 allows six requests; a sixth
    // redirect ends in the failure after the loop.
    for (int hop = 0; hop <= options.maxRedirects; ++hop) {
        if (!AddressPolicy::isWebAddress(url) || !url.userInfo().isEmpty())
            co_return failure(QStringLiteral("not an http(s) address"));
        QUrl target = url;
        // Judged anew for each hop: a redirect that leaves the trusted origin falls under the
        // policy again.
        const bool trusted = options.trustedOrigin && sameOrigin(url, *options.trustedOrigin);
        if (!trusted) {
            if (!policy.allowsHostName(url.host()))
                co_return failure(QStringLiteral("address refused"));
            const Lookup lookup = co_await resolve(url.host(), remaining(clock, options.total));
            if (!self)
                co_return failure(QStringLiteral("closed"));
            if (!lookup.error.isEmpty() && lookup.addresses.isEmpty())
                co_return failure(lookup.error);
            if (!policy.allowsAll(lookup.addresses))
                co_return failure(QStringLiteral("address refused"));
            // Only the target gets the numeric host; url keeps the name, which the Host header,
            // the certificate check and relative redirects need.
            target.setHost(lookup.addresses.constFirst().toString());
        }

        QNetworkRequest request(target);
        request.setRawHeader("Accept", options.accept);
        request.setRawHeader("User-Agent", options.userAgent);
        if (!trusted) {
            // The name the address was checked for, for the server and the certificate.
            const int port = url.port();
            // An explicit port is repeated: port 8080 gives "example.org:8080", while no port (-1)
            // gives the bare name. The fully encoded host is ASCII, so toLatin1 loses nothing.
            request.setRawHeader("Host", (url.host(QUrl::FullyEncoded) + (port >= 0 ? QStringLiteral(":%1").arg(port)
                                                                                    : QString()))
                                             .toLatin1());
            request.setPeerVerifyName(url.host());
        }
        // Qt must not follow redirects itself, or the next host would be contacted without passing
        // the checks at the top of the loop.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        if (!nam_)
            co_return failure(QStringLiteral("closed"));
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false); // the read-ahead limit holds over HTTP/1.1 only
        QPointer<QNetworkReply> reply = nam_->get(request);
        limitReadAhead(reply, 64 * 1024);
        auto body = std::make_shared<QByteArray>();
        auto capped = std::make_shared<bool>(false);
        const qint64 cap = options.maxBytes;
        // Declared inside the loop, so each hop has its own waiter, armed with what the earlier
        // hops left of the budget. As the context of the connections below, it also ends them when
        // the hop is over.
        Waiter waiter(remaining(clock, options.total));
        QPointer<Waiter> w(&waiter);
        const auto take = [reply, body, capped, cap, w] {
            if (!reply || *capped)
                return;
            // Reads no more than the room left: with a cap of 100 and 70 bytes held, at most 30.
            body->append(reply->read(cap - body->size()));
            // At the cap, an unfinished reply counts as having one more byte. With a cap of 100, a
            // finished reply of exactly 100 bytes is complete, while one still open at 100 is
            // marked capped.
            if (body->size() >= cap && reply->bytesAvailable() + (reply->isFinished() ? 0 : 1) > 0) {
                *capped = true;
                if (w)
                    w->end();
            }
        };
        connect(reply, &QNetworkReply::readyRead, &waiter, take);
        if (!options.keepTruncated) {
            // A reply announced as larger than the cap is refused before its body is read.
            connect(reply, &QNetworkReply::metaDataChanged, &waiter, [reply, capped, cap, w] {
                const QVariant length = reply ? reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
                // A reply that announces no length passes here and is held to the cap by take
                // instead.
                if (length.isValid() && length.toLongLong() > cap && !*capped) {
                    *capped = true;
                    if (w)
                        w->end();
                }
            });
        }
        connect(reply, &QNetworkReply::finished, &waiter, [take, w] {
            // Collects what arrived after the last readyRead before the wait is ended.
            take();
            if (w)
                w->end();
        });
        co_await untilSignal(&waiter, &Waiter::ended);
        if (!self || !reply)
            co_return failure(QStringLiteral("closed"));
        reply->deleteLater();
        if (waiter.expired()) {
            // abort() emits finished while the waiter still exists; its end() then returns early
            // because the wait is already over.
            reply->abort();
            co_return failure(QStringLiteral("timed out"));
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A capped reply is cut off here. With keepTruncated it goes on as a normal result marked
        // truncated. Without a cap or a status, no HTTP answer came and the network error is
        // reported.
        if (*capped) {
            reply->abort();
            if (!options.keepTruncated)
                co_return failure(QStringLiteral("reply too large"));
        } else if (!status.isValid()) {
            co_return failure(reply->errorString());
        }
        const int code = status.toInt();
        const QByteArray location = reply->rawHeader("Location");
        // A redirect whose body reached the cap is not followed but returned as the result.
        if (code >= 300 && code <= 399 && !location.isEmpty() && !*capped) {
            url = url.resolved(QUrl::fromEncoded(location));
            continue;
        }
        GuardedFetchResult out;
        // Any HTTP answer counts as ok, a 404 too; the caller has to look at status.
        out.ok = true;
        out.status = code;
        out.contentType = reply->rawHeader("Content-Type");
        out.body = std::move(*body);
        out.truncated = *capped;
        out.finalUrl = url;
        co_return out;
    }
    co_return failure(QStringLiteral("too many redirects"));
}

// The checks run from cheapest to dearest, so the look-up happens only for an untrusted origin
// whose name the policy allows.
QCoro::Task<bool> admitsAddress(QUrl url, AddressPolicy policy, std::optional<QUrl> trustedOrigin,
                                std::chrono::milliseconds bound)
{
    if (!AddressPolicy::isWebAddress(url))
        co_return false;
    if (trustedOrigin && sameOrigin(url, *trustedOrigin))
        co_return true;
    if (!policy.allowsHostName(url.host()))
        co_return false;
    const Lookup lookup = co_await resolve(url.host(), bound);
    // Stricter than get(): any look-up error refuses the address, even when some addresses came
    // with it.
    co_return lookup.error.isEmpty() && policy.allowsAll(lookup.addresses);
}

} // namespace quorvel

#include "guarded_fetch.moc"
