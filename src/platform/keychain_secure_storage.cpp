#include "platform/keychain_secure_storage.h"

#include "base/log.h"
#include "platform/timings.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace quorvel {

namespace {

bool keychainMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError || error == QKeychain::AccessDenied;
}

struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text; // read jobs only
};

// Runs a job to its end and copies what it found (the job deletes itself afterwards);
// nullopt when it did not finish within the time-out.
QCoro::Task<std::optional<Outcome>> finish(QKeychain::Job *job)
{
    QPointer<QKeychain::Job> guard(job);
    job->start();
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, Timings::current().keychainTimeout);
    if (!done || !guard)
        co_return std::nullopt;
    Outcome outcome{guard->error(), guard->errorString(), {}};
    if (auto *readJob = qobject_cast<QKeychain::ReadPasswordJob *>(guard.data()))
        outcome.text = readJob->textData();
    co_return outcome;
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service, QObject *parent)
    : QObject(parent)
    , service_(std::move(service))
{}

void KeychainSecureStorage::markUnavailable(const QString &reason)
{
    if (unavailable_)
        return;
    unavailable_ = true;
    qCWarning(lcPlatform).noquote() << "[SecureStorage] keychain unavailable (" + reason
            + "); secrets are kept in memory until the program ends";
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    // A start must not wait for every secret in turn once the keychain has not answered.
    if (unavailable_ || readsTimedOut_)
        co_return std::nullopt;
    QPointer<KeychainSecureStorage> self(this);
    auto *job = new QKeychain::ReadPasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    const auto outcome = co_await finish(job);
    if (!self)
        co_return std::nullopt;
    if (!outcome) {
        readsTimedOut_ = true;
        qCWarning(lcPlatform).noquote() << "[SecureStorage] keychain read timed out; later reads answer nothing";
        co_return std::nullopt;
    }
    if (outcome->error == QKeychain::NoError)
        co_return outcome->text;
    if (keychainMissing(outcome->error))
        markUnavailable(outcome->errorString);
    co_return std::nullopt;
}

QCoro::Task<bool> KeychainSecureStorage::write(QString key, QString value)
{
    if (unavailable_)
        co_return false;
    QPointer<KeychainSecureStorage> self(this);
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    const auto outcome = co_await finish(job);
    if (!self)
        co_return false;
    if (outcome && outcome->error == QKeychain::NoError)
        co_return true;
    // A time-out is not a missing keychain: it may take the value when asked again.
    if (outcome && keychainMissing(outcome->error))
        markUnavailable(outcome->errorString);
    co_return false;
}

QCoro::Task<bool> KeychainSecureStorage::remove(QString key)
{
    // Without a keychain nothing was stored there.
    if (unavailable_)
        co_return true;
    QPointer<KeychainSecureStorage> self(this);
    auto *job = new QKeychain::DeletePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    const auto outcome = co_await finish(job);
    if (!self)
        co_return false;
    if (outcome && (outcome->error == QKeychain::NoError || outcome->error == QKeychain::EntryNotFound))
        co_return true;
    if (outcome && keychainMissing(outcome->error)) {
        markUnavailable(outcome->errorString);
        co_return true;
    }
    co_return false;
}

} // namespace quorvel
