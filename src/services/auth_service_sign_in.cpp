// AuthService: sign-in with a password or with Google.
#include "services/auth_service.h"

#include "base/exception_text.h"
#include "base/jwt.h"
#include "base/log.h"
#include "logic/account_name.h"
#include "services/auth_service_texts.h"
#include "services/keyring_slots.h"
#include "services/plain_http_client.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

bool looksLikeEmail(const QString &text)
{
    // Built once and reused. The Unicode option lets \s match whitespace beyond ASCII as well.
    static const QRegularExpression email(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return email.match(text.trimmed()).hasMatch();
}

// A key missing from the object arrives as an undefined value, which is not a string, so missing,
// wrongly typed and blank all come out as nullopt.
std::optional<QString> nonEmptyTrimmed(const QJsonValue &value)
{
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString().trimmed();
}

// The first source that yields something wins: the e-mail in "user", then the one at the top
// level, then what the member typed if it has the shape of an e-mail. A user name such as "ann"
// gives nullopt, and so does the empty identifier of a Google sign-in when the reply names no
// e-mail.
std::optional<QString> resolveEmailFromAuthResponse(const QJsonObject &reply, const QString &identifier)
{
    const QJsonValue user = reply.value(QStringLiteral("user"));
    if (user.isObject())
        if (auto email = nonEmptyTrimmed(user.toObject().value(QStringLiteral("email"))))
            return email;
    if (auto email = nonEmptyTrimmed(reply.value(QStringLiteral("email"))))
        return email;
    const QString trimmed = identifier.trimmed();
    if (!trimmed.isEmpty() && looksLikeEmail(trimmed))
        return trimmed;
    return std::nullopt;
}

// Also the answer where the service was destroyed during a wait: it reads no member, so it can be
// built after that.
AuthResult networkFailure() { return AuthResult{AuthResultType::networkError, authtext::networkError}; }

} // namespace

QCoro::Task<AuthResult> AuthService::login(QString identifier, QString password)
{
    co_return co_await passwordSignIn(PasswordCall::login, std::move(identifier), std::move(password));
}

QCoro::Task<AuthResult> AuthService::registerAccount(QString identifier, QString password)
{
    co_return co_await passwordSignIn(PasswordCall::registration, std::move(identifier), std::move(password));
}

// Login and registration differ only in path, success status, texts, and the statuses they single
// out (401 for login, 409 for registration).
QCoro::Task<AuthResult> AuthService::passwordSignIn(PasswordCall call, QString identifier, QString password)
{
    const bool isLogin = call == PasswordCall::login;
    const QString trimmed = identifier.trimmed();
    const QByteArray body =
        orderedJsonObject({{QStringLiteral("identifier"), trimmed},
                           {QStringLiteral("password"), password},
                           {looksLikeEmail(trimmed) ? QStringLiteral("email") : QStringLiteral("username"), trimmed}});
    // The service may be destroyed while a request is under way, so self is checked after each
    // wait before any member is touched.
    QPointer<AuthService> self(this);
    const QString path = isLogin ? QStringLiteral("/auth/login") : QStringLiteral("/auth/register");
    const HttpResult reply = co_await http_->send(jsonRequest("POST", path, body));
    if (!self)
        co_return networkFailure();
    const QString logPrefix = isLogin ? QStringLiteral("AuthService.login: network error: ")
                                      : QStringLiteral("AuthService.register: network error: ");
    if (!reply.ok()) {
        qCWarning(lcAuth).noquote() << logPrefix + reply.error();
        co_return AuthResult{AuthResultType::networkError, authtext::failedNetwork(reply)};
    }
    const int status = reply.statusCode();
    // Refused credentials are refused whatever the reply body looks like.
    if (isLogin && status == 401)
        co_return AuthResult{AuthResultType::invalidCredentials,
                             QStringLiteral("Invalid email, username, or password")};

    const auto object = readJsonObject(reply.response().body);
    // Each call accepts only its own success status: a registration answered with 200 goes on to
    // the failure handling below.
    if (status == (isLogin ? 200 : 201)) {
        bool saved = false;
        if (object)
            saved = co_await acceptSignIn(*object, trimmed);
        if (!self)
            co_return networkFailure();
        // A success status alone is not enough: a body that is no JSON object, or lacks either
        // token as a string, ends here as a network failure.
        if (!saved) {
            qCWarning(lcAuth).noquote() << logPrefix + authtext::unreadableTokens;
            co_return networkFailure();
        }
        co_return AuthResult{AuthResultType::success, std::nullopt};
    }
    const QJsonValue detail = object ? object->value(QStringLiteral("detail")) : QJsonValue();
    if (!object || !authtext::isTextOrMissing(detail)) {
        qCWarning(lcAuth).noquote() << logPrefix + authtext::unreadableReply(status);
        co_return networkFailure();
    }
    if (!isLogin && status == 409)
        co_return AuthResult{AuthResultType::emailTaken,
                             authtext::detailOr(detail, QStringLiteral("Identifier already in use"))};
    co_return AuthResult{
        AuthResultType::serverError,
        authtext::detailOr(detail, isLogin ? QStringLiteral("Login failed") : QStringLiteral("Registration failed"))};
}

