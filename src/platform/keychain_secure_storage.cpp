#include "platform/keychain_secure_storage.h"

#include "base/log.h"
#include "platform/timings.h"

#include <QCoroSignal>
#include <QPointer>
#include <functional>
#include <qt6keychain/keychain.h>

namespace quorvel {

namespace {

// No keychain on this system at all.
bool keychainMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

// The keychain answered, but not with the secret: the member cancelled its prompt or it refused.
bool keychainRefused(QKeychain::Error error)
{
    return error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied
        || error == QKeychain::OtherError;
}

struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text; // read jobs only
};

// Runs a job to its end and copies what it found (the job deletes itself afterwards);
// nullopt when it did not finish within the time-out. A job that times out may still be answered
// (its prompt stays on screen): onLate hears of the time-out (no error) and of that late answer.
// (Callers hand the callback over as a named value: g++ 12 destroys temporaries of a co_await's
// full expression twice.)
QCoro::Task<std::optional<Outcome>> finish(QKeychain::Job *job, std::function<void(std::optional<int>, const QString &)> onLate)
{
    QPointer<QKeychain::Job> guard(job);
    job->start();
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, Timings::current().keychainTimeout);
    if (!guard)
        co_return std::nullopt;
    if (!done) {
        onLate(std::nullopt, QString());
        QObject::connect(guard.data(), &QKeychain::Job::finished, guard.data(),
                         [onLate](QKeychain::Job *late) { onLate(int(late->error()), late->errorString()); });
        co_return std::nullopt;
    }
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

bool KeychainSecureStorage::noteRefusal(int error, const QString &reason)
{
    const auto code = QKeychain::Error(error);
    if (keychainMissing(code)) {
        markUnavailable(reason);
        return true;
    }
    if (!keychainRefused(code))
        return false;
    if (!refused_)
        qCWarning(lcPlatform).noquote() << "[SecureStorage] the keychain refused (" + reason
                + "); it is not asked again until the next sign-in";
    refused_ = true;
    return true;
}

std::function<void(std::optional<int>, const QString &)> KeychainSecureStorage::lateAnswers()
{
    return [self = QPointer<KeychainSecureStorage>(this)](std::optional<int> error, const QString &reason) {
        if (!self)
            return;
        if (error)
            self->noteLateAnswer(*error, reason);
        else
            ++self->unanswered_;
    };
}

void KeychainSecureStorage::noteLateAnswer(int error, const QString &reason)
{
    // Stored after all, or refused: either way the member has answered the prompt. Only the
    // refusal changes what follows (the value waits for its retry otherwise).
    unanswered_ = std::max(0, unanswered_ - 1);
    if (error != QKeychain::NoError)
        noteRefusal(error, reason);
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    // A start must not wait for every secret in turn once the keychain has not answered, nor
    // ask again after the member said no.
    if (unavailable_ || refused_ || readsTimedOut_)
        co_return std::nullopt;
    QPointer<KeychainSecureStorage> self(this);
    auto *job = new QKeychain::ReadPasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    auto onLate = lateAnswers();
    const auto outcome = co_await finish(job, std::move(onLate));
    if (!self)
        co_return std::nullopt;
    if (!outcome) {
        readsTimedOut_ = true;
        qCWarning(lcPlatform).noquote() << "[SecureStorage] keychain read timed out; later reads answer nothing";
        co_return std::nullopt;
    }
    if (outcome->error == QKeychain::NoError)
        co_return outcome->text;
    if (outcome->error != QKeychain::EntryNotFound)
        noteRefusal(outcome->error, outcome->errorString);
    co_return std::nullopt;
}

QCoro::Task<bool> KeychainSecureStorage::write(QString key, QString value)
{
    if (unavailable_ || refused_) {
        lastFailureRefused_ = true;
        co_return false;
    }
    // The member has not answered the prompt of an earlier job yet: no second one meanwhile.
    if (unanswered_ > 0) {
        lastFailureRefused_ = false;
        co_return false;
    }
    QPointer<KeychainSecureStorage> self(this);
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    auto onLate = lateAnswers();
    const auto outcome = co_await finish(job, std::move(onLate));
    if (!self)
        co_return false;
    if (outcome && outcome->error == QKeychain::NoError)
        co_return true;
    // A time-out is not an answer: the keychain may take the value when asked again.
    lastFailureRefused_ = outcome && noteRefusal(outcome->error, outcome->errorString);
    co_return false;
}

QCoro::Task<bool> KeychainSecureStorage::remove(QString key)
{
    // Without a keychain nothing was stored there.
    if (unavailable_)
        co_return true;
    if (refused_) {
        lastFailureRefused_ = true;
        co_return false;
    }
    if (unanswered_ > 0) {
        lastFailureRefused_ = false;
        co_return false;
    }
    QPointer<KeychainSecureStorage> self(this);
    auto *job = new QKeychain::DeletePasswordJob(service_);
    job->setInsecureFallback(false);
    job->setKey(key);
    auto onLate = lateAnswers();
    const auto outcome = co_await finish(job, std::move(onLate));
    if (!self)
        co_return false;
    if (outcome && (outcome->error == QKeychain::NoError || outcome->error == QKeychain::EntryNotFound))
        co_return true;
    if (outcome && keychainMissing(outcome->error)) {
        markUnavailable(outcome->errorString);
        co_return true;
    }
    lastFailureRefused_ = outcome && noteRefusal(outcome->error, outcome->errorString);
    co_return false;
}

} // namespace quorvel
