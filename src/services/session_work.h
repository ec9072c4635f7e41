#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace quorvel {

class AuthService;

// The session a piece of work was begun under: its number (which changes at every sign-in and
// every end on this device) and its account, taken when the work begins. After each wait the
// work asks it whether it may go on, so nothing begun under one session lands on a later one,
// whichever account signs in meanwhile.
class SessionWork {
public:
    // No sign-in service: nothing is held, nothing goes on. Explicit, so that "{}" never passes
    // for the session of a piece of work.
    explicit SessionWork() = default;
    explicit SessionWork(const AuthService *auth);

    quint64 number() const { return number_; }
    const std::optional<QString> &account() const { return account_; }
    // A session with its tokens was held when this was taken: its work goes only with that
    // session's token. Work taken without one (a guest's) belongs to no session.
    bool held() const { return held_; }

    // The session is still the one held, with its tokens: its requests may go, and a refused one
    // may be sent again once renewed.
    bool live() const;
    // Nothing has begun or ended on the device since it was taken: what an end does after a wait
    // (the keyring's removals, the erase) still concerns only what that end left.
    bool current() const;
    // Calls `ended` once, when this session stops being the one held (a sign-out, the server
    // ending it, another sign-in), while `context` lives; at once when it already is not. For the
    // waits the signed-in client does not see (an upload's bytes): they end with their session.
    void whenEnded(QObject *context, std::function<void()> ended) const;

private:
    QPointer<const AuthService> auth_;
    quint64 number_ = 0;
    std::optional<QString> account_;
    bool held_ = false;
};

} // namespace quorvel
