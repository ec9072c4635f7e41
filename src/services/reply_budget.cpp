#include "services/reply_budget.h"

#include <QMetaObject>
#include <algorithm>

namespace quorvel {

bool ReplyBudget::claim(QObject *who, qint64 bytes, std::function<void()> granted)
{
    const qint64 share = std::clamp<qint64>(bytes, 0, total_);
    // In the order asked: a share never overtakes one that waits.
    if (waiting_.isEmpty() && used_ + share <= total_) {
        used_ += share;
        held_.append(Share{who, share, {}});
        return true;
    }
    waiting_.append(Share{who, share, std::move(granted)});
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
    while (!waiting_.isEmpty() && used_ + waiting_.first().bytes <= total_) {
        Share share = waiting_.takeFirst();
        if (!share.who)
            continue;
        used_ += share.bytes;
        QMetaObject::invokeMethod(share.who.data(), std::move(share.granted), Qt::QueuedConnection);
        share.granted = {};
        held_.append(std::move(share));
    }
}

} // namespace quorvel
