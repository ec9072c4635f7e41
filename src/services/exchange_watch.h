#pragma once

#include "services/plain_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <optional>

namespace quorvel {

// Sends the request as given: its headers in order, its body.
inline QNetworkReply *sendRequest(QNetworkAccessManager &nam, const HttpRequest &request)
{
    QNetworkRequest netRequest(request.url);
    for (const auto &h : request.headers)
        netRequest.setRawHeader(h.first, h.second);
    // Credentials must not follow a redirect to another origin.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return nam.sendCustomRequest(netRequest, request.method, request.body);
}

// Network-level failures: no connection, refused, reset, proxy trouble, cancelled. HTTP statuses
// that Qt also reports as errors (content, protocol and server error ranges) are responses.
inline bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Watches one reply: restarts the idle timer on every sign of progress, aborts it when the timer
// runs out, and announces the end (finished, aborted or the reply gone) from the event loop, so
// that the waiting coroutine never resumes inside a destructor.
class ExchangeWatch : public QObject {
    Q_OBJECT
public:
    // With `maxBody`, a reply announcing or delivering more bytes than that is aborted.
    ExchangeWatch(QNetworkReply *reply, std::chrono::milliseconds bound, std::optional<qint64> maxBody = std::nullopt)
        : reply_(reply)
    {
        idle_.setSingleShot(true);
        idle_.setInterval(bound);
        connect(&idle_, &QTimer::timeout, this, &ExchangeWatch::expire);
        const auto progress = [this] {
            if (!ended_)
                idle_.start();
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, progress);
        connect(reply, &QNetworkReply::readyRead, this, progress);
        connect(reply, &QNetworkReply::downloadProgress, this, progress);
        connect(reply, &QNetworkReply::uploadProgress, this, progress);
        if (maxBody)
            connect(reply, &QNetworkReply::downloadProgress, this, [this, limit = *maxBody](qint64 received, qint64 total) {
                if (received > limit || total > limit)
                    refuse();
            });
        connect(reply, &QNetworkReply::finished, this, &ExchangeWatch::end);
        connect(reply, &QObject::destroyed, this, &ExchangeWatch::end);
        idle_.start();
        if (reply->isFinished())
            end();
    }

    bool timedOut() const { return timedOut_; }
    bool tooLarge() const { return tooLarge_; }

Q_SIGNALS:
    void ended();

private:
    void expire()
    {
        timedOut_ = true;
        if (reply_)
            reply_->abort();
        end();
    }
    void refuse()
    {
        if (ended_)
            return;
        tooLarge_ = true;
        if (reply_)
            reply_->abort();
        end();
    }
    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        idle_.stop();
        QMetaObject::invokeMethod(this, &ExchangeWatch::ended, Qt::QueuedConnection);
    }

    QPointer<QNetworkReply> reply_;
    QTimer idle_;
    bool timedOut_ = false;
    bool tooLarge_ = false;
    bool ended_ = false;
};

} // namespace quorvel
