#pragma once

// The keychain stand-in of one copy of the program, answering at its own pace: each job may wait
// a while before the fake keyring answers it (a busy secret service), and the jobs under way are
// counted, so the exerciser knows when the keyring has settled.

#include "fake_keychain_jobs.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPromise>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quorvel::test {

class PacedKeychainJobs final : public KeychainJobs {
public:
    using Pace = std::function<std::chrono::milliseconds(Kind)>;

    PacedKeychainJobs(std::shared_ptr<FakeKeychainJobs::Keyring> keyring, Pace pace)
        : fake_(std::move(keyring))
        , pace_(std::move(pace))
    {}
    ~PacedKeychainJobs() override { *alive_ = false; }

    FakeKeychainJobs &fake() { return fake_; }
    // Told as the keyring answers a job (nullopt: it timed out), for the trail.
    std::function<void(Kind, const QString &key, const QString &value, const std::optional<KeychainOutcome> &)> onAnswered;
    // Jobs asked and not answered yet (held, paced, or on their way).
    int running() const { return *running_; }
    // What the jobs of this copy wait on for good once it has ended: the answer that never comes,
    // and the keyring's held prompt.
    std::vector<std::shared_ptr<void>> waitsAfterTheEnd() const { return {never_, fake_.heldGate()}; }

    QCoro::Task<std::optional<KeychainOutcome>> run(Kind kind, QString key, QString value, LateAnswer onLate) override
    {
        // A job may outlive this copy of the program (its end does not wait for the keyring).
        const std::shared_ptr<bool> alive = alive_;
        const std::shared_ptr<int> running = running_;
        const std::shared_ptr<QPromise<void>> never = never_;
        const Counted counted(running);
        const std::chrono::milliseconds wait = pace_ ? pace_(kind) : std::chrono::milliseconds(0);
        if (wait.count() > 0)
            co_await QCoro::sleepFor(wait);
        // A copy that has ended resumes nothing: its callers are gone with it, as in a program
        // that has quit.
        if (!*alive)
            co_await never->future();
        // A job held behind a prompt is answered once the prompt is, in no particular order with
        // the others held: each answer takes its own way back.
        const FakeKeychainJobs::Answer asked =
            kind == Kind::read ? fake_.reads : kind == Kind::write ? fake_.writes : fake_.removals;
        const std::optional<KeychainOutcome> outcome = co_await fake_.run(kind, key, value, onLate);
        if (*alive && asked == FakeKeychainJobs::Answer::held && pace_) {
            if (const std::chrono::milliseconds back = pace_(kind); back.count() > 0)
                co_await QCoro::sleepFor(back);
        }
        if (!*alive)
            co_await never->future();
        if (onAnswered)
            onAnswered(kind, key, value, outcome);
        co_return outcome;
    }

    QCoro::Task<std::optional<bool>> probe(QString key) override
    {
        const std::optional<bool> answer = co_await fake_.probe(key);
        co_return answer;
    }

private:
    struct Counted {
        explicit Counted(std::shared_ptr<int> count)
            : count_(std::move(count))
        {
            ++*count_;
        }
        ~Counted() { --*count_; }
        Counted(const Counted &) = delete;
        Counted &operator=(const Counted &) = delete;
        std::shared_ptr<int> count_;
    };

    FakeKeychainJobs fake_;
    Pace pace_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Never finished: what waits on it waits for good.
    std::shared_ptr<QPromise<void>> never_ = [] {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        return promise;
    }();
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
};

} // namespace quorvel::test
