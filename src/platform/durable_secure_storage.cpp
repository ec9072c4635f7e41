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
    // While the storage does not take values, a new one waits its turn instead of waiting for
    // another time-out of its own.
    if (!waiting_.isEmpty()) {
        wait(key);
        co_return false;
    }
    QPointer<DurableSecureStorage> self(this);
    const bool stored = co_await inner_.write(key, value);
    if (!self)
        co_return stored;
    if (!stored)
        wait(key);
    co_return stored;
}

QCoro::Task<bool> DurableSecureStorage::remove(QString key)
{
    known_.insert(key, std::nullopt);
    if (!waiting_.isEmpty()) {
        wait(key);
        co_return false;
    }
    QPointer<DurableSecureStorage> self(this);
    const bool removed = co_await inner_.remove(key);
    if (!self)
        co_return removed;
    if (!removed)
        wait(key);
    co_return removed;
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
    const bool unsaved = std::any_of(waiting_.cbegin(), waiting_.cend(),
                                     [this](const QString &key) { return known_.value(key).has_value(); });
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
        bool done = false;
        if (value)
            done = co_await inner_.write(key, *value);
        else
            done = co_await inner_.remove(key);
        if (!self)
            co_return;
        if (!done) {
            retrying_ = false;
            scheduleRetry();
            co_return;
        }
        // Changed meanwhile: the key waits again (at the back) with its newer value.
        if (known_.value(key) == value)
            waiting_.removeOne(key);
        refreshUnsaved();
    }
    retrying_ = false;
    backoff_ = std::chrono::milliseconds(0);
    qCInfo(lcPlatform).noquote() << "[SecureStorage] the secrets kept in memory are stored";
}

} // namespace quorvel
