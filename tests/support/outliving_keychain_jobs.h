#pragma once

#include "fake_keychain_jobs.h"

namespace quorvel::test {

// The jobs of one copy's keychain, answered by a keyring the test keeps: a job held there
// (FakeKeychainJobs::Answer::held) outlives the copy that asked it, and answers once the test
// lets it go, as a keychain daemon answers a program that has ended.
class OutlivingKeychainJobs final : public KeychainJobs {
public:
    explicit OutlivingKeychainJobs(FakeKeychainJobs &keyring)
        : keyring_(&keyring)
    {}

    QCoro::Task<std::optional<KeychainOutcome>> run(Kind kind, QString key, QString value, LateAnswer onLate) override
    {
        // Kept in the job's own frame: this copy may end while the job waits.
        FakeKeychainJobs *keyring = keyring_;
        co_return co_await keyring->run(kind, key, value, std::move(onLate));
    }
    QCoro::Task<std::optional<bool>> probe(QString key) override
    {
        FakeKeychainJobs *keyring = keyring_;
        co_return co_await keyring->probe(key);
    }

private:
    FakeKeychainJobs *keyring_;
};

} // namespace quorvel::test
