/*
 * Limits how many exchanges run to each server at once and lets the others go in the order they
 * asked. A turn either leaves at once or waits for its signal; the sender then asks for a refusal,
 * hands over the reply if there is none, and frees the place by destroying the turn. Lanes hold
 * bare pointers to waiting turns, so the destructor must take the turn out. Nothing locks: queue
 * and turns belong to one thread.
 */
#include "services/exchange_queue.h"

#include <QMetaObject>
#include <utility>

namespace quorvel {

namespace {

// Qt keeps its connections per scheme, host and port.
QString serverOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

std::unique_ptr<ExchangeTurn> ExchangeQueue::ask(const std::shared_ptr<ExchangeQueue> &queue,
                                                 const std::shared_ptr<RequestLeash> &leash, const QUrl &url,
                                                 std::chrono::milliseconds bound)
{
    auto turn = std::make_unique<ExchangeTurn>(queue, serverOf(url), bound);
    turn->closed_ = queue->closed_;
    // The turn still has its initial state, out: it takes no place, and refusal() tells the sender
    // why.
    if (turn->closed_ || (leash && leash->isDropped()))
        return turn;
    Lane &lane = queue->lanes_[turn->server_];
    if (lane.onTheirWay < queue->most_) {
        queue->leave(turn.get(), lane);
        return turn;
    }
    turn->state_ = ExchangeTurn::State::waiting;
    lane.waiting.append(turn.get());
    if (leash) {
        ExchangeTurn *waiting = turn.get();
        // The turn is the connection's context, so the connection goes with it and the bare
        // pointer is not used afterwards.
        QObject::connect(leash->signal(), &detail::LeashSignal::dropped, waiting, [waiting] {
            if (!waiting->waiting())
                return; // its turn has come: the exchange answers the drop itself
            waiting->queue_->giveBack(waiting);
            waiting->decide(ExchangeTurn::State::out);
        });
    }
    return turn;
}

void ExchangeQueue::close()
{
    closed_ = true;
    for (Lane &lane : lanes_)
        for (ExchangeTurn *turn : std::exchange(lane.waiting, {})) {
            turn->closed_ = true;
            turn->decide(ExchangeTurn::State::out);
        }
}

void ExchangeQueue::leave(ExchangeTurn *turn, Lane &lane)
{
    ++lane.onTheirWay;
    turn->state_ = ExchangeTurn::State::onItsWay;
    // Kept to tell later whether the server gave any sign since this exchange left.
    turn->heardWhenItLeft_ = lane.heard;
}

void ExchangeQueue::giveBack(ExchangeTurn *turn)
{
    // A turn already out changes no count here, so giving back twice, as after a drop and then
    // destruction, is harmless.
    const auto found = lanes_.find(turn->server_);
    if (found == lanes_.end())
        return;
    Lane &lane = *found;
    if (turn->state_ == ExchangeTurn::State::waiting)
        lane.waiting.removeOne(turn);
    else if (turn->state_ == ExchangeTurn::State::onItsWay)
        --lane.onTheirWay;
    turn->state_ = ExchangeTurn::State::out;
    // With a limit of 6, one ending leaves 5 on their way, and the first in line makes it 6 again.
    while (!closed_ && lane.onTheirWay < most_ && !lane.waiting.isEmpty()) {
        ExchangeTurn *next = lane.waiting.takeFirst();
        leave(next, lane);
        next->decide(ExchangeTurn::State::onItsWay);
    }
    // Erased last, as `lane` refers into the hash. The heard count restarts only when no turn is
    // on its way, so no snapshot in use is compared with a fresh count.
    if (lane.onTheirWay == 0 && lane.waiting.isEmpty())
        lanes_.erase(found);
}

void ExchangeQueue::unanswered(const ExchangeTurn &turn)
{
    const auto found = lanes_.find(turn.server_);
    // If the turn left at a count of 7 and another exchange has since raised it to 8, the server
    // is alive and the waiting ones stay.
    if (found == lanes_.end() || found->heard != turn.heardWhenItLeft_)
        return;
    // Its own words: it did not time out, it never left.
    const HttpResult failure =
        HttpResult::notSent(QStringLiteral("not sent: the server answered none of the requests before it within %1 ms")
                                .arg(turn.bound_.count()));
    // A wait with a longer bound may still be answered in it: it keeps its place.
    found->waiting.removeIf([&turn, &failure](ExchangeTurn *waiting) {
        // After a timeout at 30 s, a wait bounded by 60 s stays, while one of 30 s or less ends.
        if (waiting->bound_ > turn.bound_)
            return false;
        waiting->failure_ = failure;
        waiting->decide(ExchangeTurn::State::out);
        return true;
    });
}

ExchangeTurn::~ExchangeTurn()
{
    // The abort is queued before the next turn's news, so the connection is free when that leaves.
    if (reply_ && !reply_->isFinished()) {
        QMetaObject::invokeMethod(reply_.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        reply_->deleteLater();
    }
    queue_->giveBack(this);
}

void ExchangeTurn::carry(QNetworkReply *reply)
{
    reply_ = reply;
    const auto heard = [this] {
        // Looked up at each signal, since a lane added for another server can move the hash's
        // entries.
        const auto lane = queue_->lanes_.find(server_);
        if (lane != queue_->lanes_.end())
            ++lane->heard;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, heard);
    connect(reply, &QNetworkReply::readyRead, this, heard);
}

void ExchangeTurn::timedOut() { queue_->unanswered(*this); }

void ExchangeTurn::decide(State state)
{
    state_ = state;
    // Queued because callers are often in the middle of walking a lane, and a receiver run at once
    // could destroy turns or ask for new ones.
    QMetaObject::invokeMethod(this, &ExchangeTurn::decided, Qt::QueuedConnection);
}

std::optional<HttpResult> ExchangeTurn::refusal(RequestLeash *leash) const
{
    if (closed_)
        return HttpResult::failed(QStringLiteral("HTTP client closed"));
    // Must come before the state check: a turn ended this way is also out, and would otherwise be
    // reported as dropped.
    if (failure_)
        return failure_;
    // The leash is asked again even for a granted turn, as a drop can come between the grant and
    // this call.
    if (state_ != State::onItsWay || (leash && (leash->isDropped() || (leash->mayLeave && !leash->mayLeave()))))
        return HttpResult::dropped(QStringLiteral("request dropped before it left"));
    return std::nullopt;
}

} // namespace quorvel