// True means the reply was usable, not that its session is in use: a sign-in that needs an account
// switch is only held, and the caller still reports success. False means a token was missing or
// the service went away while saving.
QCoro::Task<bool> AuthService::acceptSignIn(QJsonObject reply, QString identifier)
{
    const QJsonValue access = reply.value(QStringLiteral("access"));
    const QJsonValue refresh = reply.value(QStringLiteral("refresh"));
    if (!access.isString() || !refresh.isString())
        co_return false;
    const std::optional<QString> email = resolveEmailFromAuthResponse(reply, identifier);
    const auto claims = jwt::decodePayload(access.toString());
    // Stays empty when the access token cannot be decoded; signInNeedsSwitch then counts any
    // waiting account as another one.
    const std::optional<QString> newId = claims ? jwt::extractUserId(*claims) : std::nullopt;
    if (signInNeedsSwitch(newId, email)) {
        // Nothing is saved yet: the current session stays as it is until completeAccountSwitch or
        // cancelAccountSwitch takes the held sign-in.
        heldSignIn_ = HeldSignIn{access.toString(), refresh.toString(), email, identifier};
        co_return true;
    }
    // A sign-in held earlier must not outlive this one, or a later completeAccountSwitch would
    // save its tokens over the new session.
    heldSignIn_.reset();
    // A Google sign-in passes no identifier and leaves the earlier name in place.
    if (!identifier.isEmpty())
        signInName_ = identifier;
    QPointer<AuthService> self(this);
    storage_.resumeAfterRefusal();
    co_await saveTokens(access.toString(), refresh.toString(), email, true, TokenSource::signIn);
    if (!self)
        co_return false;
    triggerOacRegistration();
    co_return true;
}

QCoro::Task<SessionWork> AuthService::completeAccountSwitch()
{
    if (!heldSignIn_)
        co_return SessionWork();
    // Copied out and cleared before the first wait, so a second call made meanwhile finds nothing
    // held and returns empty work.
    const HeldSignIn held = *heldSignIn_;
    heldSignIn_.reset();
    if (!held.identifier.isEmpty())
        signInName_ = held.identifier;
    QPointer<AuthService> self(this);
    storage_.resumeAfterRefusal();
    // The sign-in's session begins before the keyring's writes wait: it is the one the caller's
    // work after the switch goes under.
    QCoro::Task<void> saving = saveTokens(held.access, held.refresh, held.email, true, TokenSource::signIn);
    // A QCoro task starts running when it is called, so saveTokens has already reached its first
    // wait here. Taken after co_await instead, this could name a session that began during the
    // wait.
    const SessionWork begun = sessionWork();
    co_await saving;
    if (self)
        triggerOacRegistration();
    co_return begun;
}

// The second check goes by id alone and runs even when the first finds the same account. With
// changes waiting for "7", a sign-in as "7" passes, while "8" or an unreadable id needs a switch;
// with both "7" and "9" waiting, every sign-in does.
bool AuthService::signInNeedsSwitch(const std::optional<QString> &newId, const std::optional<QString> &newEmail) const
{
    // Signed in, session ended or lost: the device holds that account's data.
    if (holdsIdentity() && !isSameAccount(userId_, email_, newId, newEmail))
        return true;
    // Report changes made under an account whose identity is gone (a keyring that kept nothing
    // across a restart, say) still belong to it.
    if (waitingAccounts_)
        for (const QString &account : waitingAccounts_())
            if (!newId || account != *newId)
                return true;
    return false;
}

