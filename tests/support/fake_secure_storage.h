#pragma once

#include "platform/secure_storage.h"

#include <QCoroTimer>
#include <QHash>
#include <chrono>
#include <functional>

namespace quorvel::test {

// Secure storage in memory. failWrites makes every write and removal report failure (a keychain
// that never takes a value); failNextWrites makes that many writes fail, then they succeed (a
// keychain that timed out while it asked to be unlocked, then was unlocked). refuseWrites makes
// them fail as refused (the member cancelled the prompt); refuseRemovals refuses removals only (a
// keyring that keeps what it holds); resumes counts the sign-ins that allowed asking again.
// answerAgain() is a keychain that answers again after reads got no answer. A locked one brings
// nothing to reads, and says its collection is locked, until unlock().
class FakeSecureStorage final : public SecureStorage {
public:
    QHash<QString, QString> values;
    bool failWrites = false;
    int failNextWrites = 0;
    bool refuseWrites = false;
    bool refuseRemovals = false;
    int writeAttempts = 0;
    int resumes = 0;
    bool refusedLast = false;
    // Runs while a removal is on its way, before its answer (a write made meanwhile).
    std::function<void()> duringRemove;
    // Runs as a write starts; the write's answer comes writeDelay later (a keychain slow to answer).
    std::function<void()> duringWrite;
    std::chrono::milliseconds writeDelay{0};

    bool lastFailureRefused() const override { return refusedLast; }
    void resumeAfterRefusal() override { ++resumes; }
    void answerAgain() { announceAnsweringAgain(); }
    bool locked = false;
    void unlock()
    {
        locked = false;
        answerAgain();
    }
    bool readsUnanswered() const override { return locked; }
    bool readsFoundLocked() const override { return locked; }

    QCoro::Task<StoredSecret> readStored(QString key) override
    {
        if (locked)
            co_return StoredSecret{};
        co_return co_await SecureStorage::readStored(key);
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (locked)
            co_return std::nullopt;
        if (values.contains(key))
            co_return values.value(key);
        co_return std::nullopt;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        ++writeAttempts;
        if (duringWrite)
            std::exchange(duringWrite, {})();
        if (writeDelay.count() > 0)
            co_await QCoro::sleepFor(writeDelay);
        refusedLast = refuseWrites;
        if (failWrites || refuseWrites)
            co_return false;
        if (failNextWrites > 0) {
            --failNextWrites;
            co_return false;
        }
        values.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        if (duringRemove)
            std::exchange(duringRemove, {})();
        refusedLast = refuseWrites || refuseRemovals;
        if (failWrites || refusedLast)
            co_return false;
        values.remove(key);
        co_return true;
    }
};

} // namespace quorvel::test
