/*
 * Runs HTTP exchanges over one QNetworkAccessManager and turns their endings into an HttpResult.
 * send() picks the limits and hands everything by value to the exchange() coroutine, which waits
 * for its turn in the shared queue, sends the request, lets an ExchangeWatch follow the reply and
 * then sorts the ending into response, cut-off, drop or failure. The client may be destroyed while
 * an exchange waits, so the coroutine holds the network objects through guarded pointers and tests
 * them after waiting. Small helpers read and write JSON and withhold log text that looks like it
 * carries a credential.
 */
#include "services/plain_http_client.h"

#include "base/until_signal.h"
#include "platform/timings.h"
#include "services/exchange_queue.h"
#include "services/exchange_watch.h"
#include "services/reply_budget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace quorvel {

namespace {

bool sameName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

std::optional<QByteArray> findHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (sameName(h.first, name))
            return h.second;
    return std::nullopt;
}

// A repeated name keeps its last value here, while header() returns the first; names differing
// only in letter case stay separate entries.
QMap<QString, QString> toMap(const HttpHeaders &headers)
{
    QMap<QString, QString> map;
    for (const auto &h : headers)
        map.insert(QString::fromLatin1(h.first), QString::fromLatin1(h.second));
    return map;
}

} // namespace

namespace {

// The reply's head as a response, without a body.
HttpResponse headOf(const QNetworkReply &reply, const QVariant &status)
{
    HttpResponse response;
    response.statusCode = status.toInt();
    response.reasonPhrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.headers = reply.rawHeaderPairs();
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        response.contentLength = length.toLongLong();
    return response;
}

QCoro::Task<HttpResult> exchange(QPointer<QNetworkAccessManager> nam, std::shared_ptr<ExchangeQueue> queue,
                                 HttpRequest request, std::chrono::milliseconds bound, std::optional<qint64> maxBody,
                                 PastTheCap pastTheCap, std::shared_ptr<ReplyBudget> budget,
                                 std::shared_ptr<RequestLeash> leash)
{
    const std::unique_ptr<ExchangeTurn> turn = ExchangeQueue::ask(queue, leash, request.url, bound);
    // Awaited only while undecided, since a signal emitted earlier would never arrive.
    if (turn->waiting())
        co_await untilSignal(turn.get(), &ExchangeTurn::decided);
    if (std::optional<HttpResult> refused = turn->refusal(leash.get()))
        co_return *refused;
    if (!nam)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    // The bounds start here, as the request leaves, not while it waited for its turn.
    QNetworkReply *raw = sendRequest(*nam, request);
    turn->carry(raw);
    QPointer<QNetworkReply> reply(raw);
    // A caller can lower the limit but not raise it: with a general cap of 5000, asking for 1000
    // gives 1000 and asking for 9000 gives 5000.
    const qint64 cap =
        std::min<qint64>(maxBody.value_or(Timings::current().replyCapBytes), Timings::current().replyCapBytes);
    ExchangeWatch watch(raw, bound, cap, true, std::move(budget));
    if (leash)
        QObject::connect(leash->signal(), &detail::LeashSignal::dropped, &watch, &ExchangeWatch::drop);
    co_await untilSignal(&watch, &ExchangeWatch::ended);

    if (!reply)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read to the end of this coroutine.
    reply->deleteLater();
    // Dropped after the reply came, before it was handed over, is dropped too.
    if (watch.dropped() || (leash && leash->isDropped()))
        co_return HttpResult::dropped(QStringLiteral("request dropped"));
    QByteArray body = watch.takeBody(); // the last piece may still push it over the cap
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The watch's verdicts are read before the reply's own error, because an aborted reply also
    // reports an error and would hide the reason.
    if (watch.tooLarge()) {
        // A body is refused only once its head has come: for a body nobody reads, that is the answer.
        if (pastTheCap == PastTheCap::dropsBody && status.isValid())
            co_return HttpResult::fromResponse(headOf(*reply, status));
        co_return HttpResult::cutOff(HttpResult::Cut::tooLarge, QStringLiteral("reply too large"));
    }
    if (watch.pastDeadline())
        co_return HttpResult::cutOff(HttpResult::Cut::tooLong,
                                     QStringLiteral("timed out after %1 ms in all").arg(bound.count() * 4));
    if (watch.timedOut()) {
        const HttpResult failure =
            HttpResult::failed(QStringLiteral("timed out after %1 ms without progress").arg(bound.count()), true);
        // Only the time-out without progress is told to the turn, not the overall deadline above;
        // requests waiting for a silent server can then be ended too.
        turn->timedOut();
        co_return failure;
    }
    // No status means that no HTTP head arrived, so there is nothing to build a response from.
    if (isTransportError(reply->error()) || !status.isValid())
        co_return HttpResult::failed(reply->errorString());

    HttpResponse response = headOf(*reply, status);
    response.body = std::move(body);
    co_return HttpResult::fromResponse(std::move(response));
}

} // namespace

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // The header moves to the end: setting Accept on a list of Accept, Range, accept leaves Range,
    // Accept.
    headers.removeIf([&name](const auto &h) { return sameName(h.first, name); });
    headers.append(qMakePair(name, value));
}

