#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace quorvel {

// What an interactive Google sign-in ended with.
struct GoogleSignInOutcome {
    enum class Kind { signedIn, cancelled, failed };
    Kind kind = Kind::failed;
    QString idToken; // with signedIn: the token the backend exchanges for its own
    QString error;   // with failed: what went wrong
};

// The platform's Google sign-in. Desktop builds have none (see unavailableGoogleSignIn).
class GoogleSignIn {
public:
    virtual ~GoogleSignIn() = default;
    // False where the platform has no Google sign-in at all: no way to it is shown.
    virtual bool isOffered() const { return true; }
    // nullopt when ready, else why it cannot be prepared.
    virtual QCoro::Task<std::optional<QString>> prepare() = 0;
    // False where the sign-in cannot run inside the application (a web page's own button).
    virtual bool canSignInWithinApp() const = 0;
    virtual QCoro::Task<GoogleSignInOutcome> signIn() = 0;
    virtual QCoro::Task<void> signOut() = 0;
};

// The desktop's answer: Google sign-in is not offered, so preparing it always fails.
std::unique_ptr<GoogleSignIn> unavailableGoogleSignIn();

} // namespace quorvel
