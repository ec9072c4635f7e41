#pragma once

#include "services/plain_http_client.h"
#include "services/reply_budget.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace quorvel {

// Sends the request as given: its headers in order, its body.
inline QNetworkReply *sendRequest(QNetworkAccessManager &nam, const HttpRequest &request)
{
    QNetworkRequest netRequest(request.url);
    for (const auto &h : request.headers)
        netRequest.setRawHeader(h.first, h.second);
    // Credentials must not follow a redirect to another origin.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Only over HTTP/1.1 does Qt hold the connection back to the read-ahead limit
    // (limitReadAhead); over HTTP/2 it reopens a stream's window as data arrives, not as it is read.
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return nam.sendCustomRequest(netRequest, request.method, request.body);
}

// Lets Qt's network thread read at most `bytes` of the body ahead of what has been taken from
// the reply; without it, it reads as fast as the peer sends and queues everything for this
// thread. The size reaches that thread only while the request runs there, and Qt starts a request
// on a later turn of the event loop (always one with a body, at times one without) and again
// after each redirect. It must get there before the first byte does: what the thread passed on
// before is counted as freed once read, and widens the limit by as much for good. So it is set
// now, again right behind the start, and right behind every restart.
inline void limitReadAhead(QNetworkReply *reply, qint64 bytes)
{
    const auto apply = [reply, bytes] { reply->setReadBufferSize(bytes); };
    apply();
    QMetaObject::invokeMethod(reply, apply, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, apply] {
        // Qt queues the new start about this signal, before or after it: the size follows on
        // the next call queued, and once more on the one queued after that.
        QMetaObject::invokeMethod(
            reply,
            [reply, apply] {
                apply();
                QMetaObject::invokeMethod(reply, apply, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
    // Once more with the head, should a start have come later still.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, apply);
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
// A peer that trickles bytes keeps the idle timer alive, so an exchange may also have a total
// deadline (four times the idle bound); a reply body larger than `replyCap` ends it. File downloads
// stream to disk: they count their body themselves, and have the deadline too.
//
// With a cap the watch reads the body itself as it arrives and counts what is really held: Qt's
// progress reports lag far behind what it has buffered, and a body may come without a length
// (chunked, or until the connection closes). Qt may read only a small buffer ahead besides.
// With a budget shared by other exchanges, the body is read only within the share the budget
// grants (see ReplyBudget), claimed as it arrives, and never past the budget's cap; while a
// share waits, nothing is read, so the idle timer stands still, but the total deadline runs on:
// the wait is part of the exchange's time in all.
class ExchangeWatch : public QObject {
    Q_OBJECT
public:
    ExchangeWatch(QNetworkReply *reply, std::chrono::milliseconds bound,
                  std::optional<qint64> replyCap = std::nullopt, bool totalDeadline = false,
                  std::shared_ptr<ReplyBudget> budget = nullptr)
        : reply_(reply)
        , replyCap_(replyCap && budget ? std::min(*replyCap, budget->cap()) : replyCap)
        , budget_(replyCap ? std::move(budget) : nullptr)
    {
        if (replyCap_) {
            limitReadAhead(reply, kHeldByQt);
            connect(reply, &QNetworkReply::readyRead, this, &ExchangeWatch::collect);
        }
        idle_.setSingleShot(true);
        idle_.setInterval(bound);
        total_.setSingleShot(true);
        total_.setInterval(bound * 4);
        connect(&idle_, &QTimer::timeout, this, [this] { expire(false); });
        connect(&total_, &QTimer::timeout, this, [this] { expire(true); });
        const auto progress = [this] {
            if (!ended_ && !waiting_)
                idle_.start();
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, progress] {
            progress();
            const QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
            if (replyCap_ && length.isValid() && length.toLongLong() > *replyCap_)
                refuseSize();
        });
        connect(reply, &QNetworkReply::readyRead, this, progress);
        connect(reply, &QNetworkReply::downloadProgress, this, [this, progress](qint64 received, qint64 total) {
            progress();
            if (replyCap_ && (received > *replyCap_ || total > *replyCap_))
                refuseSize();
        });
        connect(reply, &QNetworkReply::uploadProgress, this, progress);
        connect(reply, &QNetworkReply::finished, this, &ExchangeWatch::end);
        connect(reply, &QObject::destroyed, this, &ExchangeWatch::end);
        idle_.start();
        if (totalDeadline)
            total_.start();
        if (reply->isFinished())
            end();
    }

    ~ExchangeWatch() override
    {
        if (budget_)
            budget_->release(this);
    }

    bool timedOut() const { return timedOut_; }
    bool pastDeadline() const { return pastDeadline_; }
    bool dropped() const { return dropped_; }
    bool tooLarge() const { return tooLarge_; }
    // With a cap: the whole body, once the reply finished.
    QByteArray takeBody()
    {
        collect();
        return std::exchange(body_, QByteArray());
    }

    // Called off by the sender: the end comes now, and the reply is aborted from the event loop.
    void drop()
    {
        if (ended_)
            return;
        dropped_ = true;
        body_ = QByteArray();
        if (reply_)
            QMetaObject::invokeMethod(reply_.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        end();
    }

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
    void collect()
    {
        if (!reply_ || !replyCap_ || tooLarge_ || dropped_)
            return;
        const qint64 available = reply_->bytesAvailable();
        if (available <= 0)
            return;
        const qsizetype at = body_.size();
        // Past the cap it is refused at once, without waiting for room it would never use.
        if (at + available > *replyCap_)
            return refuseSize();
        if (!ended_ && !mayRead(available))
            return;
        // Read straight into one buffer, doubled as it fills (a large block grows where it is,
        // without a copy), sized at once to the share held and never past an announced length:
        // pieces joined at the end would write the body twice, and writing megabytes to fresh
        // memory is what costs.
        if (body_.capacity() < at + available) {
            qint64 size = std::max(at + available, 2 * body_.capacity());
            const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid()) {
                const qint64 announced = std::min(length.toLongLong(), *replyCap_);
                size = std::max(at + available, std::min(std::max(size, budget_ ? share_ : announced), announced));
            }
            body_.reserve(size);
        }
        body_.resize(at + available);
        body_.resize(at + std::max<qint64>(0, reply_->read(body_.data() + at, available)));
    }
    void refuseSize()
    {
        // A time-out already decided stays; a last piece read after the end still counts.
        if (tooLarge_ || timedOut_)
            return;
        tooLarge_ = true;
        body_ = QByteArray(); // what was read so far is let go at once
        // Aborting inside the reply's own signal corrupts its state: the event loop does it.
        if (reply_)
            QMetaObject::invokeMethod(reply_.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        end();
    }
    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        idle_.stop();
        total_.stop();
        // What is left in Qt's small buffer is read as the body is taken; the share goes now.
        if (budget_)
            budget_->release(this);
        QMetaObject::invokeMethod(this, &ExchangeWatch::ended, Qt::QueuedConnection);
    }
    // Whether `more` bytes of the body may be read now: within the share held, or once the
    // budget grants a larger one; false while the share waits. A share grows with what has
    // arrived, an allowance at a time, up to the announced length (without one, this exchange's
    // cap): a length announced but not sent holds nothing a reply that is really coming needs.
    bool mayRead(qint64 more)
    {
        if (!budget_)
            return true;
        if (waiting_)
            return false;
        const qint64 needed = body_.size() + more;
        if (needed <= share_)
            return true;
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        const qint64 most = length.isValid() ? std::min(length.toLongLong(), *replyCap_) : *replyCap_;
        const qint64 step = std::max<qint64>(1, budget_->allowance());
        const qint64 wanted = std::min(most, (needed + step - 1) / step * step);
        if (budget_->claim(this, wanted, most, [this, wanted] { resume(wanted); })) {
            share_ = wanted;
            return true;
        }
        waiting_ = true;
        idle_.stop();
        return false;
    }
    void resume(qint64 share)
    {
        if (ended_ || !waiting_)
            return;
        share_ = share;
        waiting_ = false;
        idle_.start();
        collect();
    }

    static constexpr qint64 kHeldByQt = 256 * 1024;

    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QTimer idle_;
    QTimer total_;
    std::optional<qint64> replyCap_;
    std::shared_ptr<ReplyBudget> budget_;
    qint64 share_ = 0;     // of the budget, held
    bool waiting_ = false; // for a larger share
    bool timedOut_ = false;
    bool pastDeadline_ = false;
    bool tooLarge_ = false;
    bool dropped_ = false;
    bool ended_ = false;
};

} // namespace quorvel
