#pragma once

#include <QObject>

namespace quorvel {

// One caller waiting for a conversation's subscription; finished() fires once.
class SubscriptionWaiter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isDone() const { return done_; }
    void finish(bool subscribed)
    {
        if (done_)
            return;
        done_ = true;
        Q_EMIT finished(subscribed);
        deleteLater();
    }

Q_SIGNALS:
    void finished(bool subscribed);

private:
    bool done_ = false;
};

} // namespace quorvel
