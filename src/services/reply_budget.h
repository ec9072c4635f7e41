#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>

namespace quorvel {

// The memory that exchanges running side by side may hold of their bodies together (a sync
// run's two report pulls), so that peers streaming every one of them without end cost what one
// capped body does. An exchange asks for its share as its body begins: the length its head
// announces, or the whole budget when it announces none. Shares are granted in the order asked
// while they fit; one that does not waits, reading nothing, until earlier ones are given back.
// Every share fits the budget alone, so each wait ends once the exchanges before it have.
class ReplyBudget {
public:
    explicit ReplyBudget(qint64 bytes)
        : total_(bytes)
    {}

    qint64 total() const { return total_; }

    // True when granted at once. Otherwise `granted` runs on `who`'s thread, from the event loop,
    // once the share is granted (never after `who` is gone or has let go).
    bool claim(QObject *who, qint64 bytes, std::function<void()> granted);
    // The share is given back, or the wait for it given up.
    void release(QObject *who);

private:
    struct Share {
        QPointer<QObject> who;
        qint64 bytes = 0;
        std::function<void()> granted;
    };
    void grantWaiting();

    qint64 total_;
    qint64 used_ = 0;
    QList<Share> held_;
    QList<Share> waiting_;
};

} // namespace quorvel
