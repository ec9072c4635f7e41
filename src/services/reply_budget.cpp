#include "services/reply_budget.h"

#include <QMetaObject>
#include <QVarLengthArray>
#include <algorithm>
#include <utility>

namespace quorvel {

const ReplyBudget::Share *ReplyBudget::heldBy(const QObject *who) const
{
    for (const Share &share : held_)
        if (share.who == who)
            return &share;
    return nullptr;
}

bool ReplyBudget::safeWith(const QObject *who, qint64 bytes, qint64 most) const
{
    // Each holder as (what it may still ask for, what it holds). With a single kind of resource,
    // the holders nearest their most can always be served first: if they cannot, nobody can.
    QVarLengthArray<std::pair<qint64, qint64>, 32> holders;
    qint64 used = 0;
    bool listed = false;
    for (const Share &share : held_) {
        const bool mine = share.who == who;
        listed = listed || mine;
        const qint64 held = mine ? bytes : share.bytes;
        holders.append({(mine ? most : share.most) - held, held});
        used += held;
    }
    if (!listed) {
        holders.append({most - bytes, bytes});
        used += bytes;
    }
    qint64 free = cap_ + allowance_ - used;
    if (free < 0)
        return false;
    std::sort(holders.begin(), holders.end());
    for (const auto &[more, held] : holders) {
        if (more > free)
            return false;
        free += held;
    }
    return true;
}

void ReplyBudget::hold(QObject *who, qint64 bytes, qint64 most)
{
    for (Share &share : held_) {
        if (share.who == who) {
            used_ += bytes - share.bytes;
            share.bytes = bytes;
            share.most = most;
            return;
        }
    }
    used_ += bytes;
    held_.append(Share{who, bytes, most, {}});
}

bool ReplyBudget::claim(QObject *who, qint64 bytes, qint64 most, std::function<void()> granted)
{
    bytes = std::min(bytes, cap_);
    most = std::clamp(most, bytes, cap_);
    // What is held already is no new share.
    const Share *mine = heldBy(who);
    if (mine && mine->bytes >= bytes)
        return true;
    if (safeWith(who, bytes, most)) {
        hold(who, bytes, most);
        return true;
    }
    waiting_.append(Share{who, bytes, most, std::move(granted)});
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
    // A grant only takes room, so one passed over stays passed over until the next release.
    for (qsizetype i = 0; i < waiting_.size();) {
        const Share &next = waiting_.at(i);
        if (next.who && !safeWith(next.who.data(), next.bytes, next.most)) {
            ++i;
            continue;
        }
        Share share = waiting_.takeAt(i);
        if (!share.who)
            continue;
        hold(share.who.data(), share.bytes, share.most);
        QMetaObject::invokeMethod(share.who.data(), std::move(share.granted), Qt::QueuedConnection);
    }
}

} // namespace quorvel
