// AuthService: which stored session the device takes back at start, and how a session ends
// (sign-out, the guest choice, an account switch, a reset).
#include "services/auth_service.h"

#include "base/log.h"
#include "logic/session_fingerprint.h"
#include "services/oac_service.h"
#include "services/plain_http_client.h"

namespace quorvel {

void AuthService::setAsideTokens()
{
    if (refreshToken_ || accessToken_ || holdsIdentity()) {
        tokensSetAside_ = true;
        setAsideOwner_ = userId_;
    }
    heldSignIn_.reset();
    accessToken_.reset();
    refreshToken_.reset();
    email_.reset();
    userId_.reset();
}

void AuthService::setAside()
{
    setAsideTokens();
    if (oac_ && oac_->oacToken())
        oac_->setAside();
    offlineAuthorized_ = false;
    Q_EMIT changed();
}

void AuthService::holdSignedOutAccount(QString userId)
{
    if (refreshToken_ || offlineAuthorized_ || userId.isEmpty())
        return;
    if (userId_ != userId)
        email_.reset(); // an e-mail read with another account's identity is not this one's
    userId_ = userId;
    Q_EMIT changed();
}

bool AuthService::settleStoredSession(const QStringList &endedEarlier)
{
    if (!record_.kept())
        return setAsideEnded(endedEarlier);
    const bool tokens = refreshToken_ && !record_.holds(refreshToken_);
    const bool credential = oac_ && oac_->oacToken() && !record_.holds(oac_->oacToken());
    if (!tokens && !credential)
        return false;
    qCWarning(lcAuth).noquote() << QStringLiteral(
        "AuthService: the stored session is not the one this device uses (it was ended here, or another copy "
        "stored it); it is not taken back");
    if (credential)
        oac_->setAside();
    if (tokens) {
        setAsideTokens();
        // The device's own credential, where it has one, still names its account.
        if (offlineCredentialHolds())
            userId_ = oac_->oacUserId();
    }
    offlineAuthorized_ = offlineCredentialHolds();
    Q_EMIT changed();
    return true;
}

bool AuthService::setAsideEnded(const QStringList &ended)
{
    const auto endedHere = [&ended](const std::optional<QString> &secret) {
        return secret && ended.contains(sessionFingerprint(*secret));
    };
    const bool tokens = endedHere(refreshToken_);
    const bool credential = offlineAuthorized_ && oac_ && endedHere(oac_->oacToken());
    if (!tokens && !credential)
        return false;
    qCWarning(lcAuth).noquote() << QStringLiteral(
        "AuthService: the stored session was ended on this device before; it is not taken back");
    if (tokens || !refreshToken_) {
        setAside();
    } else {
        oac_->setAside();
        offlineAuthorized_ = false;
        Q_EMIT changed();
    }
    return true;
}

void AuthService::keepRecord()
{
    if (record_.kept())
        return;
    const std::optional<QString> credential =
        oac_ && oac_->oacToken() && offlineCredentialHolds() ? oac_->oacToken() : std::nullopt;
    record_.restart(refreshToken_.value_or(QString()));
    if (credential)
        record_.note(*credential);
}

bool AuthService::leavesStoredTokens() const
{
    return tokensSetAside_ && !(setAsideOwner_ && userId_ && *setAsideOwner_ == *userId_);
}

bool AuthService::leavesStoredCredential() const
{
    if (!oac_ || !oac_->holdsSetAside())
        return false;
    const std::optional<QString> &owner = oac_->setAsideOwner();
    return !(owner && userId_ && *owner == *userId_);
}

QCoro::Task<void> AuthService::endSessionLocally()
{
    heldSignIn_.reset();
    co_await forgetSession();
}

QCoro::Task<void> AuthService::logout()
{
    // Ended for good from here on, before the server or the keyring is asked anything.
    record_.clear();
    ending_ = true;
    QPointer<AuthService> self(this);
    const auto token = co_await getValidAccessToken();
    if (!self)
        co_return;
    if (token) {
        // The reply and any failure are of no interest: the local sign-out happens regardless.
        co_await http_->send(jsonRequest("POST", QStringLiteral("/auth/logout"), QByteArray(), token));
        if (!self)
            co_return;
    }
    co_await forgetSession();
}

QCoro::Task<void> AuthService::forgetSession()
{
    // Recorded as ended before the keyring is asked to remove anything: a keyring may answer a
    // removal as done and keep the item (a locked one does), refuse it, or not answer at all.
    record_.clear();
    ending_ = true;
    QPointer<AuthService> self(this);
    co_await signOutOfGoogle();
    if (!self)
        co_return;
    // What another account's copy stored in the shared keyring stays there for it.
    const bool leaveTokens = leavesStoredTokens();
    const bool leaveCredential = leavesStoredCredential();
    if (leaveTokens || leaveCredential)
        qCInfo(lcAuth).noquote() << QStringLiteral(
            "AuthService: the keyring holds another account's session; it stays for that account");
    if (QPointer<OacService> oac = oac_; oac && !leaveCredential) {
        co_await oac->clear();
        if (!self)
            co_return;
    }
    offlineAuthorized_ = false;
    if (leaveTokens) {
        // Still set aside, still its owner's: a later end leaves it too.
        accessToken_.reset();
        refreshToken_.reset();
        email_.reset();
        userId_.reset();
        Q_EMIT changed();
    } else {
        co_await clearTokens();
        if (!self)
            co_return;
        tokensSetAside_ = false;
        setAsideOwner_.reset();
    }
    ending_ = false;
}

} // namespace quorvel