std::optional<QByteArray> HttpRequest::header(const QByteArray &name) const { return findHeader(headers, name); }
QMap<QString, QString> HttpRequest::headerMap() const { return toMap(headers); }

std::optional<QByteArray> HttpResponse::header(const QByteArray &name) const { return findHeader(headers, name); }
QMap<QString, QString> HttpResponse::headerMap() const { return toMap(headers); }

HttpResult HttpResult::fromResponse(HttpResponse response)
{
    HttpResult result;
    result.response_ = std::move(response);
    return result;
}

HttpResult HttpResult::cutOff(Cut why, QString message)
{
    // tooLong also counts as timedOut(), so a caller testing that alone covers both kinds of
    // time-out; tooLarge does not.
    HttpResult result = failed(std::move(message), why == Cut::tooLong);
    result.cut_ = why;
    return result;
}

HttpResult HttpResult::failed(QString message, bool timedOut)
{
    HttpResult result;
    result.error_ = std::move(message);
    result.timedOut_ = timedOut;
    return result;
}

HttpResult HttpResult::dropped(QString message)
{
    HttpResult result = failed(std::move(message));
    result.dropped_ = true;
    return result;
}

HttpResult HttpResult::notSent(QString message)
{
    HttpResult result = failed(std::move(message));
    result.notSent_ = true;
    return result;
}

void RequestLeash::drop()
{
    if (dropped_)
        return;
    // Set before the signal, so a receiver that calls drop() again returns at once, and exchange()
    // finds it set even if the reply has already ended.
    dropped_ = true;
    Q_EMIT signal_.dropped();
}

// The queue is shared with the running exchanges, so it can outlive a client destroyed under them.
PlainHttpClient::PlainHttpClient(QObject *parent)
    : QObject(parent)
    , nam_(new QNetworkAccessManager(this))
    , queue_(std::make_shared<ExchangeQueue>(kOnTheirWay))
{}

// Whoever still waits is told from the event loop; the replies on their way go with the manager.
PlainHttpClient::~PlainHttpClient() { queue_->close(); }

QCoro::Task<HttpResult> PlainHttpClient::send(HttpRequest request, std::optional<std::chrono::milliseconds> bound,
                                              std::optional<qint64> maxBodyBytes, PastTheCap pastTheCap,
                                              std::shared_ptr<RequestLeash> leash)
{
    // A changed cap gives a new budget; an unchanged one is reused, so that concurrent exchanges
    // draw on the same one. A cap of 8000 gives the arguments 8000 and 1000.
    const qint64 cap = Timings::current().replyCapBytes;
    // Exchanges under way keep the budget they started with.
    if (!budget_ || budget_->cap() != cap)
        budget_ = std::make_shared<ReplyBudget>(cap, cap / 8);
    return exchange(nam_, queue_, std::move(request), bound.value_or(Timings::current().requestTimeout), maxBodyBytes,
                    pastTheCap, budget_, std::move(leash));
}

std::optional<QJsonObject> readJsonObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Valid JSON of another kind, such as [1], is refused too; {} gives an empty object, not
    // nullopt.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QByteArray orderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, value] : members) {
        // Each piece is written by the JSON writer inside a one-element array, then unwrapped.
        const QByteArray k = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        const QByteArray v = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        if (!first)
            out += ',';
        first = false;
        // The brackets are cut off: key a with value 1 is written as ["a"] and [1], giving "a":1.
        // The writer does the escaping, and a key listed twice is written twice.
        out += k.mid(1, k.size() - 2) + ':' + v.mid(1, v.size() - 2);
    }
    out += '}';
    return out;
}

QString bodyForLog(const QByteArray &body)
{
    // A JSON Web Token begins with the Base64 of '{"'; the rest are the keys our replies carry
    // credentials under.
    static const QRegularExpression credential(
        QStringLiteral(
            R"re(eyJ[A-Za-z0-9_-]*\.|"(access|refresh|oac|token|access_token|refresh_token|id_token|private_key)"\s*:)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(body);
    // One match withholds the whole body: {"oac": "x"} becomes [12 bytes withheld]. The closing
    // quote is part of the pattern, so the key "token_type" alone does not match.
    if (credential.match(text).hasMatch())
        return QStringLiteral("[%1 bytes withheld]").arg(body.size());
    return text;
}

} // namespace quorvel
