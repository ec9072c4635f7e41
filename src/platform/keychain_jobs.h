#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// How the system keychain answered one job.
enum class KeychainAnswer {
    done,     // stored, read or removed
    notFound, // nothing is stored under the key
    refused,  // the member cancelled the keychain's prompt, or the keychain refused outright
    locked,   // a read found the item in a collection that stayed locked (its prompt dismissed)
    missing,  // there is no keychain on this system
    failed,   // any other error, and a look-up that got no answer: nothing was read
};

struct KeychainOutcome {
    KeychainAnswer answer = KeychainAnswer::done;
    QString reason; // the keychain's own words, never a value
    QString text;   // what a read found
};

// Runs single jobs of the system keychain. A job not answered within the keychain time-out
// gives nullopt: its prompt is still on screen and may be answered later, which onLate hears.
class KeychainJobs {
public:
    enum class Kind { read, write, remove };
    using LateAnswer = std::function<void(const KeychainOutcome &)>;

    virtual ~KeychainJobs() = default;
    // `value` is used by writes only.
    virtual QCoro::Task<std::optional<KeychainOutcome>> run(Kind kind, QString key, QString value,
                                                            LateAnswer onLate) = 0;
    // Whether a read of the key would be answered now, asked without a prompt: false while its
    // item is in a locked collection, nullopt when the keychain does not answer (or cannot say).
    virtual QCoro::Task<std::optional<bool>> probe(QString key) = 0;
    // The same look within a short bound, right after a read timed out: a keychain that waits on
    // the member's unlock prompt still answers it at once, one that does not answer at all must
    // not hold the start much longer.
    virtual QCoro::Task<std::optional<bool>> glance(QString key) { co_return co_await probe(std::move(key)); }
};

// How a job's error (a QKeychain::Error) and its text are read. libsecret names a cancelled
// prompt and its own time-out alike as "other errors": only the text tells them apart.
KeychainAnswer keychainAnswerOf(int error, const QString &reason);

// The keychain of this system (qtkeychain), never its plain-text fallback.
std::unique_ptr<KeychainJobs> systemKeychainJobs(QString service);

} // namespace quorvel
