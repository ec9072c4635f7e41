#include "platform/keychain_secure_storage.h"

#include "base/log.h"
#include "platform/timings.h"

#include <QPointer>
#include <algorithm>

namespace quorvel {

KeychainSecureStorage::KeychainSecureStorage(QString service, QObject *parent)
    : KeychainSecureStorage(systemKeychainJobs(std::move(service)), parent)
{}

KeychainSecureStorage::KeychainSecureStorage(std::unique_ptr<KeychainJobs> jobs, QObject *parent)
    : QObject(parent)
    , jobs_(std::move(jobs))
{
    probeTimer_.setSingleShot(true);
    connect(&probeTimer_, &QTimer::timeout, this, [this] { probe(); });
}

KeychainSecureStorage::~KeychainSecureStorage() = default;

void KeychainSecureStorage::markUnavailable(const QString &reason)
{
    if (unavailable_)
        return;
    unavailable_ = true;
    qCWarning(lcPlatform).noquote() << "[SecureStorage] keychain unavailable (" + reason
            + "); secrets are kept in memory until the program ends";
}

bool KeychainSecureStorage::noteRefusal(const KeychainOutcome &outcome, KeychainJobs::Kind kind)
{
    if (outcome.answer == KeychainAnswer::missing) {
        markUnavailable(outcome.reason);
        return true;
    }
    if (outcome.answer != KeychainAnswer::refused)
        return false;
    // A refused removal stops the removals only: a keyring that keeps what it has may still take
    // new values.
    const bool removal = kind == KeychainJobs::Kind::remove;
    bool &refused = removal ? removalsRefused_ : refused_;
    if (!refused)
        qCWarning(lcPlatform).noquote() << (removal ? "[SecureStorage] the keychain refused a removal ("
                                                    : "[SecureStorage] the keychain refused (")
                + outcome.reason
                + (removal ? "); removals are not asked again until the next sign-in"
                           : "); it is not asked again until the next sign-in");
    refused = true;
    return true;
}

void KeychainSecureStorage::noteLateAnswer(KeychainJobs::Kind kind, const KeychainOutcome &outcome)
{
    // Stored after all, or refused: either way the member has answered the prompt. Only the
    // refusal changes what follows (the value waits for its retry otherwise).
    unanswered_ = std::max(0, unanswered_ - 1);
    if (outcome.answer == KeychainAnswer::done || outcome.answer == KeychainAnswer::notFound) {
        // A locked collection answers a removal as done and keeps the item: that says nothing of
        // whether a read would be answered.
        if (kind != KeychainJobs::Kind::remove || !readsLocked_)
            answersAgain(true);
        return;
    }
    noteRefusal(outcome, kind);
}

void KeychainSecureStorage::stopReading(const QString &key)
{
    readsUnanswered_ = true;
    probeKey_ = key;
    if (!probing_ && !probeTimer_.isActive())
        scheduleProbe();
}

void KeychainSecureStorage::scheduleProbe()
{
    // Asked without a prompt, yet not often: the keychain may be frozen for a long while.
    const Timings &timings = Timings::current();
    probeWait_ =
        probeWait_.count() == 0 ? timings.keychainRetryFirst : std::min(probeWait_ * 2, timings.keychainRetryMax);
    probeTimer_.start(probeWait_);
}

QCoro::Task<void> KeychainSecureStorage::probe()
{
    QPointer<KeychainSecureStorage> self(this);
    probing_ = true;
    const std::optional<bool> answers = co_await jobs_->probe(probeKey_);
    if (!self)
        co_return;
    probing_ = false;
    if (!readsLocked_ && !readsTimedOut_)
        co_return; // a job was answered meanwhile
    if (answers.value_or(false))
        answersAgain();
    else
        scheduleProbe();
}

void KeychainSecureStorage::answersAgain(bool afterSilence)
{
    const bool readsStopped = readsLocked_ || readsTimedOut_;
    if (!readsStopped && !afterSilence)
        return;
    readsLocked_ = false;
    readsTimedOut_ = false;
    readsUnanswered_ = false;
    probeTimer_.stop();
    probeWait_ = std::chrono::milliseconds(0);
    if (readsStopped)
        qCInfo(lcPlatform).noquote() << "[SecureStorage] the keychain answers again; reads go to it again";
    announceAnsweringAgain();
}

QCoro::Task<std::optional<KeychainOutcome>> KeychainSecureStorage::runJob(KeychainJobs::Kind kind, QString key,
                                                                          QString value)
{
    QPointer<KeychainSecureStorage> self(this);
    KeychainJobs::LateAnswer onLate = [self, kind](const KeychainOutcome &outcome) {
        if (self)
            self->noteLateAnswer(kind, outcome);
    };
    const std::optional<KeychainOutcome> outcome = co_await jobs_->run(kind, key, value, std::move(onLate));
    if (self && !outcome)
        ++unanswered_;
    co_return outcome;
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    // A start does not ask again after the member said no.
    if (refused_) {
        readsUnanswered_ = true;
        co_return std::nullopt;
    }
    const StoredSecret stored = co_await readStored(key);
    if (stored.found())
        co_return stored.value;
    co_return std::nullopt;
}

QCoro::Task<StoredSecret> KeychainSecureStorage::readStored(QString key)
{
    // Nothing waits for every secret in turn once the keychain has not answered. A refused write
    // does not stop it: a sign-out still reads what it may remove.
    if (unavailable_ || readsTimedOut_ || readsLocked_) {
        readsUnanswered_ = true;
        co_return StoredSecret{};
    }
    QPointer<KeychainSecureStorage> self(this);
    const auto outcome = co_await runJob(KeychainJobs::Kind::read, key, QString());
    if (!self)
        co_return StoredSecret{};
    if (!outcome) {
        readsTimedOut_ = true;
        qCWarning(lcPlatform).noquote() << "[SecureStorage] keychain read timed out; later reads answer nothing";
        stopReading(key);
        // Its prompt may be the unlock of a locked collection, waiting for the member: a look
        // that prompts nothing tells that from a keychain that does not answer at all.
        const std::optional<bool> open = co_await jobs_->glance(key);
        if (self && open == false && readsTimedOut_ && !readsLocked_) {
            qCWarning(lcPlatform).noquote() << "[SecureStorage] the keychain's collection is locked; it waits to be "
                                               "unlocked";
            readsLocked_ = true;
        }
        co_return StoredSecret{};
    }
    if (outcome->answer == KeychainAnswer::done)
        co_return StoredSecret{StoredSecret::State::found, outcome->text};
    if (outcome->answer == KeychainAnswer::notFound)
        co_return StoredSecret{StoredSecret::State::absent, QString()};
    // Whatever else came back brought no data: what is stored stays unknown.
    readsUnanswered_ = true;
    if (outcome->answer == KeychainAnswer::locked) {
        // The member dismissed the unlock prompt (or it could not show): later reads would only
        // ask again, so they answer nothing at once until the collection is unlocked.
        qCWarning(lcPlatform).noquote()
            << "[SecureStorage] the keychain's collection is locked; what it holds could not be read";
        readsLocked_ = true;
        stopReading(key);
    } else if (outcome->answer == KeychainAnswer::failed) {
        // No answer either (libsecret's own time-out, a search that got none): later reads would
        // wait as long.
        qCWarning(lcPlatform).noquote() << "[SecureStorage] keychain read failed (" + outcome->reason
                + "); later reads answer nothing until it answers again";
        readsTimedOut_ = true;
        stopReading(key);
    } else {
        noteRefusal(*outcome, KeychainJobs::Kind::read);
    }
    co_return StoredSecret{};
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
    const auto outcome = co_await runJob(KeychainJobs::Kind::write, key, value);
    if (!self)
        co_return false;
    if (outcome && outcome->answer == KeychainAnswer::done) {
        // Stored: a collection that was locked is open now.
        answersAgain();
        co_return true;
    }
    // A time-out is not an answer: the keychain may take the value when asked again.
    lastFailureRefused_ = outcome && noteRefusal(*outcome, KeychainJobs::Kind::write);
    co_return false;
}

QCoro::Task<bool> KeychainSecureStorage::remove(QString key)
{
    // Without a keychain nothing was stored there.
    if (unavailable_)
        co_return true;
    // A refused write does not stop a removal: the keychain still holds what an earlier run
    // stored, and a sign-out must not leave it there. A refused removal stops the removals, and
    // only them.
    if (removalsRefused_) {
        lastFailureRefused_ = true;
        co_return false;
    }
    if (unanswered_ > 0) {
        lastFailureRefused_ = false;
        co_return false;
    }
    QPointer<KeychainSecureStorage> self(this);
    const auto outcome = co_await runJob(KeychainJobs::Kind::remove, key, QString());
    if (!self)
        co_return false;
    if (outcome && (outcome->answer == KeychainAnswer::done || outcome->answer == KeychainAnswer::notFound))
        co_return true;
    if (outcome && outcome->answer == KeychainAnswer::missing) {
        markUnavailable(outcome->reason);
        co_return true;
    }
    lastFailureRefused_ = outcome && noteRefusal(*outcome, KeychainJobs::Kind::remove);
    co_return false;
}

} // namespace quorvel
