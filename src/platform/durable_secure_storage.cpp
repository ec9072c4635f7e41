#include "platform/durable_secure_storage.h"

#include "base/log.h"
#include "platform/timings.h"

#include <QPointer>
#include <algorithm>

namespace quorvel {

// Waits for the key's turn: at once when nothing runs on the key, else from the event loop once
// what was asked before it is done.
struct DurableSecureStorage::TurnWait {
    DurableSecureStorage *storage;
    QString key;
    QPointer<DurableSecureStorage> alive;

    bool await_ready()
    {
        Queue &queue = storage->turns_[key];
        if (queue.busy)
            return false;
        queue.busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiting) { storage->turns_[key].waiting.push_back(waiting); }
    bool await_resume() const { return !alive.isNull(); }
};

// The key's turn while it lives; it passes to the next one asked when it ends.
class DurableSecureStorage::Turn {
public:
    Turn(DurableSecureStorage *storage, QString key)
        : storage_(storage)
        , key_(std::move(key))
    {}
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
    ~Turn()
    {
        if (storage_)
            storage_->passTurn(key_);
    }

private:
    QPointer<DurableSecureStorage> storage_;
    QString key_;
};

DurableSecureStorage::DurableSecureStorage(SecureStorage &inner, QObject *parent)
    : QObject(parent)
    , inner_(inner)
{
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { retry(); });
    inner_.whenAnsweringAgain(this, [this] { answeredAgain(); });
}

DurableSecureStorage::~DurableSecureStorage()
{
    // What waits for a turn goes on from the event loop, finds the storage gone and ends.
    for (const Queue &queue : std::as_const(turns_))
        for (const std::coroutine_handle<> waiting : queue.waiting)
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
}

DurableSecureStorage::TurnWait DurableSecureStorage::turnOf(const QString &key)
{
    return TurnWait{this, key, QPointer<DurableSecureStorage>(this)};
}

void DurableSecureStorage::passTurn(const QString &key)
{
    const auto it = turns_.find(key);
    if (it == turns_.end())
        return;
    if (it->waiting.empty()) {
        turns_.erase(it);
        return;
    }
    // The key stays busy: its turn is the next one's. That one goes on from the event loop, not
    // inside the one that ends.
    const std::coroutine_handle<> next = it->waiting.front();
    it->waiting.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}

QCoro::Task<std::optional<QString>> DurableSecureStorage::read(QString key)
{
    if (known_.contains(key))
        co_return known_.value(key);
    const bool mine = co_await turnOf(key);
    if (!mine)
        co_return std::nullopt;
    Turn turn(this, key);
    // Written while the read waited: memory is the truth.
    if (known_.contains(key))
        co_return known_.value(key);
    co_return co_await inner_.read(key);
}

QCoro::Task<StoredSecret> DurableSecureStorage::readStored(QString key)
{
    const bool mine = co_await turnOf(key);
    if (!mine)
        co_return StoredSecret{};
    Turn turn(this, key);
    co_return co_await inner_.readStored(key);
}

QCoro::Task<bool> DurableSecureStorage::write(QString key, QString value)
{
    known_.insert(key, value);
    removalGuards_.remove(key);
    // A removal held after a refusal is overtaken by the new value.
    held_.removeAll(key);
    const Change change{value, std::nullopt};
    const bool stored = co_await submit(key, change);
    co_return stored;
}

QCoro::Task<bool> DurableSecureStorage::remove(QString key)
{
    known_.insert(key, std::nullopt);
    removalGuards_.remove(key);
    const Change change;
    const bool removed = co_await submit(key, change);
    co_return removed;
}

QCoro::Task<bool> DurableSecureStorage::removeHolding(QString key, QString expected)
{
    // This copy stored another value there since: that one is not for this removal.
    if (const auto it = known_.constFind(key); it != known_.constEnd() && it->has_value() && **it != expected)
        co_return true;
    known_.insert(key, std::nullopt);
    removalGuards_.insert(key, expected);
    // Its caller learns whether the key still holds the value: it waits for its turn.
    const bool mine = co_await turnOf(key);
    if (!mine)
        co_return false;
    Turn turn(this, key);
    const Change change{std::nullopt, expected};
    const bool removed = co_await apply(key, change);
    co_return removed;
}

