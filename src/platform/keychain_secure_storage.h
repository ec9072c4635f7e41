#pragma once

#include "platform/secure_storage.h"

#include <QObject>
#include <chrono>
#include <functional>

namespace quorvel {

// Secrets in the system keychain; never in a plain file. A write or removal the keychain did not
// take (it timed out, say while the system asks the member to unlock the keyring, or refused)
// reports false and keeps nothing: DurableSecureStorage holds such values. When the keychain is
// missing altogether, every job fails at once (one warning, without values). A refusal (the
// member cancelled the prompt, also one that came after the job had timed out) is the answer for
// this run: no job is started, so no prompt shows, until resumeAfterRefusal(). Nor is one while
// a job that timed out is still unanswered: its prompt is still there to be answered.
class KeychainSecureStorage final : public QObject, public SecureStorage {
    Q_OBJECT
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Quorvel"), QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    bool lastFailureRefused() const override { return lastFailureRefused_; }
    void resumeAfterRefusal() override { refused_ = false; }

    bool isUnavailable() const { return unavailable_; }
    bool isRefusing() const { return refused_; }

private:
    void markUnavailable(const QString &reason);
    // Reads the job's error: true when it was a refusal (noted for the rest of the run).
    bool noteRefusal(int error, const QString &reason);
    void noteLateAnswer(int error, const QString &reason);
    // What a job that timed out reports when it is answered after all.
    std::function<void(std::optional<int>, const QString &)> lateAnswers();

    QString service_;
    bool unavailable_ = false;   // no keychain at all: nothing is tried any more
    bool refused_ = false;       // refused in this run: nothing is asked until resumed
    bool readsTimedOut_ = false; // a read got no answer: later reads answer nothing at once
    bool lastFailureRefused_ = false;
    int unanswered_ = 0; // jobs that timed out with their prompt still on screen
};

} // namespace quorvel
