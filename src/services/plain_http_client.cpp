#include "services/plain_http_client.h"

#include "platform/timings.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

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

QMap<QString, QString> toMap(const HttpHeaders &headers)
{
    QMap<QString, QString> map;
    for (const auto &h : headers)
        map.insert(QString::fromLatin1(h.first), QString::fromLatin1(h.second));
    return map;
}

// Network-level failures: no connection, refused, reset, proxy trouble, cancelled. HTTP statuses
// that Qt also reports as errors (content, protocol and server error ranges) are responses.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

// Watches one reply: restarts the idle timer on every sign of progress, aborts it when the timer
// runs out, and announces the end (finished, aborted or the reply gone) from the event loop, so
// that the waiting coroutine never resumes inside a destructor.
// A peer that trickles bytes keeps the idle timer alive, so the whole exchange also has a total
// deadline (four times the idle bound), and a reply body larger than the cap ends it.
class ExchangeWatch : public QObject {
    Q_OBJECT
public:
    ExchangeWatch(QNetworkReply *reply, std::chrono::milliseconds bound, qint64 replyCap)
        : reply_(reply)
        , replyCap_(replyCap)
    {
        idle_.setSingleShot(true);
        idle_.setInterval(bound);
        total_.setSingleShot(true);
        total_.setInterval(bound * 4);
        connect(&idle_, &QTimer::timeout, this, [this] { expire(false); });
        connect(&total_, &QTimer::timeout, this, [this] { expire(true); });
        const auto progress = [this] {
            if (!ended_)
                idle_.start();
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, progress] {
            progress();
            const QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
            if (length.isValid() && length.toLongLong() > replyCap_)
                refuseSize();
        });
        connect(reply, &QNetworkReply::readyRead, this, progress);
        connect(reply, &QNetworkReply::downloadProgress, this, [this, progress](qint64 received, qint64) {
            progress();
            if (received > replyCap_)
                refuseSize();
        });
        connect(reply, &QNetworkReply::uploadProgress, this, progress);
        connect(reply, &QNetworkReply::finished, this, &ExchangeWatch::end);
        connect(reply, &QObject::destroyed, this, &ExchangeWatch::end);
        idle_.start();
        total_.start();
        if (reply->isFinished())
            end();
    }

    bool timedOut() const { return timedOut_; }
    bool pastDeadline() const { return pastDeadline_; }
    bool tooLarge() const { return tooLarge_; }

Q_SIGNALS:
    void ended();

private:
    void expire(bool deadline)
    {
        if (ended_)
            return;
        timedOut_ = true;
        pastDeadline_ = deadline;
        if (reply_)
            reply_->abort();
        end();
    }
    void refuseSize()
    {
        if (ended_)
            return;
        tooLarge_ = true;
        if (reply_)
            reply_->abort(); // what was read so far goes with the reply
        end();
    }
    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        idle_.stop();
        total_.stop();
        QMetaObject::invokeMethod(this, &ExchangeWatch::ended, Qt::QueuedConnection);
    }

    QPointer<QNetworkReply> reply_;
    QTimer idle_;
    QTimer total_;
    qint64 replyCap_;
    bool timedOut_ = false;
    bool pastDeadline_ = false;
    bool tooLarge_ = false;
    bool ended_ = false;
};

namespace {

QCoro::Task<HttpResult> exchange(QPointer<QNetworkAccessManager> nam, HttpRequest request,
                                 std::chrono::milliseconds bound)
{
    if (!nam)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    QNetworkRequest netRequest(request.url);
    for (const auto &h : request.headers)
        netRequest.setRawHeader(h.first, h.second);
    // Credentials must not follow a redirect to another origin.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply *raw = nam->sendCustomRequest(netRequest, request.method, request.body);
    QPointer<QNetworkReply> reply(raw);
    ExchangeWatch watch(raw, bound, Timings::current().replyCapBytes);
    co_await qCoro(&watch, &ExchangeWatch::ended);

    if (!reply)
        co_return HttpResult::failed(QStringLiteral("HTTP client closed"));
    reply->deleteLater();
    if (watch.tooLarge())
        co_return HttpResult::failed(QStringLiteral("reply too large"));
    if (watch.pastDeadline())
        co_return HttpResult::failed(QStringLiteral("timed out after %1 ms in all").arg(bound.count() * 4), true);
    if (watch.timedOut())
        co_return HttpResult::failed(QStringLiteral("timed out after %1 ms without progress").arg(bound.count()), true);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(reply->error()) || !status.isValid())
        co_return HttpResult::failed(reply->errorString());

    HttpResponse response;
    response.statusCode = status.toInt();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        response.contentLength = length.toLongLong();
    co_return HttpResult::fromResponse(std::move(response));
}

} // namespace

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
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

HttpResult HttpResult::failed(QString message, bool timedOut)
{
    HttpResult result;
    result.error_ = std::move(message);
    result.timedOut_ = timedOut;
    return result;
}

PlainHttpClient::PlainHttpClient(QObject *parent)
    : QObject(parent)
    , nam_(new QNetworkAccessManager(this))
{}

PlainHttpClient::~PlainHttpClient() = default;

QCoro::Task<HttpResult> PlainHttpClient::send(HttpRequest request, std::optional<std::chrono::milliseconds> bound)
{
    return exchange(nam_, std::move(request), bound.value_or(Timings::current().requestTimeout));
}

std::optional<QJsonObject> readJsonObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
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
    if (credential.match(text).hasMatch())
        return QStringLiteral("[%1 bytes withheld]").arg(body.size());
    return text;
}

} // namespace quorvel

#include "plain_http_client.moc"
