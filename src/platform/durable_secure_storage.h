#pragma once

#include "platform/secure_storage.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <deque>
#include <utility>

namespace quorvel {

// Secure storage that loses nothing when the storage under it does not take a value. Such a
// value is held in memory and read back from there. One that was not answered in time (the
// keychain timed out while the system asked the member to unlock it, say) is written again in
// the background, with a growing wait, until the storage takes it, the key is removed (a
// sign-out) or the program ends. A refusal (the member cancelled the prompt) is an answer: from
// then on nothing is written through, so the member is not asked again, until the next sign-in
// resumes (resumeAfterRefusal) and everything held is written again. Removals still go through
// (a sign-out must reach the keychain); one that is refused is held until the next sign-in too,
// but alone: the writes behind it go on, since a keychain that keeps what it holds may still take
// new values. While a secret lives in memory only, hasUnsaved() is true: after a restart it would
// be gone.
//
// The operations on one key (reads that memory does not answer, readStored, writes, removals and
// the retries) run one at a time, in the order they were asked; other keys do not wait for them.
// A write or removal asked while another operation on its key is under way is answered at once
// (false: held in memory) and goes in its turn. removeHolding is decided on what the key holds
// when its turn comes, so it never removes a value stored after it was asked. When the storage
// under it answers again, what waits for a retry goes at once, and this storage announces it too.
class DurableSecureStorage final : public QObject, public SecureStorage {
    Q_OBJECT
public:
    // The storage under it must outlive it.
    explicit DurableSecureStorage(SecureStorage &inner, QObject *parent = nullptr);
    ~DurableSecureStorage() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    // False when the value is held in memory for now (it is still read back and written later).
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    // Straight from the storage under it: what another copy may have stored since counts.
    QCoro::Task<StoredSecret> readStored(QString key) override;
    // Its caller waits for its turn (it learns what the key held then). A removal that has to
    // wait is tried again on the same condition.
    QCoro::Task<bool> removeHolding(QString key, QString expected) override;
    void forgetUnstored(const QString &key, const QString &value) override;
    // Waits for the key's turn (what was asked before goes first), then writes a value that
    // waits for a retry at once, rather than after the back-off.
    QCoro::Task<bool> storeWaiting(QString key) override;

    void resumeAfterRefusal() override;
    bool holdsUnstored(const QString &key) const override;
    bool readsUnanswered() const override { return inner_.readsUnanswered(); }
    bool jobsUnanswered() const override { return inner_.jobsUnanswered(); }
    bool readsFoundLocked() const override { return inner_.readsFoundLocked(); }

    bool hasUnsaved() const { return unsaved_; }
    bool isRetrying() const { return !waiting_.isEmpty(); }
    bool isRefused() const { return refusedSince_; }
    // The wait before the next retry of what got no answer (0 when none waits).
    std::chrono::milliseconds retryWait() const { return backoff_; }

Q_SIGNALS:
    // A secret now lives in memory only (true), or the last such one was stored or removed
    // (false). Said once per change.
    void unsavedChanged(bool unsaved);

private:
    // A change of one key: a value to store, or a removal (only while the key holds `guard`).
    struct Change {
        std::optional<QString> value;
        std::optional<QString> guard;
    };
    struct Queue {
        bool busy = false;
        std::deque<std::coroutine_handle<>> waiting;
    };
    class Turn;
    struct TurnWait;

    // co_await: true once the key's turn has come, false when the storage is gone by then.
    TurnWait turnOf(const QString &key);
    void passTurn(const QString &key);
    // Runs a change in the key's turn, now, or later when the key is busy (false until then).
    QCoro::Task<bool> submit(QString key, Change change);
    QCoro::Task<void> changeInTurn(QString key, Change change, quint64 unsent);
    QCoro::Task<bool> apply(QString key, Change change);
    void answeredAgain();
    // The key's latest change did not reach the storage under it: it goes with the retries.
    void wait(const QString &key);
    // The storage under it refused: the key and every waiting one are held until resumed.
    void hold(const QString &key);
    // A change the storage under it did not take: waits or is held, by how it failed.
    void keep(const QString &key);
    // The same for a removal; a refused one is held alone.
    void keepRemoval(const QString &key);
    // A removal's answer: kept for a retry, or done with.
    void afterRemoval(const QString &key, bool removed);
    void refreshUnsaved();
    // A key left the values that wait for a retry.
    void leftWaiting();
    void scheduleRetry();
    QCoro::Task<void> retry();

    SecureStorage &inner_;
    // Every value written (or removed: nullopt) in this run: the truth for reads.
    QHash<QString, std::optional<QString>> known_;
    QStringList waiting_; // keys whose latest change the storage has not taken, oldest first
    QStringList held_;    // the same, after a refusal: not written again until resumed
    // Removals that go only while the key still holds this value (another copy's stays): the
    // latest asked of each key, until another change of it is asked.
    QHash<QString, QString> removalGuards_;
    // Operations on each key: the one under way, and those asked after it.
    QHash<QString, Queue> turns_;
    // Writes waiting for their turn, by number: key and value (forgetUnstored drops them).
    QHash<quint64, std::pair<QString, QString>> unsent_;
    quint64 nextUnsent_ = 0;
    QTimer retryTimer_;
    std::chrono::milliseconds backoff_{0};
    bool retrying_ = false;
    // The storage under it answered again while a retry was on its way: a retry that then fails
    // (it was sent while the storage did not answer) goes again at once, not after the back-off.
    bool answeredDuringRetry_ = false;
    bool unsaved_ = false;
    bool refusedSince_ = false; // refused in this run, not resumed yet
};

} // namespace quorvel
