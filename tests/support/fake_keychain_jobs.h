#pragma once

#include "platform/keychain_jobs.h"

#include <QCoroFuture>
#include <QHash>
#include <QPromise>
#include <QList>
#include <functional>
#include <memory>

namespace quorvel::test {

// The system keychain as the keychain layer sees it: a keyring (shared by every copy of the
// program on the computer, and kept across starts) and how it answers each kind of job. A job
// that times out keeps its late answer for the test to give (answerLate). A locked keyring
// answers a removal as done and keeps the item, as the system's secret store does with a locked
// collection, and a read of an item it holds as locked (a dismissed unlock prompt reads the same).
// A held job waits, unanswered, until the test lets the held jobs go (release), then is done. A
// failed job brought no answer that says anything (libsecret's own time-out, a search that got
// none). A probe answers as a read would, without a job: false while locked, nullopt while reads
// time out or are held. A prompting keyring is a locked one whose unlock prompt shows and is not
// answered: its jobs time out (their late answer waits), its probe finds the item locked.
class FakeKeychainJobs final : public KeychainJobs {
public:
    enum class Answer { done, refuse, timeOut, missing, locked, dismissed, held, fail, prompting };
    using Keyring = QHash<QString, QString>;

    explicit FakeKeychainJobs(std::shared_ptr<Keyring> keyring = std::make_shared<Keyring>())
        : keyring_(std::move(keyring))
    {}

    Answer reads = Answer::done;
    Answer writes = Answer::done;
    Answer removals = Answer::done;
    QList<Kind> started; // every job started, in order
    int probes = 0;
    // Told of every job as it starts, before it is answered.
    std::function<void(Kind, const QString &key)> onStart;
    // Told as an item is taken out of the keyring, with what it held.
    std::function<void(const QString &key, const QString &value)> onRemove;
    // Told as a value is written into the keyring, before it is (what the item holds is still there).
    std::function<void(const QString &key, const QString &value)> onWrite;

    Keyring &keyring() { return *keyring_; }
    // What the held jobs wait on until release(): a copy ended meanwhile never lets them go.
    std::shared_ptr<void> heldGate() const { return gate_; }
    int count(Kind kind) const { return int(started.count(kind)); }
    bool awaitsLateAnswer() const { return bool(late_); }
    int heldJobs() const { return held_; }
    // Every held job goes on (done, as the keyring is now), and later jobs are answered as `now`.
    void release(Answer now = Answer::done)
    {
        reads = writes = removals = now;
        releaseAs(Answer::done);
    }
    // Every held job is answered as `answer` (a read held until the keyring's collection locks,
    // say); later jobs are answered as before.
    void releaseAs(Answer answer)
    {
        heldAnswer_ = answer;
        auto gate = std::exchange(gate_, std::make_shared<QPromise<void>>());
        gate->start();
        gate->finish();
    }
    // The member answers the prompt of the job that timed out: done (the value is stored or
    // removed) or refused.
    void answerLate(bool done)
    {
        auto late = std::exchange(late_, nullptr);
        if (!late)
            return;
        if (!timedOut_.isEmpty())
            timedOut_.removeLast();
        if (done && lateKind_ == Kind::write)
            put(lateKey_, lateValue_);
        if (done && lateKind_ == Kind::remove)
            take(lateKey_);
        late(done ? KeychainOutcome{} : KeychainOutcome{KeychainAnswer::refused, QStringLiteral("cancelled"), {}});
    }
    // A frozen keyring thaws: every job that timed out meanwhile gets its late answer, done, in
    // the order they were asked (answerLate answers only the latest).
    void answerAllLate()
    {
        for (Timed &timed : std::exchange(timedOut_, {})) {
            if (timed.kind == Kind::write)
                keyring_->insert(timed.key, timed.value);
            if (timed.kind == Kind::remove)
                take(timed.key);
            timed.late(KeychainOutcome{});
        }
        late_ = nullptr;
    }

    QCoro::Task<std::optional<KeychainOutcome>> run(Kind kind, QString key, QString value, LateAnswer onLate) override
    {
        started.append(kind);
        if (onStart)
            onStart(kind, key);
        Answer answer = kind == Kind::read ? reads : kind == Kind::write ? writes : removals;
        if (answer == Answer::held) {
            std::shared_ptr<QPromise<void>> gate = gate_;
            if (!gate->future().isStarted())
                gate->start();
            ++held_;
            co_await gate->future();
            --held_;
            answer = heldAnswer_;
        }
        switch (answer) {
        case Answer::timeOut:
        case Answer::prompting:
            timedOut_.append(Timed{kind, key, value, onLate});
            late_ = std::move(onLate);
            lateKind_ = kind;
            lateKey_ = key;
            lateValue_ = value;
            co_return std::nullopt;
        case Answer::refuse: co_return KeychainOutcome{KeychainAnswer::refused, QStringLiteral("cancelled"), {}};
        case Answer::missing: co_return KeychainOutcome{KeychainAnswer::missing, QStringLiteral("no keychain"), {}};
        case Answer::fail: co_return KeychainOutcome{KeychainAnswer::failed, QStringLiteral("no answer"), {}};
        case Answer::locked:
        case Answer::dismissed:
            if (kind == Kind::remove)
                co_return KeychainOutcome{};
            if (kind == Kind::read && keyring_->contains(key))
                co_return KeychainOutcome{KeychainAnswer::locked, QStringLiteral("locked"), {}};
            break;
        case Answer::held:
        case Answer::done: break;
        }
        switch (kind) {
        case Kind::read:
            if (!keyring_->contains(key))
                co_return KeychainOutcome{KeychainAnswer::notFound, QStringLiteral("not found"), {}};
            co_return KeychainOutcome{KeychainAnswer::done, {}, keyring_->value(key)};
        case Kind::write: put(key, value); break;
        case Kind::remove:
            if (!take(key))
                co_return KeychainOutcome{KeychainAnswer::notFound, QStringLiteral("not found"), {}};
            break;
        }
        co_return KeychainOutcome{};
    }

    QCoro::Task<std::optional<bool>> probe(QString key) override
    {
        ++probes;
        switch (reads) {
        case Answer::locked:
        case Answer::dismissed:
        case Answer::prompting: co_return !keyring_->contains(key);
        case Answer::timeOut:
        case Answer::held:
        case Answer::fail: co_return std::nullopt;
        case Answer::done:
        case Answer::refuse:
        case Answer::missing: break;
        }
        co_return true;
    }

private:
    void put(const QString &key, const QString &value)
    {
        if (onWrite)
            onWrite(key, value);
        keyring_->insert(key, value);
    }
    bool take(const QString &key)
    {
        const auto it = keyring_->constFind(key);
        if (it == keyring_->constEnd())
            return false;
        if (onRemove)
            onRemove(key, it.value());
        keyring_->remove(key);
        return true;
    }

    std::shared_ptr<Keyring> keyring_;
    std::shared_ptr<QPromise<void>> gate_ = std::make_shared<QPromise<void>>();
    int held_ = 0;
    Answer heldAnswer_ = Answer::done; // how the held jobs are answered once let go
    struct Timed {
        Kind kind;
        QString key;
        QString value;
        LateAnswer late;
    };
    QList<Timed> timedOut_;
    LateAnswer late_;
    Kind lateKind_ = Kind::read;
    QString lateKey_;
    QString lateValue_;
};

} // namespace quorvel::test
