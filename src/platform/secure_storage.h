#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace quorvel {

// Text secrets by key (tokens, device keys). Never written to the preferences store or the log.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    // nullopt when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // Whether the last write or removal that failed was answered with a refusal (the member
    // cancelled the system's prompt, or the keyring refused outright) rather than not answered
    // in time. A refusal is not asked again in this run until resumeAfterRefusal().
    virtual bool lastFailureRefused() const { return false; }
    // A new sign-in: the member may answer the keyring differently now.
    virtual void resumeAfterRefusal() {}
    // Whether a read in this run got no answer (it timed out, the member cancelled the prompt,
    // there is no keyring): what such a read returned says nothing of what is stored.
    virtual bool readsUnanswered() const { return false; }
};

} // namespace quorvel
