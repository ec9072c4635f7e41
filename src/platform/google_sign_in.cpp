/*
 * Stands in where there is no Google sign-in: each call finishes at once, and prepare() and
 * signIn() give the same error text.
 */
#include "platform/google_sign_in.h"

namespace quorvel {

namespace {

class UnavailableGoogleSignIn final : public GoogleSignIn {
public:
    QCoro::Task<std::optional<QString>> prepare() override
    {
        co_return QStringLiteral("Google sign-in is not available on this platform");
    }
    bool isOffered() const override { return false; }
    // True does not mean signIn() can succeed; isOffered() is what tells callers to show no way to
    // it.
    bool canSignInWithinApp() const override { return true; }
    QCoro::Task<GoogleSignInOutcome> signIn() override
    {
        co_return GoogleSignInOutcome{
            GoogleSignInOutcome::Kind::failed, {}, QStringLiteral("Google sign-in is not available on this platform")};
    }
    QCoro::Task<void> signOut() override { co_return; }
};

} // namespace

std::unique_ptr<GoogleSignIn> unavailableGoogleSignIn() { return std::make_unique<UnavailableGoogleSignIn>(); }

} // namespace quorvel
