#include "platform/keychain_jobs.h"

#include "platform/timings.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace quorvel {

namespace {

KeychainAnswer answerOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return KeychainAnswer::done;
    case QKeychain::EntryNotFound: return KeychainAnswer::notFound;
    // libsecret reports a cancelled prompt as another error ("Object does not exist at path").
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::OtherError: return KeychainAnswer::refused;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return KeychainAnswer::missing;
    default: return KeychainAnswer::failed;
    }
}

KeychainOutcome outcomeOf(QKeychain::Job *job)
{
    KeychainOutcome outcome{answerOf(job->error()), job->errorString(), {}};
    if (auto *readJob = qobject_cast<QKeychain::ReadPasswordJob *>(job);
        readJob && outcome.answer == KeychainAnswer::done)
        outcome.text = readJob->textData();
    return outcome;
}

class SystemKeychainJobs final : public KeychainJobs {
public:
    explicit SystemKeychainJobs(QString service)
        : service_(std::move(service))
    {}

    QCoro::Task<std::optional<KeychainOutcome>> run(Kind kind, QString key, QString value, LateAnswer onLate) override
    {
        QKeychain::Job *job = nullptr;
        switch (kind) {
        case Kind::read: job = new QKeychain::ReadPasswordJob(service_); break;
        case Kind::write: {
            auto *write = new QKeychain::WritePasswordJob(service_);
            write->setTextData(value);
            job = write;
            break;
        }
        case Kind::remove: job = new QKeychain::DeletePasswordJob(service_); break;
        }
        job->setInsecureFallback(false);
        job->setKey(key);
        // The job deletes itself once finished.
        QPointer<QKeychain::Job> guard(job);
        job->start();
        const auto done = co_await qCoro(job, &QKeychain::Job::finished, Timings::current().keychainTimeout);
        if (!guard)
            co_return KeychainOutcome{KeychainAnswer::failed, QStringLiteral("the job ended without an answer"), {}};
        if (!done) {
            QObject::connect(guard.data(), &QKeychain::Job::finished, guard.data(),
                             [onLate](QKeychain::Job *late) { onLate(outcomeOf(late)); });
            co_return std::nullopt;
        }
        co_return outcomeOf(guard.data());
    }

private:
    QString service_;
};

} // namespace

std::unique_ptr<KeychainJobs> systemKeychainJobs(QString service)
{
    return std::make_unique<SystemKeychainJobs>(std::move(service));
}

} // namespace quorvel