QCoro::Task<bool> DurableSecureStorage::submit(QString key, Change change)
{
    if (!turns_.contains(key)) {
        co_await turnOf(key); // free: taken at once
        Turn turn(this, key);
        const bool applied = co_await apply(key, change);
        co_return applied;
    }
    // Another operation on the key is under way: the caller goes on, the change goes in its turn.
    const quint64 unsent = nextUnsent_++;
    if (change.value)
        unsent_.insert(unsent, {key, *change.value});
    changeInTurn(key, change, unsent);
    co_return false;
}

QCoro::Task<void> DurableSecureStorage::changeInTurn(QString key, Change change, quint64 unsent)
{
    const bool mine = co_await turnOf(key);
    if (!mine)
        co_return;
    Turn turn(this, key);
    // Forgotten while it waited: its session ended, it is never stored.
    if (change.value && !unsent_.remove(unsent))
        co_return;
    co_await apply(key, change);
}

QCoro::Task<bool> DurableSecureStorage::apply(QString key, Change change)
{
    QPointer<DurableSecureStorage> self(this);
    if (change.value) {
        // After a refusal nothing asks the member again; while the storage does not take values,
        // a new one waits its turn instead of waiting for another time-out of its own.
        if (refusedSince_) {
            hold(key);
            co_return false;
        }
        if (!waiting_.isEmpty()) {
            wait(key);
            co_return false;
        }
        const bool stored = co_await inner_.write(key, *change.value);
        if (self && !stored)
            keep(key);
        co_return stored;
    }
    // A removal is asked even after a refusal: what an earlier run stored must not outlive a
    // sign-out. It still waits its turn behind what got no answer.
    if (!waiting_.isEmpty()) {
        wait(key);
        co_return false;
    }
    bool removed = false;
    if (change.guard)
        removed = co_await inner_.removeHolding(key, *change.guard);
    else
        removed = co_await inner_.remove(key);
    if (self)
        afterRemoval(key, removed);
    co_return removed;
}

void DurableSecureStorage::afterRemoval(const QString &key, bool removed)
{
    if (!removed)
        return keepRemoval(key);
    if (held_.removeAll(key) > 0)
        refreshUnsaved();
}

bool DurableSecureStorage::holdsUnstored(const QString &key) const
{
    if (!known_.value(key).has_value())
        return false;
    if (waiting_.contains(key) || held_.contains(key))
        return true;
    return std::any_of(unsent_.cbegin(), unsent_.cend(), [&key](const auto &entry) { return entry.first == key; });
}

void DurableSecureStorage::forgetUnstored(const QString &key, const QString &value)
{
    // Writes of it still waiting for their turn go, whatever was asked after them.
    const std::pair<QString, QString> unstored{key, value};
    const bool queued = unsent_.removeIf([&unstored](const auto &entry) { return entry.value() == unstored; }) > 0;
    if (known_.value(key) != std::optional<QString>(value))
        return;
    if (!queued && !waiting_.contains(key) && !held_.contains(key))
        return; // stored: what the storage holds is the caller's to remove
    waiting_.removeAll(key);
    held_.removeAll(key);
    known_.remove(key);
    leftWaiting();
}

void DurableSecureStorage::leftWaiting()
{
    refreshUnsaved();
    // Nothing waits for a retry any more: none is scheduled, and the next starts afresh.
    if (waiting_.isEmpty()) {
        retryTimer_.stop();
        backoff_ = std::chrono::milliseconds(0);
    }
}

QCoro::Task<bool> DurableSecureStorage::storeWaiting(QString key)
{
    QPointer<DurableSecureStorage> self(this);
    const bool mine = co_await turnOf(key);
    if (!mine)
        co_return false;
    Turn turn(this, key);
    const std::optional<QString> value = known_.value(key);
    if (value && waiting_.contains(key)) {
        const bool stored = co_await inner_.write(key, *value);
        if (!self)
            co_return false;
        if (!stored) {
            keep(key);
        } else if (known_.value(key) == value) {
            waiting_.removeOne(key);
            leftWaiting();
        }
    }
    co_return !holdsUnstored(key);
}

void DurableSecureStorage::keepRemoval(const QString &key)
{
    if (!inner_.lastFailureRefused())
        return wait(key);
    // A value written while the removal was on its way overtook it: there is nothing to hold.
    if (known_.value(key))
        return;
    // Held until the next sign-in, alone: a keyring that refuses to let go of what it holds may
    // still take new values, so the writes go on.
    held_.removeAll(key);
    held_.append(key);
}

void DurableSecureStorage::keep(const QString &key)
{
    if (inner_.lastFailureRefused())
        hold(key);
    else
        wait(key);
}

