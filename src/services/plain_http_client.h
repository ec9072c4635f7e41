#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace quorvel {

class ExchangeQueue;
class ReplyBudget;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A request as our clients send it: method, address, headers in order, body bytes.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;

    // Replaces every header of that name (any letter case) with one of the given value.
    void setHeader(const QByteArray &name, const QByteArray &value);
    std::optional<QByteArray> header(const QByteArray &name) const;
    QMap<QString, QString> headerMap() const;
};

// A response read in full.
struct HttpResponse {
    int statusCode = 0;
    QByteArray reasonPhrase;
    HttpHeaders headers;
    QByteArray body;
    std::optional<qint64> contentLength;

    std::optional<QByteArray> header(const QByteArray &name) const;
    QMap<QString, QString> headerMap() const;
};

// Either a response of any status, or the failure of the exchange (no connection, time-out).
class HttpResult {
public:
    // A reply that did come but was cut off for breaking a bound of the exchange.
    enum class Cut { none, tooLarge, tooLong };

    static HttpResult fromResponse(HttpResponse response);
    static HttpResult failed(QString message, bool timedOut = false);
    static HttpResult cutOff(Cut why, QString message);
    // Called off by its sender (see RequestLeash).
    static HttpResult dropped(QString message);
    // Never left: the server answered none of the requests on their way before it.
    static HttpResult notSent(QString message);

    bool ok() const { return response_.has_value(); }
    const HttpResponse &response() const { return *response_; }
    int statusCode() const { return response_ ? response_->statusCode : 0; }
    QString error() const { return error_; }
    bool timedOut() const { return timedOut_; }
    Cut cut() const { return cut_; }
    bool dropped() const { return dropped_; }
    bool notSent() const { return notSent_; }

private:
    std::optional<HttpResponse> response_;
    QString error_;
    bool timedOut_ = false;
    Cut cut_ = Cut::none;
    bool dropped_ = false;
    bool notSent_ = false;
};

namespace detail {
// Tells the exchanges on a leash that it was dropped; a receiver gone is let go of by itself.
class LeashSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void dropped();
};
} // namespace detail

// The sender's hold on one request: asked before it leaves, and able to call it off wherever it is.
class RequestLeash {
public:
    // Asked right before the request leaves (after any wait for a free connection); false keeps it
    // from leaving: it fails as dropped without a byte sent.
    std::function<bool()> mayLeave;
    // Calls the request off: waiting, on its way or reading its reply, it ends now and fails as
    // dropped. Safe to call more than once, and after the request ended (then nothing happens).
    void drop();
    bool isDropped() const { return dropped_; }
    // What the client listens to while the request runs.
    const detail::LeashSignal *signal() const { return &signal_; }

private:
    detail::LeashSignal signal_;
    bool dropped_ = false;
};

// What becomes of an exchange whose reply body grows past its cap.
enum class PastTheCap {
    fails,     // it fails as "reply too large"
    dropsBody, // for a body nobody reads (a deletion's): the reply stands by its head, with no body
};

// An HTTP client without headers of its own. Every exchange is bounded as a whole: when the
// head or the body makes no progress for the bound, or the exchange has lasted four times the
// bound, it is aborted and fails as a time-out; a reply body over the cap of the current timings
// fails as "reply too large". The bodies of all the exchanges it runs at once share one reply's
// worth of memory and an eighth (see ReplyBudget): past that, one waits for another.
// At most kOnTheirWay exchanges to one server are on their way at once; later ones wait, in the
// order asked, until one ends, and each one's bounds count from when it leaves. When one on its way
// times out and its server has sent nothing since it left, those waiting for that server end at
// once with the same failure rather than each wait a bound for a connection.
class PlainHttpClient : public QObject {
    Q_OBJECT
public:
    // Qt's own count of HTTP/1.1 connections to one host: a request handed to it past them would
    // wait inside Qt with its clock already running.
    static constexpr int kOnTheirWay = 6;

    explicit PlainHttpClient(QObject *parent = nullptr);
    ~PlainHttpClient() override;

    // The bound defaults to the request time-out of the current timings. With `maxBodyBytes`, a
    // reply whose body grows past it is aborted, and then fails or loses its body as `pastTheCap`
    // says. With a leash, the sender may hold the request back or call it off.
    QCoro::Task<HttpResult> send(HttpRequest request, std::optional<std::chrono::milliseconds> bound = std::nullopt,
                                 std::optional<qint64> maxBodyBytes = std::nullopt,
                                 PastTheCap pastTheCap = PastTheCap::fails,
                                 std::shared_ptr<RequestLeash> leash = nullptr);

    // Takes a streamed body: the head (status and headers, no body) with each piece as it comes.
    // Returning false stops the exchange, which then fails.
    using BodySink = std::function<bool(const HttpResponse &head, const QByteArray &piece)>;
    // Like send, but the body goes piece by piece to the sink and is never held whole; the
    // response comes back without it. Bounded as send is: a body over `maxBodyBytes` (announced
    // or as it comes) fails as "reply too large", four times the bound in all as a time-out.
    QCoro::Task<HttpResult> stream(HttpRequest request, BodySink sink, std::chrono::milliseconds bound,
                                   qint64 maxBodyBytes, std::shared_ptr<RequestLeash> leash = nullptr);

private:
    QPointer<QNetworkAccessManager> nam_;
    std::shared_ptr<ExchangeQueue> queue_;
    std::shared_ptr<ReplyBudget> budget_; // for the cap of the timings it was made under
};

// The body as a JSON object; nullopt when it is not one.
std::optional<QJsonObject> readJsonObject(const QByteArray &body);

// A compact JSON object whose keys keep the order given (QJsonObject would sort them).
QByteArray orderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> members);

// The reply body for a log line, or only its length when it may hold a credential.
QString bodyForLog(const QByteArray &body);

} // namespace quorvel
