#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// What the storage answered for one key. `unread` is no answer with data (a time-out, a
// cancelled or dismissed prompt, a locked collection, no service): it says nothing of what is
// stored, never that nothing is.
struct StoredSecret {
    enum class State { found, absent, unread };
    State state = State::unread;
    QString value;

    bool found() const { return state == State::found; }
    bool unread() const { return state == State::unread; }
};

// Text secrets by key (tokens, device keys). Never written to the preferences store or the log.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    // nullopt when nothing is stored under the key, or when the storage did not answer
    // (readsUnanswered() tells those apart for a whole start).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // What the storage itself holds under the key now, with whether it answered at all. Several
    // copies of the program may share one storage: this is read afresh, not from what this copy
    // wrote.
    virtual QCoro::Task<StoredSecret> readStored(QString key);
    // Removes the key only while it holds `expected` (another copy may have stored its own value
    // since): true when the key does not hold it any more, false when that is not known (no
    // answer) or the removal failed.
    virtual QCoro::Task<bool> removeHolding(QString key, QString expected);
    // The value is no longer wanted: where it waits in memory to be stored (the storage did not
    // take it yet), it is dropped and never stored. What the storage itself holds stays as it is.
    virtual void forgetUnstored(const QString &key, const QString &value)
    {
        Q_UNUSED(key);
        Q_UNUSED(value);
    }

    // Whether the last write or removal that failed was answered with a refusal (the member
    // cancelled the system's prompt, or the keyring refused outright) rather than not answered
    // in time. A refusal is not asked again in this run until resumeAfterRefusal().
    virtual bool lastFailureRefused() const { return false; }
    // A new sign-in: the member may answer the keyring differently now.
    virtual void resumeAfterRefusal() {}
    // What waits in memory to be stored under the key (behind another job on the key, or for a
    // retry) is tried now, in its turn; a value held after a refusal is not asked again. True
    // once nothing of the key waits in memory.
    virtual QCoro::Task<bool> storeWaiting(QString key);
    // The value written last under the key waits in memory: the storage has not taken it (yet),
    // so it would be gone after a restart.
    virtual bool holdsUnstored(const QString &key) const
    {
        Q_UNUSED(key);
        return false;
    }
    // Whether a job the storage gave up waiting for (it timed out) may still be carried out: what
    // a read says of a key may change once the storage answers it (see whenAnsweringAgain).
    virtual bool jobsUnanswered() const { return false; }
    // Whether a read got no answer (it timed out, the member cancelled or dismissed the prompt,
    // the collection stayed locked, there is no keyring) since the storage last answered again
    // (see whenAnsweringAgain): what such a read returned says nothing of what is stored.
    virtual bool readsUnanswered() const { return false; }
    // Of those: the storage said its collection is locked (the member can unlock it), rather than
    // not answering at all.
    virtual bool readsFoundLocked() const { return false; }

    // Calls `callback` each time the storage answers again after reads got no answer (the keyring
    // was unlocked by hand, or woke up): by then readsUnanswered() is false and reads go to the
    // storage again, so whoever read nothing may read again. Called from the event loop, and only
    // while `context` lives.
    void whenAnsweringAgain(QObject *context, std::function<void()> callback);

protected:
    void announceAnsweringAgain();

private:
    struct Listener {
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    std::vector<Listener> listeners_;
};

} // namespace quorvel