void DurableSecureStorage::hold(const QString &key)
{
    if (!refusedSince_)
        qCWarning(lcPlatform).noquote()
            << "[SecureStorage] the keychain refused a secret; it is kept in memory and not asked again until the "
               "next sign-in";
    refusedSince_ = true;
    retryTimer_.stop();
    backoff_ = std::chrono::milliseconds(0);
    for (const QString &waiting : std::as_const(waiting_))
        if (!held_.contains(waiting))
            held_.append(waiting);
    waiting_.clear();
    held_.removeAll(key);
    held_.append(key);
    refreshUnsaved();
}

void DurableSecureStorage::resumeAfterRefusal()
{
    inner_.resumeAfterRefusal();
    if (!refusedSince_ && held_.isEmpty())
        return;
    refusedSince_ = false;
    // Everything held goes first, at once: the sign-in that resumes writes its own secrets next.
    for (const QString &key : std::as_const(held_))
        if (!waiting_.contains(key))
            waiting_.append(key);
    held_.clear();
    if (!waiting_.isEmpty() && !retrying_)
        retryTimer_.start(0);
}

void DurableSecureStorage::answeredAgain()
{
    // What waits for a retry goes now rather than after its wait; a retry on its way that fails
    // goes again at once.
    if (retrying_)
        answeredDuringRetry_ = true;
    else if (!waiting_.isEmpty())
        retryTimer_.start(0);
    announceAnsweringAgain();
}

void DurableSecureStorage::wait(const QString &key)
{
    if (waiting_.isEmpty())
        qCWarning(lcPlatform).noquote()
            << "[SecureStorage] a secret was not stored; it is kept in memory and stored again later";
    waiting_.removeAll(key);
    waiting_.append(key);
    refreshUnsaved();
    if (!retrying_ && !retryTimer_.isActive())
        scheduleRetry();
}

void DurableSecureStorage::refreshUnsaved()
{
    // A removal that waits holds no secret in memory: only values count.
    const auto holdsValue = [this](const QString &key) { return known_.value(key).has_value(); };
    const bool unsaved = std::any_of(waiting_.cbegin(), waiting_.cend(), holdsValue)
        || std::any_of(held_.cbegin(), held_.cend(), holdsValue);
    if (unsaved == unsaved_)
        return;
    unsaved_ = unsaved;
    Q_EMIT unsavedChanged(unsaved);
}

void DurableSecureStorage::scheduleRetry()
{
    const Timings &timings = Timings::current();
    backoff_ = backoff_.count() == 0 ? timings.keychainRetryFirst : std::min(backoff_ * 2, timings.keychainRetryMax);
    retryTimer_.start(backoff_);
}

QCoro::Task<void> DurableSecureStorage::retry()
{
    QPointer<DurableSecureStorage> self(this);
    retrying_ = true;
    answeredDuringRetry_ = false;
    while (!waiting_.isEmpty()) {
        const QString key = waiting_.first();
        const bool mine = co_await turnOf(key);
        if (!mine)
            co_return;
        Turn turn(this, key);
        // Stored, forgotten or held while it waited for its turn.
        if (!waiting_.contains(key))
            continue;
        const std::optional<QString> value = known_.value(key);
        const std::optional<QString> guard =
            removalGuards_.contains(key) ? std::optional<QString>(removalGuards_.value(key)) : std::nullopt;
        bool done = false;
        if (value)
            done = co_await inner_.write(key, *value);
        else if (guard)
            done = co_await inner_.removeHolding(key, *guard);
        else
            done = co_await inner_.remove(key);
        if (!self)
            co_return;
        if (!done && !value && inner_.lastFailureRefused()) {
            // A refused removal waits for the next sign-in alone; the values behind it go on.
            if (known_.value(key) == value)
                waiting_.removeOne(key);
            keepRemoval(key);
            continue;
        }
        if (!done) {
            retrying_ = false;
            if (inner_.lastFailureRefused()) {
                hold(key);
            } else if (std::exchange(answeredDuringRetry_, false)) {
                backoff_ = std::chrono::milliseconds(0);
                retryTimer_.start(0);
            } else {
                scheduleRetry();
            }
            co_return;
        }
        // Changed meanwhile: the key waits again (at the back) with its newer value.
        if (known_.value(key) == value)
            waiting_.removeOne(key);
        refreshUnsaved();
    }
    retrying_ = false;
    answeredDuringRetry_ = false;
    backoff_ = std::chrono::milliseconds(0);
    if (held_.isEmpty())
        qCInfo(lcPlatform).noquote() << "[SecureStorage] the secrets kept in memory are stored";
}

} // namespace quorvel
