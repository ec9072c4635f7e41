#pragma once

#include "platform/keychain_jobs.h"
#include "platform/secure_storage.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace quorvel {

// Secrets in the system keychain; never in a plain file. A write or removal the keychain did not
// take (it timed out, say while the system asks the member to unlock the keyring, or refused)
// reports false and keeps nothing: DurableSecureStorage holds such values. When the keychain is
// missing altogether, every job fails at once (one warning, without values). A refused write
// (the member cancelled the prompt, also one that came after the job had timed out) is the
// answer for this run: no write is started, so no prompt shows, until resumeAfterRefusal().
// A removal is still tried once after that, since a sign-out must not leave its session behind;
// a refused removal is an answer for the removals, not for the writes: a keychain that keeps
// what it holds may still take new values. Nothing is started while a job that timed
// out is still unanswered: its prompt is still there to be answered. A read that timed out or
// found the collection locked makes later reads answer nothing at once, until the keychain
// answers again: it is asked now and then, without a prompt, whether it would (and any job it
// answers meanwhile says so too); then reads go to it again and the storage announces it.
class KeychainSecureStorage final : public QObject, public SecureStorage {
    Q_OBJECT
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Quorvel"), QObject *parent = nullptr);
    explicit KeychainSecureStorage(std::unique_ptr<KeychainJobs> jobs, QObject *parent = nullptr);
    ~KeychainSecureStorage() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<StoredSecret> readStored(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    bool lastFailureRefused() const override { return lastFailureRefused_; }
    void resumeAfterRefusal() override
    {
        refused_ = false;
        removalsRefused_ = false;
    }

    bool readsUnanswered() const override { return readsUnanswered_; }
    bool jobsUnanswered() const override { return unanswered_ > 0; }
    bool readsFoundLocked() const override { return readsLocked_; }

    bool isUnavailable() const { return unavailable_; }
    bool isRefusing() const { return refused_; }
    // Prompts of jobs that timed out and are still on screen.
    int unanswered() const { return unanswered_; }
    // The wait before the keychain is next asked whether it answers again (0 when it is not).
    std::chrono::milliseconds probeWait() const { return probeWait_; }

private:
    // One job; nullopt when it timed out (its late answer is counted when it comes).
    QCoro::Task<std::optional<KeychainOutcome>> runJob(KeychainJobs::Kind kind, QString key, QString value);
    void markUnavailable(const QString &reason);
    // Reads a failed job's answer: true when it was a refusal (noted for the rest of the run,
    // for the removals alone when the job was one).
    bool noteRefusal(const KeychainOutcome &outcome, KeychainJobs::Kind kind);
    void noteLateAnswer(KeychainJobs::Kind kind, const KeychainOutcome &outcome);
    // A read got no answer: later reads answer nothing at once until the keychain answers again.
    void stopReading(const QString &key);
    void scheduleProbe();
    QCoro::Task<void> probe();
    // The keychain answered a job: reads that stopped go to it again.
    // The keychain answered: reads go to it again, and whoever waits for it hears so. A late
    // answer to a job that had timed out counts too, even while reads were never stopped: the
    // values that waited for it may be stored now.
    void answersAgain(bool afterSilence = false);

    std::unique_ptr<KeychainJobs> jobs_;
    bool unavailable_ = false;     // no keychain at all: nothing is tried any more
    bool refused_ = false;         // a write refused in this run: no write is asked until resumed
    bool removalsRefused_ = false; // a removal was refused too: none is asked until resumed
    bool readsTimedOut_ = false;   // a read got no answer: later reads answer nothing, until it answers again
    bool readsUnanswered_ = false; // a read since the keychain last answered again got no answer
    bool readsLocked_ = false;     // a read found the collection locked, or timed out on its unlock: the same
    bool lastFailureRefused_ = false;
    int unanswered_ = 0;
    QString probeKey_; // the key whose read got no answer: what the probes ask about
    QTimer probeTimer_;
    std::chrono::milliseconds probeWait_{0};
    bool probing_ = false;
};

} // namespace quorvel
