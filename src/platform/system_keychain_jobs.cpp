/*
 * Runs keychain reads, writes and removals as coroutines with a bounded wait, and asks the Secret
 * Service over D-Bus whether a key's item is locked. run() starts a qtkeychain job and turns its
 * error into a KeychainAnswer; a read that finds nothing is checked against searchItem() before it
 * is believed. probe() and glance() use that search alone and differ only in how long they wait.
 */
#include "platform/keychain_jobs.h"

#include "base/until_signal.h"
#include "platform/timings.h"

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

KeychainOutcome outcomeOf(QKeychain::Job *job)
{
    // The text is filled in only for a read that succeeded; writes, removals and failed reads
    // leave it empty.
    KeychainOutcome outcome{keychainAnswerOf(job->error(), job->errorString()), job->errorString(), {}};
    if (auto *readJob = qobject_cast<QKeychain::ReadPasswordJob *>(job);
        readJob && outcome.answer == KeychainAnswer::done)
        outcome.text = readJob->textData();
    return outcome;
}

using Attributes = QMap<QString, QString>;

// What the Secret Service's search says of the key's item. The search names locked items without
// unlocking them, so it never prompts.
enum class Listing { unlocked, locked, notListed, noService, noAnswer };

// The strings are taken by value so that the coroutine owns them across its wait, when a caller's
// temporaries may be gone.
QCoro::Task<Listing> searchItem(QString service, QString key, std::chrono::milliseconds bound)
{
    // QtDBus can marshal the map only once its type is registered; the static does this on the
    // first call only.
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the keychain is another backend's, which has no such look-up.
    if (!bus.isConnected())
        co_return Listing::noService;
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes qtkeychain stores its items under.
    const Attributes attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}};
    search << QVariant::fromValue(attributes);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(search));
    QPointer<QDBusPendingCallWatcher> guard(watcher);
    // A call that is already finished is read at once, without waiting.
    if (!watcher->isFinished())
        co_await untilSignal(watcher, &QDBusPendingCallWatcher::finished, bound);
    // The watcher may be destroyed during the wait, so the guard is checked before the raw pointer
    // is used again.
    if (!guard)
        co_return Listing::noAnswer;
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *watcher;
    // The reply shares the call's data, so it stays readable after the watcher is scheduled for
    // deletion.
    watcher->deleteLater();
    if (!reply.isFinished())
        co_return Listing::noAnswer;
    if (reply.isError())
        co_return reply.error().type() == QDBusError::ServiceUnknown ? Listing::noService : Listing::noAnswer;
    // SearchItems returns the unlocked items first and the locked ones second. Locked is tested
    // first, so one match in each list counts as locked.
    if (!reply.argumentAt<1>().isEmpty())
        co_return Listing::locked;
    co_return reply.argumentAt<0>().isEmpty() ? Listing::notListed : Listing::unlocked;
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
        // Without a usable keychain the job fails instead of storing the secret in plain text.
        job->setInsecureFallback(false);
        job->setKey(key);
        // The job deletes itself once finished.
        QPointer<QKeychain::Job> guard(job);
        job->start();
        const auto done = co_await untilSignal(job, &QKeychain::Job::finished, Timings::current().keychainTimeout);
        // This comes before the test of `done`, because both paths below use the job, which may
        // have been destroyed during the wait.
        if (!guard)
            co_return KeychainOutcome{KeychainAnswer::failed, QStringLiteral("the job ended without an answer"), {}};
        // Running out of time does not stop the job. Its answer goes to onLate when it comes, and
        // nullopt tells the caller that the result is still open. The job is also the connection's
        // context, so the handler goes when the job does.
        if (!done) {
            QObject::connect(guard.data(), &QKeychain::Job::finished, guard.data(),
                             [onLate](QKeychain::Job *late) { onLate(outcomeOf(late)); });
            co_return std::nullopt;
        }
        // The outcome is copied out now because the search below suspends again, and the finished
        // job may delete itself meanwhile.
        KeychainOutcome outcome = outcomeOf(guard.data());
        // A read in a locked collection whose unlock prompt was dismissed (or could not show)
        // answers "not found" too: only the search tells that nothing is stored.
        if (kind == Kind::read && outcome.answer == KeychainAnswer::notFound) {
            // This wait has a bound of its own, so a read can take up to twice keychainTimeout.
            const Listing listing = co_await searchItem(service_, key, Timings::current().keychainTimeout);
            switch (listing) {
            case Listing::locked:
                outcome = KeychainOutcome{KeychainAnswer::locked, QStringLiteral("the collection is locked"), {}};
                break;
            case Listing::noAnswer:
                outcome =
                    KeychainOutcome{KeychainAnswer::failed, QStringLiteral("the keyring's search got no answer"), {}};
                break;
            // Here "not found" stands: the search shows no lock, or there is no service to ask.
            case Listing::unlocked:
            case Listing::notListed:
            case Listing::noService: break;
            }
        }
        co_return outcome;
    }

    QCoro::Task<std::optional<bool>> probe(QString key) override
    {
        co_return co_await look(std::move(key), Timings::current().keychainTimeout);
    }
    QCoro::Task<std::optional<bool>> glance(QString key) override
    {
        co_return co_await look(std::move(key), Timings::current().keychainGlance);
    }

private:
    // False means locked, and true means the search answered with no locked item, even when
    // nothing is stored under the key. Nullopt means that it could not be told.
    QCoro::Task<std::optional<bool>> look(QString key, std::chrono::milliseconds bound)
    {
        const Listing listing = co_await searchItem(service_, key, bound);
        switch (listing) {
        case Listing::locked: co_return false;
        case Listing::unlocked:
        case Listing::notListed: co_return true;
        case Listing::noService:
        case Listing::noAnswer: break;
        }
        co_return std::nullopt;
    }

    QString service_;
};

} // namespace

KeychainAnswer keychainAnswerOf(int error, const QString &reason)
{
    // The code alone does not settle the middle group: OtherError with "Timeout was reached" in
    // its reason gives failed, with other text refused. Codes not named here also give failed.
    switch (QKeychain::Error(error)) {
    case QKeychain::NoError: return KeychainAnswer::done;
    case QKeychain::EntryNotFound: return KeychainAnswer::notFound;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::OtherError:
        // A call the keyring never answered (GLib's own time-out) is no refusal of the member's:
        // the value waits for its retry.
        if (reason.contains(QLatin1String("Timeout was reached")))
            return KeychainAnswer::failed;
        // libsecret reports a cancelled prompt as another error ("Object does not exist at path").
        return KeychainAnswer::refused;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return KeychainAnswer::missing;
    default: return KeychainAnswer::failed;
    }
}

std::unique_ptr<KeychainJobs> systemKeychainJobs(QString service)
{
    return std::make_unique<SystemKeychainJobs>(std::move(service));
}

} // namespace quorvel
