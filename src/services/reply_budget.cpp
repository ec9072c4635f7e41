#include "services/reply_budget.h"

#include <QMetaObject>
#include <algorithm>

namespace quorvel {

qint64 ReplyBudget::heldBy(const QObject *who) const
{
    for (const Share &share : held_)
        if (share.who == who)
            return share.bytes;
    return 0;
}

void ReplyBudget::hold(QObject *who, qint64 more)
{
    used_ += more;
    for (Share &share : held_) {
        if (share.who == who) {
            share.bytes += more;
            return;
        }
    }
    held_.append(Share{who, more, {}});
}

bool ReplyBudget::claim(QObject *who, qint64 bytes, std::function<void()> granted)
{
    const qint64 more = std::max<qint64>(0, std::min(bytes, cap_) - heldBy(who));
    // In the order asked: a share never overtakes one that waits (what is held already is no
    // new share).
    if (more == 0 || (waiting_.isEmpty() && used_ + more <= cap_ + allowance_)) {
        hold(who, more);
        return true;
    }
    waiting_.append(Share{who, more, std::move(granted)});
    return false;
}

void ReplyBudget::release(QObject *who)
{
    for (qsizetype i = 0; i < held_.size(); ++i) {
        // An exchange gone without a word gives its share back too.
        if (held_.at(i).who == who || !held_.at(i).who) {
            used_ -= held_.at(i).bytes;
            held_.removeAt(i--);
        }
    }
    waiting_.removeIf([who](const Share &share) { return share.who == who || !share.who; });
    grantWaiting();
}

void ReplyBudget::grantWaiting()
{
    while (!waiting_.isEmpty() && used_ + waiting_.first().bytes <= cap_ + allowance_) {
        Share share = waiting_.takeFirst();
        if (!share.who)
            continue;
        hold(share.who.data(), share.bytes);
        QMetaObject::invokeMethod(share.who.data(), std::move(share.granted), Qt::QueuedConnection);
    }
}

} // namespace quorvel