QCoro::Task<void> AuthService::cancelAccountSwitch()
{
    if (!heldSignIn_)
        co_return;
    const HeldSignIn held = *heldSignIn_;
    heldSignIn_.reset();
    // The session the server opened for it is ended there, in the background as any end.
    const UntoldEnd end = addUntold(UntoldEnd{held.access, held.refresh});
    // Stored under the mark addUntold returned, and before the telling starts, so the refresh
    // token is kept apart from the current session's slots.
    storage_.write(keyring_slots::untoldLogout(end.mark), end.refresh);
    tellUntoldEnds();
    co_return;
}

bool AuthService::googleOffered() const { return google_->isOffered(); }

QCoro::Task<AuthResult> AuthService::googleLogin()
{
    QPointer<AuthService> self(this);
    const auto failure = co_await ensureGoogleInitialized();
    if (!self)
        co_return networkFailure();
    // The cause goes to the log only; the member sees one fixed text. It captures nothing, so it
    // can still be called once the service is gone.
    const auto googleFailed = [](const QString &why) {
        qCWarning(lcAuth).noquote() << QStringLiteral("Google sign-in error: ") + why;
        return AuthResult{AuthResultType::networkError,
                          QStringLiteral("Google sign-in failed - check your connection")};
    };
    if (failure)
        co_return googleFailed(*failure);
    if (!google_->canSignInWithinApp())
        co_return AuthResult{AuthResultType::serverError,
                             QStringLiteral("Google sign-in on web must use the official Google button.")};
    const GoogleSignInOutcome outcome = co_await google_->signIn();
    if (!self)
        co_return networkFailure();
    switch (outcome.kind) {
    // Backing out is no connection failure, so it skips googleFailed and logs no warning.
    case GoogleSignInOutcome::Kind::cancelled:
        co_return AuthResult{AuthResultType::invalidCredentials, QStringLiteral("Sign-in cancelled")};
    case GoogleSignInOutcome::Kind::failed: co_return googleFailed(outcome.error);
    case GoogleSignInOutcome::Kind::signedIn: break;
    }
    const AuthResult exchanged = co_await exchangeGoogleToken(outcome.idToken);
    // The service may be gone by now; only locals are used from here on.
    if (exchanged.type != AuthResultType::success)
        co_return googleFailed(exchanged.detail.value_or(QString()));
    co_return exchanged;
}

// The backend trades the Google id token for its own tokens, answering as a login does.
QCoro::Task<AuthResult> AuthService::exchangeGoogleToken(QString idToken)
{
    QPointer<AuthService> self(this);
    const QByteArray body = orderedJsonObject({{QStringLiteral("id_token"), idToken}});
    const HttpResult reply = co_await http_->send(jsonRequest("POST", QStringLiteral("/auth/google"), body));
    if (!self)
        co_return AuthResult{AuthResultType::networkError, QStringLiteral("service closed")};
    if (!reply.ok())
        co_return AuthResult{AuthResultType::networkError, reply.error()};
    if (reply.statusCode() != 200)
        co_return AuthResult{AuthResultType::serverError,
                             QStringLiteral("token exchange answered %1").arg(reply.statusCode())};
    const auto object = readJsonObject(reply.response().body);
    bool saved = false;
    // With no identifier, the e-mail can come only from the reply. A sign-in held for an account
    // switch counts as saved here too.
    if (object)
        saved = co_await acceptSignIn(*object, QString());
    if (!saved)
        co_return AuthResult{AuthResultType::networkError, authtext::unreadableTokens};
    co_return AuthResult{AuthResultType::success, std::nullopt};
}

// Returns the error text, or nullopt once ready. Only success is remembered, so a failed
// preparation is tried again at the next sign-in.
QCoro::Task<std::optional<QString>> AuthService::ensureGoogleInitialized()
{
    if (googleInitialized_)
        co_return std::nullopt;
    QPointer<AuthService> self(this);
    const auto failure = co_await google_->prepare();
    if (self && !failure)
        googleInitialized_ = true;
    co_return failure;
}

QCoro::Task<void> AuthService::signOutOfGoogle()
{
    try {
        // The wait stays inside the try because a failure of the awaited task is thrown at
        // co_await.
        co_await google_->signOut();
    } catch (...) {
        // Signing out of Google is a courtesy; the local sign-out goes on regardless.
        qDebug().noquote() << QStringLiteral("Google sign-out failed: ")
                + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
    }
}

} // namespace quorvel
