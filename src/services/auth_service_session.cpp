// AuthService: which stored session the device takes back at start, and how a session ends
// (sign-out, the guest choice, an account switch, a reset).
#include "services/auth_service.h"

#include "base/jwt.h"
#include "base/log.h"
#include "logic/session_fingerprint.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "services/oac_service.h"
#include "services/plain_http_client.h"

#include <QCoroFuture>

namespace quorvel {

namespace {

// Whether the secret is one of the marked ones (sessionFingerprint).
bool markedIn(const QStringList &marks, const std::optional<QString> &secret)
{
    return secret && marks.contains(sessionFingerprint(*secret));
}

} // namespace

void AuthService::setAsideTokens()
{
    ++session_;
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
    const bool tokens = markedIn(ended, refreshToken_);
    const bool credential = offlineAuthorized_ && oac_ && markedIn(ended, oac_->oacToken());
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
    if (record_.kept()) {
        // A record stored before the credential's mark was kept apart from the tokens': the mark
        // moves to its own place, where no renewal of the tokens pushes it out.
        if (oac_ && oac_->oacToken() && record_.holds(oac_->oacToken()))
            record_.noteCredential(*oac_->oacToken());
        return;
    }
    // What a start did not read decides nothing: an empty record written now would set the
    // member's own stored session aside at every later start.
    if (storedRead_ == StoredRead::underWay || storedRead_ == StoredRead::partial) {
        qCWarning(lcAuth).noquote() << QStringLiteral(
            "AuthService: the keyring could not be read at this start; the device's session is settled at a start "
            "that reads it");
        return;
    }
    const std::optional<QString> credential =
        oac_ && oac_->oacToken() && offlineCredentialHolds() ? oac_->oacToken() : std::nullopt;
    record_.restart(refreshToken_.value_or(QString()));
    if (credential)
        record_.noteCredential(*credential);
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
    // What the server needs to end the session there. The device does not wait for it: a server
    // that does not answer must not leave the member's team on the screen.
    const std::optional<QString> access = accessToken_;
    const std::optional<QString> refresh = refreshToken_;
    QCoro::Task<void> ending = forgetSession();
    if (access || refresh)
        tellServerSessionEnded(access, refresh.value_or(QString()));
    co_await std::move(ending);
}

QCoro::Task<void> AuthService::finishEnd(QStringList endedMarks)
{
    // Not the session that was ending: another copy's, left for its owner.
    if (!markedIn(endedMarks, refreshToken_))
        setAsideTokens();
    if (oac_ && oac_->oacToken() && !markedIn(endedMarks, oac_->oacToken()))
        oac_->setAside();
    offlineAuthorized_ = false;
    co_await logout();
}

QCoro::Task<void> AuthService::tellServerSessionEnded(std::optional<QString> access, QString refresh)
{
    QPointer<AuthService> self(this);
    const auto bound = Timings::current().requestTimeout;
    // A renewal under way when the session ended may have spent the refresh token; what it
    // brings serves this last call alone.
    if (refreshFlight_.running()) {
        auto renew = [this, bound] { return runRefresh(bound); };
        co_await refreshFlight_.run(renew);
        if (!self)
            co_return;
        if (lateRenewal_ && lateRenewal_->sent == refresh) {
            access = lateRenewal_->access;
            refresh = lateRenewal_->refresh;
            lateRenewal_.reset();
        }
    }
    if ((!access || jwt::isExpired(*access, Clock::instance().nowMicros())) && !refresh.isEmpty()) {
        const QByteArray body = orderedJsonObject({{QStringLiteral("refresh"), refresh}});
        const HttpResult reply =
            co_await http_->send(jsonRequest("POST", QStringLiteral("/auth/refresh"), body), bound);
        if (!self)
            co_return;
        const auto object = reply.ok() && reply.statusCode() == 200 ? readJsonObject(reply.response().body)
                                                                      : std::nullopt;
        const QJsonValue renewed = object ? object->value(QStringLiteral("access")) : QJsonValue();
        access = renewed.isString() ? std::optional<QString>(renewed.toString()) : std::nullopt;
        if (!access)
            qCInfo(lcAuth).noquote() << QStringLiteral(
                "AuthService.logout: the server could not be told of the sign-out (the renewal failed)");
    }
    if (!access)
        co_return;
    // The reply and any failure are of no interest: the device's end is done.
    co_await http_->send(jsonRequest("POST", QStringLiteral("/auth/logout"), QByteArray(), access), bound);
}

QCoro::Task<void> AuthService::forgetSession()
{
    // Whoever keeps the device's data hears of the end while the record still names the session.
    Q_EMIT sessionEnding();
    // Recorded as ended before the keyring is asked to remove anything: a keyring may answer a
    // removal as done and keep the item (a locked one does), refuse it, or not answer at all.
    record_.clear();
    ++session_;
    // What another account's copy stored in the shared keyring stays there for it.
    const bool leaveTokens = leavesStoredTokens();
    const bool leaveCredential = leavesStoredCredential();
    if (leaveTokens || leaveCredential)
        qCInfo(lcAuth).noquote() << QStringLiteral(
            "AuthService: the keyring holds another account's session; it stays for that account");
    // Ended in memory at once, so the window follows now; the keyring's removals come after.
    accessToken_.reset();
    refreshToken_.reset();
    email_.reset();
    userId_.reset();
    offlineAuthorized_ = false;
    QPointer<AuthService> self(this);
    std::optional<QCoro::Task<bool>> credentialRemoved;
    if (QPointer<OacService> oac = oac_; oac && !leaveCredential)
        credentialRemoved.emplace(oac->clear()); // its memory goes before its first removal
    Q_EMIT changed();
    co_await signOutOfGoogle();
    if (credentialRemoved)
        co_await std::move(*credentialRemoved);
    if (!self || leaveTokens)
        co_return; // still set aside, still its owner's: a later end leaves it too
    co_await clearTokens(true, false);
    if (!self)
        co_return;
    tokensSetAside_ = false;
    setAsideOwner_.reset();
}

} // namespace quorvel
