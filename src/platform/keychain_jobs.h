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
    failed,   // any other error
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
};

// The keychain of this system (qtkeychain), never its plain-text fallback.
std::unique_ptr<KeychainJobs> systemKeychainJobs(QString service);

} // namespace quorvel
