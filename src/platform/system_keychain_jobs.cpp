#include "platform/keychain_jobs.h"

#include "platform/timings.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
    // A call the keyring never answered (GLib's own time-out) is no refusal of the member's: the
    // value waits for its retry.
    if (outcome.answer == KeychainAnswer::refused && outcome.reason.contains(QLatin1String("Timeout was reached")))
        outcome.answer = KeychainAnswer::failed;
    if (auto *readJob = qobject_cast<QKeychain::ReadPasswordJob *>(job);
        readJob && outcome.answer == KeychainAnswer::done)
        outcome.text = readJob->textData();
    return outcome;
}

using Attributes = QMap<QString, QString>;

// Whether the Secret Service holds the key's item in a collection that is locked. A lookup in a
// locked collection whose unlock prompt was dismissed (or could not show) answers "not found",
// as if nothing were stored; the service's search names locked items without unlocking them.
QCoro::Task<bool> heldLocked(QString service, QString key)
{
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes qtkeychain stores its items under.
    const Attributes attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}};
    search << QVariant::fromValue(attributes);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(search));
    QPointer<QDBusPendingCallWatcher> guard(watcher);
    if (!watcher->isFinished())
        co_await qCoro(watcher, &QDBusPendingCallWatcher::finished, Timings::current().keychainTimeout);
    if (!guard)
        co_return false;
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *watcher;
    watcher->deleteLater();
    if (!reply.isFinished() || reply.isError())
        co_return false;
    co_return !reply.argumentAt<1>().isEmpty();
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
        KeychainOutcome outcome = outcomeOf(guard.data());
        if (kind == Kind::read && outcome.answer == KeychainAnswer::notFound) {
            const bool locked = co_await heldLocked(service_, key);
            if (locked)
                outcome = KeychainOutcome{KeychainAnswer::locked, QStringLiteral("the collection is locked"), {}};
        }
        co_return outcome;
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
