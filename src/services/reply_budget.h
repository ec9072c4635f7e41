#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>

namespace quorvel {

// The memory that the exchanges of one client running at once may hold of their bodies together
// (a sync run's two report pulls, a delete-all's slice of deletions), so that a peer streaming
// them all without end costs about what one capped body does. An exchange holds a share of the
// budget and reads its body only within it: what has arrived, rounded up to whole allowances,
// growing as more comes, up to the most it may need (the length its head announces, or its cap).
// The budget is the cap and one allowance. A share is granted only while it fits and every
// holder could still be given the most it may ask for, one after another as each gives its share
// back: so, however many exchanges run, one can always grow, and every wait ends. Shares are
// granted in the order asked, each as soon as that holds; one that waits reads nothing and does
// not hold up a later one that may go.
class ReplyBudget {
public:
    ReplyBudget(qint64 cap, qint64 allowance)
        : cap_(cap)
        , allowance_(std::min(allowance, cap))
    {}

    qint64 cap() const { return cap_; }
    qint64 allowance() const { return allowance_; }

    // Asks for `bytes` in all for `who` (more than it holds, at most the cap); `most` is the
    // most it may ever ask for (its announced length, or its cap). True when granted at once;
    // otherwise `granted` runs on `who`'s thread, from the event loop, once it is (never after
    // `who` is gone or has let go).
    bool claim(QObject *who, qint64 bytes, qint64 most, std::function<void()> granted);
    // Its share is given back, or the wait for it given up.
    void release(QObject *who);

private:
    struct Share {
        QPointer<QObject> who;
        qint64 bytes = 0; // held, or wanted in all while waiting
        qint64 most = 0;  // the most it may ask for
        std::function<void()> granted;
    };
    const Share *heldBy(const QObject *who) const;
    // Whether `who` may hold `bytes` of at most `most`: it fits, and every holder could still
    // be given its most, one after another.
    bool safeWith(const QObject *who, qint64 bytes, qint64 most) const;
    void hold(QObject *who, qint64 bytes, qint64 most);
    void grantWaiting();

    qint64 cap_;
    qint64 allowance_;
    qint64 used_ = 0;
    QList<Share> held_;
    QList<Share> waiting_;
};

} // namespace quorvel
