// Deletions a caller sends itself (the paced delete-all): claimed so the drain leaves them
// alone, settled one answer at a time, and stored a part per turn when there are many.
#include "core/report_outbox.h"

#include <QSet>
#include <algorithm>

namespace quorvel {

void ReportOutbox::queueClaimed(const QList<PendingReportOp> &deletions, std::function<void()> stored)
{
    if (stored)
        whenStored_.push_back(std::move(stored));
    // Kept deleted through every pull from now on, as the queue in memory holds them; stored
    // from the next turn on when there are many.
    const bool written = add(deletions, true);
    if (written || deletions.size() <= kStoredPerTurn || elements_.size() == queue_.size())
        save();
    else
        storing_.start();
}

void ReportOutbox::settleClaimed(ReportKind kind, const QString &id, ClaimAnswer answer)
{
    // Answers come in the order the deletions were queued: the one answered is near the front.
    const qsizetype at = std::find_if(queue_.cbegin(), queue_.cend(),
                                      [&](const Queued &q) { return q.claimed && q.op.kind == kind && q.op.id == id; })
        - queue_.cbegin();
    // Not claimed any more: the outbox was cleared meanwhile (a sign-out), and the answer is void.
    if (at == queue_.size())
        return;
    if (answer == ClaimAnswer::later) {
        queue_[at].claimed = false;
        return;
    }
    removeAt(at);
    if (answer == ClaimAnswer::done)
        noteChanged(kind, id); // a pull under way predates it
}

void ReportOutbox::releaseClaimed(ReportKind kind, const QStringList &ids)
{
    const QSet<QString> released(ids.cbegin(), ids.cend());
    for (Queued &queued : queue_)
        if (queued.claimed && queued.op.kind == kind && released.contains(queued.op.id))
            queued.claimed = false;
}

void ReportOutbox::storeSome()
{
    const qsizetype end = std::min(queue_.size(), elements_.size() + kStoredPerTurn);
    for (qsizetype i = elements_.size(); i < end; ++i)
        elements_.append(storedForm(queue_[i]));
    // The writer compares the elements with those it holds: the part added is written.
    if (write_)
        write_(elements_, ListChange{});
    if (elements_.size() < queue_.size())
        storing_.start();
    else
        endStoring();
}

void ReportOutbox::endStoring()
{
    storing_.stop();
    for (const std::function<void()> &stored : std::exchange(whenStored_, {}))
        stored();
}

} // namespace quorvel
