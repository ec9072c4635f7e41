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

void KeychainSecureStorage::switchToMemory(const QString &reason)
{
    if (memoryOnly_)
        return;
    memoryOnly_ = true;
    qCWarning(lcPlatform).noquote() << "[SecureStorage] keychain unavailable (" + reason
            + "); secrets are kept in memory until the program ends";
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    if (memoryOnly_)
        co_return memory_.contains(key) ? std::optional<QString>(memory_.value(key)) : std::nullopt;
    QPointer<KeychainSecureStorage> self(this);
    auto *job = new QKeychain::ReadPasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    const auto outcome = co_await finish(job);
    if (!self)
        co_return std::nullopt;
    if (!outcome) {
        switchToMemory(QStringLiteral("time-out"));
        co_return memory_.contains(key) ? std::optional<QString>(memory_.value(key)) : std::nullopt;
    }
    if (outcome->error == QKeychain::NoError)
        co_return outcome->text;
    if (outcome->error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (keychainMissing(outcome->error))
        switchToMemory(outcome->errorString);
    co_return memory_.contains(key) ? std::optional<QString>(memory_.value(key)) : std::nullopt;
}

QCoro::Task<bool> KeychainSecureStorage::write(QString key, QString value)
{
    if (!memoryOnly_) {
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
        switchToMemory(outcome ? outcome->errorString : QStringLiteral("time-out"));
    }
    memory_.insert(key, value);
    co_return true;
}

QCoro::Task<bool> KeychainSecureStorage::remove(QString key)
{
    memory_.remove(key);
    if (memoryOnly_)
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
    switchToMemory(outcome ? outcome->errorString : QStringLiteral("time-out"));
    co_return true;
}

} // namespace quorvel
