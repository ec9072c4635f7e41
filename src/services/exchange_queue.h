#pragma once

#include "services/plain_http_client.h"

#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

namespace quorvel {

class ExchangeTurn;

// The exchanges of one client on their way at once, at most `most` to each server (Qt's own count
// of connections to one host), and those waiting for one of them to end, let go in the order they
// asked. A server that answers nothing holds its connections for a bound each; whoever waits for
// one of them would wait a bound per turn, so when an exchange on its way times out without a byte
// from its server since it left, the ones waiting for that server end at once with its failure.
class ExchangeQueue {
public:
    explicit ExchangeQueue(int most)
        : most_(most)
    {}

    // A place for an exchange to `url` about to leave, bounded by `bound` once it has: on its way
    // at once when its server has room (and the sender still wants it), else waiting.
    static std::unique_ptr<ExchangeTurn> ask(const std::shared_ptr<ExchangeQueue> &queue,
                                             const std::shared_ptr<RequestLeash> &leash, const QUrl &url,
                                             std::chrono::milliseconds bound);
    // The client is gone: whoever waits is let go as closed, and nobody waits again.
    void close();

private:
    friend class ExchangeTurn;
    // One server's connections.
    struct Lane {
        int onTheirWay = 0;
        QList<ExchangeTurn *> waiting;
        quint64 heard = 0; // counts every sign of an answer from the server
    };
    void giveBack(ExchangeTurn *turn);
    void leave(ExchangeTurn *turn, Lane &lane);
    void unanswered(const ExchangeTurn &turn);

    int most_;
    bool closed_ = false;
    QHash<QString, Lane> lanes_;
};

// One exchange's place in its client's queue, held from the asking until it is destroyed: while
// it waits, then while it is on its way. Destroyed however its exchange ends, so a place is
// never kept by an exchange that is over.
class ExchangeTurn : public QObject {
    Q_OBJECT
public:
    ExchangeTurn(std::shared_ptr<ExchangeQueue> queue, QString server, std::chrono::milliseconds bound)
        : queue_(std::move(queue))
        , server_(std::move(server))
        , bound_(bound)
    {}
    ~ExchangeTurn() override;

    bool waiting() const { return state_ == State::waiting; }
    // Once its turn has come: why the exchange must not leave (the client closed, its server
    // answered nothing to those before it, or the sender dropped it or holds it back), or nullopt
    // when it may.
    std::optional<HttpResult> refusal(RequestLeash *leash) const;
    // The reply it left as: every sign of an answer counts as its server heard from; still running
    // when the place is given back (its coroutine destroyed on the way), it is aborted rather than
    // hold a connection for nobody.
    void carry(QNetworkReply *reply);
    // It timed out after it left: when nothing was heard from its server meanwhile, the ones
    // waiting for that server, within a bound no longer than its own, end now as not sent (they
    // never left, and a server that answers other routes may well answer them later).
    void timedOut();

Q_SIGNALS:
    // From the event loop: its turn has come, or the wait is over without one.
    void decided();

private:
    friend class ExchangeQueue;
    enum class State { waiting, onItsWay, out };
    void decide(State state);

    std::shared_ptr<ExchangeQueue> queue_;
    QString server_;
    std::chrono::milliseconds bound_;
    QPointer<QNetworkReply> reply_;
    State state_ = State::out;
    bool closed_ = false;
    quint64 heardWhenItLeft_ = 0;
    std::optional<HttpResult> failure_; // not sent: those before it got no answer
};

} // namespace quorvel
