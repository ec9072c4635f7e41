#include "services/exchange_watch.h"
#include "services/plain_http_client.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <memory>

namespace quorvel {

namespace {

// What is read from the reply so far: at most this much waits in memory between two reads.
constexpr qint64 kReadBuffer = 256 * 1024;

HttpResponse headOf(QNetworkReply *reply)
{
    HttpResponse head;
    head.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    head.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    head.headers = reply->rawHeaderPairs();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        head.contentLength = length.toLongLong();
    return head;
}

struct StreamState {
    PlainHttpClient::BodySink sink;
    bool stopped = false;
};

// Hands what has arrived to the sink; stops the reply when the sink says so. The abort waits
// for the event loop: aborting from inside the reply's own readyRead corrupts its state.
void pass(QNetworkReply *reply, StreamState &state)
{
    if (state.stopped || reply->bytesAvailable() <= 0)
        return;
    if (!state.sink(headOf(reply), reply->readAll())) {
        state.stopped = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

QCoro::Task<HttpResult> streamExchange(QPointer<QNetworkAccessManager> nam, HttpRequest request,
                                       PlainHttpClient::BodySink sink, std::chrono::milliseconds bound)
{
    if (!nam)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    QNetworkReply *raw = sendRequest(*nam, request);
    limitReadAhead(raw, kReadBuffer);
    QPointer<QNetworkReply> reply(raw);
    auto state = std::make_shared<StreamState>(StreamState{std::move(sink)});
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, state] { pass(raw, *state); });
    // On the heap and let go from the event loop: the coroutine resumes inside the watch's own
    // signal, and may end before that signal returns.
    auto *watch = new ExchangeWatch(raw, bound);
    co_await qCoro(watch, &ExchangeWatch::ended);
    const bool timedOut = watch->timedOut();
    watch->deleteLater();

    if (!reply)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    reply->deleteLater();
    if (timedOut)
        co_return HttpResult::failed(QStringLiteral("timed out after %1 ms without progress").arg(bound.count()), true);
    if (state->stopped)
        co_return HttpResult::failed(QStringLiteral("stopped by the receiver"));
    if (isTransportError(reply->error()) || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_return HttpResult::failed(reply->errorString());
    pass(reply, *state);
    if (state->stopped)
        co_return HttpResult::failed(QStringLiteral("stopped by the receiver"));
    co_return HttpResult::fromResponse(headOf(reply));
}

} // namespace

QCoro::Task<HttpResult> PlainHttpClient::stream(HttpRequest request, BodySink sink, std::chrono::milliseconds bound)
{
    return streamExchange(nam_, std::move(request), std::move(sink), bound);
}

} // namespace quorvel
