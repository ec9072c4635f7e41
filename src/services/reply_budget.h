#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>

namespace quorvel {

// The memory that two exchanges running side by side may hold of their bodies together (a sync
// run's two report pulls), so that a peer streaming both without end costs about what one capped
// body does. An exchange holds a share of the budget and reads its body only within it: the
// length its head announces, or, without one, a first part (the allowance) that grows to the
// whole cap once the body passes it. Shares are granted in the order asked while they fit; one
// that does not waits, reading nothing, until earlier ones are given back. The budget is the cap
// and one allowance, so of two exchanges the first to grow always fits: every wait ends.
class ReplyBudget {
public:
    ReplyBudget(qint64 cap, qint64 allowance)
        : cap_(cap)
        , allowance_(std::min(allowance, cap))
    {}

    qint64 cap() const { return cap_; }
    qint64 allowance() const { return allowance_; }

    // Asks for `bytes` in all for `who` (more than it holds, at most the cap). True when granted
    // at once; otherwise `granted` runs on `who`'s thread, from the event loop, once it is
    // (never after `who` is gone or has let go).
    bool claim(QObject *who, qint64 bytes, std::function<void()> granted);
    // Its share is given back, or the wait for it given up.
    void release(QObject *who);

private:
    struct Share {
        QPointer<QObject> who;
        qint64 bytes = 0; // held, or still wanted while waiting
        std::function<void()> granted;
    };
    qint64 heldBy(const QObject *who) const;
    void hold(QObject *who, qint64 more);
    void grantWaiting();

    qint64 cap_;
    qint64 allowance_;
    qint64 used_ = 0;
    QList<Share> held_;
    QList<Share> waiting_;
};

} // namespace quorvel
