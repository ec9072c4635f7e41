#include "base/until_signal.h"
#include "services/exchange_queue.h"
#include "services/exchange_watch.h"
#include "services/plain_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <memory>
#include <optional>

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
    qint64 cap = 0;
    qint64 passed = 0;
    bool stopped = false;
    bool tooLarge = false;
};

// The abort waits for the event loop: aborting from inside the reply's own signal corrupts its
// state.
void stop(QNetworkReply *reply, StreamState &state)
{
    state.stopped = true;
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

// Hands what has arrived to the sink; stops the reply when the sink says so, or once the body
// is (or is announced to be) larger than the cap. Called with the head too, so an announced
// length over the cap ends the exchange before any of the body.
void pass(QNetworkReply *reply, StreamState &state)
{
    if (state.stopped)
        return;
    const HttpResponse head = headOf(reply);
    if (head.contentLength && *head.contentLength > state.cap) {
        state.tooLarge = true;
        return stop(reply, state);
    }
    if (reply->bytesAvailable() <= 0)
        return;
    const QByteArray piece = reply->readAll();
    state.passed += piece.size();
    if (state.passed > state.cap) {
        state.tooLarge = true;
        return stop(reply, state);
    }
    if (!state.sink(head, piece))
        stop(reply, state);
}

QCoro::Task<HttpResult> streamExchange(QPointer<QNetworkAccessManager> nam, std::shared_ptr<ExchangeQueue> queue,
                                       HttpRequest request, PlainHttpClient::BodySink sink,
                                       std::chrono::milliseconds bound, qint64 maxBodyBytes,
                                       std::shared_ptr<RequestLeash> leash)
{
    const std::unique_ptr<ExchangeTurn> turn = ExchangeQueue::ask(queue, leash, request.url, bound);
    if (turn->waiting())
        co_await untilSignal(turn.get(), &ExchangeTurn::decided);
    if (std::optional<HttpResult> refused = turn->refusal(leash.get()))
        co_return *refused;
    if (!nam)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    QNetworkReply *raw = sendRequest(*nam, request);
    turn->carry(raw);
    limitReadAhead(raw, kReadBuffer);
    QPointer<QNetworkReply> reply(raw);
    auto state = std::make_shared<StreamState>(StreamState{std::move(sink), maxBodyBytes});
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, state] { pass(raw, *state); });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, state] { pass(raw, *state); });
    // On the heap and let go from the event loop: the coroutine resumes inside the watch's own
    // signal, and may end before that signal returns.
    auto *watch = new ExchangeWatch(raw, bound, std::nullopt, true);
    if (leash)
        QObject::connect(leash->signal(), &detail::LeashSignal::dropped, watch, [watch, state] {
            state->stopped = true; // the sink gets nothing more
            watch->drop();
        });
    co_await untilSignal(watch, &ExchangeWatch::ended);
    const bool timedOut = watch->timedOut();
    const bool pastDeadline = watch->pastDeadline();
    const bool dropped = watch->dropped();
    watch->deleteLater();

    if (!reply)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    reply->deleteLater();
    if (dropped || (leash && leash->isDropped()))
        co_return HttpResult::dropped(QStringLiteral("request dropped"));
    const auto cut = [state, pastDeadline, bound]() -> std::optional<HttpResult> {
        if (pastDeadline)
            return HttpResult::cutOff(HttpResult::Cut::tooLong,
                                      QStringLiteral("timed out after %1 ms in all").arg(bound.count() * 4));
        if (state->tooLarge)
            return HttpResult::cutOff(HttpResult::Cut::tooLarge, QStringLiteral("reply too large"));
        if (state->stopped)
            return HttpResult::failed(QStringLiteral("stopped by the receiver"));
        return std::nullopt;
    };
    if (timedOut && !pastDeadline) {
        const HttpResult failure =
            HttpResult::failed(QStringLiteral("timed out after %1 ms without progress").arg(bound.count()), true);
        turn->timedOut();
        co_return failure;
    }
    if (std::optional<HttpResult> failure = cut())
        co_return *failure;
    if (isTransportError(reply->error()) || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_return HttpResult::failed(reply->errorString());
    pass(reply, *state); // the last piece may still break the cap
    if (std::optional<HttpResult> failure = cut())
        co_return *failure;
    co_return HttpResult::fromResponse(headOf(reply));
}

} // namespace

QCoro::Task<HttpResult> PlainHttpClient::stream(HttpRequest request, BodySink sink, std::chrono::milliseconds bound,
                                                qint64 maxBodyBytes, std::shared_ptr<RequestLeash> leash)
{
    return streamExchange(nam_, queue_, std::move(request), std::move(sink), bound, maxBodyBytes, std::move(leash));
}

} // namespace quorvel
