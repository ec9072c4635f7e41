#include "platform/durable_secure_storage.h"

#include "base/log.h"
#include "platform/timings.h"

#include <QPointer>
#include <algorithm>

namespace quorvel {

DurableSecureStorage::DurableSecureStorage(SecureStorage &inner, QObject *parent)
    : QObject(parent)
    , inner_(inner)
{
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { retry(); });
}

DurableSecureStorage::~DurableSecureStorage() = default;

QCoro::Task<std::optional<QString>> DurableSecureStorage::read(QString key)
{
    if (known_.contains(key))
        co_return known_.value(key);
    co_return co_await inner_.read(key);
}

QCoro::Task<bool> DurableSecureStorage::write(QString key, QString value)
{
    known_.insert(key, value);
    removalGuards_.remove(key);
    // A removal held after a refusal is overtaken by the new value.
    held_.removeAll(key);
    // After a refusal nothing asks the member again; while the storage does not take values, a
    // new one waits its turn instead of waiting for another time-out of its own.
    if (refusedSince_) {
        hold(key);
        co_return false;
    }
    if (!waiting_.isEmpty()) {
        wait(key);
        co_return false;
    }
    QPointer<DurableSecureStorage> self(this);
    const bool stored = co_await inner_.write(key, value);
    if (!self)
        co_return stored;
    if (!stored)
        keep(key);
    co_return stored;
}

QCoro::Task<bool> DurableSecureStorage::remove(QString key)
{
    known_.insert(key, std::nullopt);
    removalGuards_.remove(key);
    // A removal is asked even after a refusal: what an earlier run stored must not outlive a
    // sign-out. It still waits its turn behind what got no answer.
    if (!waiting_.isEmpty()) {
        wait(key);
        co_return false;
    }
    QPointer<DurableSecureStorage> self(this);
    const bool removed = co_await inner_.remove(key);
    if (self)
        afterRemoval(key, removed);
    co_return removed;
}

QCoro::Task<bool> DurableSecureStorage::removeHolding(QString key, QString expected)
{
    // This copy stored another value there since: that one is not for this removal.
    if (const auto it = known_.constFind(key); it != known_.constEnd() && it->has_value() && **it != expected)
        co_return true;
    known_.insert(key, std::nullopt);
    removalGuards_.insert(key, expected);
    if (!waiting_.isEmpty()) {
        wait(key);
        co_return false;
    }
    QPointer<DurableSecureStorage> self(this);
    const bool removed = co_await inner_.removeHolding(key, expected);
    if (self)
        afterRemoval(key, removed);
    co_return removed;
}

void DurableSecureStorage::afterRemoval(const QString &key, bool removed)
{
    if (!removed)
        return keepRemoval(key);
    removalGuards_.remove(key);
    if (held_.removeAll(key) > 0)
        refreshUnsaved();
}

void DurableSecureStorage::forgetUnstored(const QString &key, const QString &value)
{
    if (known_.value(key) != std::optional<QString>(value))
        return;
    if (!waiting_.contains(key) && !held_.contains(key))
        return; // stored: what the storage holds is the caller's to remove
    waiting_.removeAll(key);
    held_.removeAll(key);
    known_.remove(key);
    refreshUnsaved();
    if (waiting_.isEmpty()) {
        retryTimer_.stop();
        backoff_ = std::chrono::milliseconds(0);
    }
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
    while (!waiting_.isEmpty()) {
        const QString key = waiting_.first();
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
            if (inner_.lastFailureRefused())
                hold(key);
            else
                scheduleRetry();
            co_return;
        }
        // Changed meanwhile: the key waits again (at the back) with its newer value.
        if (known_.value(key) == value) {
            waiting_.removeOne(key);
            if (!value)
                removalGuards_.remove(key);
        }
        refreshUnsaved();
    }
    retrying_ = false;
    backoff_ = std::chrono::milliseconds(0);
    qCInfo(lcPlatform).noquote() << "[SecureStorage] the secrets kept in memory are stored";
}

} // namespace quorvel
