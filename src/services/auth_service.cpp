#include "services/auth_service.h"

#include "base/api_config.h"
#include "base/jwt.h"
#include "base/log.h"
#include "base/json_read.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "services/auth_service_texts.h"
#include "services/jwt_authed_client.h"
#include "services/keyring_slots.h"
#include "services/oac_service.h"
#include "services/plain_http_client.h"
#include "logic/session_fingerprint.h"

#include <QCoroFuture>
#include <QTimer>
#include <algorithm>

namespace quorvel {

namespace {

const QString &kAccessKey = keyring_slots::access;
const QString &kRefreshKey = keyring_slots::refresh;
const QString &kEmailKey = keyring_slots::email;
const QString &kUserIdKey = keyring_slots::userId;

} // namespace

QString authResultTypeText(AuthResultType type)
{
    switch (type) {
    case AuthResultType::success: return QStringLiteral("AuthResultType.success");
    case AuthResultType::invalidCredentials: return QStringLiteral("AuthResultType.invalidCredentials");
    case AuthResultType::emailTaken: return QStringLiteral("AuthResultType.emailTaken");
    case AuthResultType::networkError: return QStringLiteral("AuthResultType.networkError");
    case AuthResultType::serverError: return QStringLiteral("AuthResultType.serverError");
    }
    return QString();
}

AuthService::AuthService(SecureStorage &storage, OacService &oac, std::unique_ptr<GoogleSignIn> google, QObject *parent)
    : QObject(parent)
    , storage_(storage)
    , oac_(&oac)
    , google_(google ? std::move(google) : unavailableGoogleSignIn())
    , http_(new PlainHttpClient(this))
    , sessionClient_(new JwtAuthedClient(this, nullptr, this))
{
    // The credential service authorises its device calls with this service's tokens.
    oac.setAuthService(this);
    // What waited for a keyring that timed out or was locked goes once it answers again.
    storage_.whenAnsweringAgain(this, [this] { keyringAnswersAgain(); });
}

AuthService::~AuthService() = default;

HttpRequest AuthService::jsonRequest(const QByteArray &method, const QString &path, const QByteArray &body,
                                     const std::optional<QString> &bearer)
{
    HttpRequest request;
    request.method = method;
    request.url = ApiConfig::uri(path);
    request.setHeader("Content-Type", "application/json");
    if (bearer)
        request.setHeader("Authorization", "Bearer " + bearer->toUtf8());
    request.body = body;
    return request;
}

QCoro::Task<void> AuthService::init()
{
    QPointer<AuthService> self(this);
    storedRead_ = StoredRead::underWay;
    if (const auto failure = co_await ensureGoogleInitialized(); failure && self)
        qCInfo(lcAuth).noquote() << QStringLiteral("AuthService.init: Google sign-in unavailable: ") + *failure;
    if (!self)
        co_return;

    const OwnedStorage storage(this, storage_);
    const auto access = co_await storage.read(kAccessKey);
    const auto refresh = co_await storage.read(kRefreshKey);
    const auto email = co_await storage.read(kEmailKey);
    const auto userId = co_await storage.read(kUserIdKey);
    if (storage.ownerEnded())
        co_return;
    // An access token that was not stored with this refresh token is another session's (the
    // keyring took one write and not the other before the program ended): the start renews.
    accessToken_ = record_.fitsAccess(access) ? access : std::nullopt;
    refreshToken_ = refresh;
    email_ = email;
    userId_ = userId;
    // The device keys and the credential were read before these, from the same keyring.
    storedRead_ = storage.readsUnanswered() ? StoredRead::partial : StoredRead::whole;
    lockedAtStart_ = storedRead_ == StoredRead::partial && storage_.readsFoundLocked();
    foundAtStart_.clear();
    for (const std::optional<QString> &secret : {refreshToken_, oac_ ? oac_->oacToken() : std::nullopt})
        if (secret)
            foundAtStart_.append(sessionFingerprint(*secret));

    // A device that keeps no record yet (an earlier version's) uses what it read until its start
    // has decided; one that keeps a record decides by it.
    if (!record_.kept()) {
        record_.adopt(refreshToken_);
        if (oac_)
            record_.adopt(oac_->oacToken());
    }
    offlineAuthorized_ = offlineCredentialHolds();

    // The keyring gets the id only once the start keeps this session (keepRecord): what it found
    // may be an ended session's, whose id must not outlive it there.
    unstoredUserId_.reset();
    staleEmailStored_ = false;
    // The id's slot may hold an earlier account's (its write after a sign-in did not land): the
    // session's own account is taken, and goes there once the start keeps the session.
    if (const QString own = storedSessionAccount(refreshToken_, accessToken_); !own.isEmpty() && userId_ != own) {
        if (userId_ && !userId_->isEmpty()) {
            qCWarning(lcAuth).noquote() << QStringLiteral(
                "AuthService.init: the keyring's account id is not the stored session's; the session's own is taken");
            // The e-mail slot was written with that id's account, not this one.
            staleEmailStored_ = email_.has_value();
            email_.reset();
        }
        userId_ = own;
        unstoredUserId_ = own;
    }
    if (!userId_ && !accessToken_ && offlineAuthorized_ && oac_) {
        unstoredUserId_ = oac_->oacUserId();
        userId_ = unstoredUserId_;
    }

    Q_EMIT changed();
}

QString AuthService::storedSessionAccount(const std::optional<QString> &refresh,
                                          const std::optional<QString> &access) const
{
    if (record_.holds(refresh) && !record_.account().isEmpty())
        return record_.account();
    if (!access || !record_.fitsAccess(access))
        return {};
    const auto claims = jwt::decodePayload(*access);
    return claims ? jwt::extractUserId(*claims).value_or(QString()) : QString();
}

QCoro::Task<void> AuthService::renewAtStart()
{
    // A start must not wait on a slow server for long: this renewal has the start-up bound. A
    // keyring that kept the refresh token but not the access token renews too, or nothing of the
    // session could be sent.
    const bool expired = accessToken_ && jwt::isExpired(*accessToken_, Clock::instance().nowMicros());
    if (refreshToken_ && (!accessToken_ || expired)) {
        const auto bound = std::min(Timings::current().startupNetworkBound, Timings::current().requestTimeout);
        co_await renewWithin(sessionWork(), bound);
    }
}

QCoro::Task<std::optional<QString>> AuthService::accessTokenFor(SessionWork session)
{
    QPointer<AuthService> self(this);
    const auto valid = [this] { return accessToken_ && !jwt::isExpired(*accessToken_, Clock::instance().nowMicros()); };
    if (!session.live())
        co_return std::nullopt;
    // A copy: QCoro's co_return would move out of a member named directly.
    if (valid())
        co_return std::optional<QString>(accessToken_);
    co_await renewWithin(session, Timings::current().requestTimeout);
    if (!self || !session.live() || !valid())
        co_return std::nullopt;
    co_return std::optional<QString>(accessToken_);
}

QCoro::Task<bool> AuthService::renewFor(SessionWork session)
{
    co_return co_await renewWithin(session, Timings::current().requestTimeout);
}

QCoro::Task<bool> AuthService::renewWithin(SessionWork session, std::chrono::milliseconds bound)
{
    QPointer<AuthService> self(this);
    auto renew = [this, bound] {
        refreshFlightSession_ = session_;
        return runRefresh(bound);
    };
    // A renewal under way for an ended session is not this one's: it is waited out, never shared.
    while (self && session.live() && refreshFlight_.running() && refreshFlightSession_ != session.number())
        co_await refreshFlight_.run(renew);
    if (!self || !session.live())
        co_return false;
    const bool renewed = co_await refreshFlight_.run(renew);
    co_return renewed && self && session.live();
}

QCoro::Task<bool> AuthService::runRefresh(std::chrono::milliseconds bound)
{
    if (!refreshToken_)
        co_return false;
    QPointer<AuthService> self(this);
    const SessionWork work(this);
    const QString sent = *refreshToken_;
    const QByteArray body = orderedJsonObject({{QStringLiteral("refresh"), sent}});
    const HttpResult reply = co_await http_->send(jsonRequest("POST", QStringLiteral("/auth/refresh"), body), bound);
    if (!self)
        co_return false;
    const QString networkError = QStringLiteral("AuthService.refreshTokens: network error: ");
    if (!reply.ok()) {
        qCWarning(lcAuth).noquote() << networkError + reply.error();
        co_return false;
    }
    // A sign-out or a new sign-in while the renewal ran wins over its outcome.
    const bool stillCurrent = work.live() && refreshToken_ == sent;
    if (reply.statusCode() == 200) {
        const auto object = readJsonObject(reply.response().body);
        const QJsonValue access = object ? object->value(QStringLiteral("access")) : QJsonValue();
        const QJsonValue refresh = object ? object->value(QStringLiteral("refresh")) : QJsonValue();
        if (!access.isString() || !refresh.isString()) {
            qCWarning(lcAuth).noquote() << networkError + authtext::unreadableTokens;
            co_return false;
        }
        if (!stillCurrent) {
            // Its session ended meanwhile: nothing is kept, but the server may have spent the
            // refresh token sent, so that session's last call takes these.
            constexpr qsizetype kKeptLateRenewals = 8;
            lateRenewals_.append(LateRenewal{sent, access.toString(), refresh.toString()});
            if (lateRenewals_.size() > kKeptLateRenewals)
                lateRenewals_.removeFirst();
            co_return false;
        }
        co_await saveTokens(access.toString(), refresh.toString(), std::nullopt, false, TokenSource::renewal);
        if (!self)
            co_return false;
        triggerOacRenewal();
        co_return true;
    }
    // Only a definite refusal of the refresh token ends the session; a server in trouble
    // (5xx, 408, 429) leaves both tokens for the next attempt.
    const int status = reply.statusCode();
    if (status != 400 && status != 401 && status != 403) {
        qCWarning(lcAuth).noquote() << QStringLiteral("AuthService.refreshTokens: renewal failed with status %1; "
                                                      "tokens kept")
                                           .arg(status);
        co_return false;
    }
    if (!stillCurrent)
        co_return false;
    if (deleting_ && *deleting_ == session_) {
        // The account's deletion under way has ended the session there: its answer decides.
        refusalHeld_ = true;
        co_return false;
    }
    endRefusedSession();
    co_return false;
}

void AuthService::endRefusedSession()
{
    nextSession();
    // A session signed in during this run has its credential by now, just as one restored at start.
    offlineAuthorized_ = offlineCredentialHolds();
    if (offlineAuthorized_)
        qCWarning(lcAuth).noquote() << QStringLiteral(
            "AuthService.refreshTokens: online refresh rejected, preserving valid offline OAC session");
    else
        qCWarning(lcAuth).noquote() << QStringLiteral(
            "AuthService.refreshTokens: online refresh rejected; signed out until the member signs in again");
    // The account stays named: its data is still on this device, and another account's sign-in
    // must not take it over unasked.
    forgetEndedTokens();
}

void AuthService::nextSession()
{
    ++session_;
    Q_EMIT sessionSwitched();
}

bool AuthService::offlineCredentialHolds() const
{
    if (!oac_ || !oac_->oacToken() || !ownsCredential(*oac_->oacToken()))
        return false;
    return oac_->verifyOffline().status == OacStatus::valid;
}

bool AuthService::ownsCredential(const QString &credential) const
{
    // Issued for the session in use here, and to its account.
    if (!record_.holds(credential))
        return false;
    if (!userId_)
        return true;
    const auto claims = jwt::decodePayload(credential);
    return claims && readAnyAsText(claims->value(QStringLiteral("sub"))) == *userId_;
}

void AuthService::followOfflineCredential()
{
    // Only a session held now gains a credential; one ended meanwhile keeps what it had.
    if (!refreshToken_)
        return;
    const bool holds = offlineCredentialHolds();
    if (holds == offlineAuthorized_)
        return;
    offlineAuthorized_ = holds;
    Q_EMIT changed();
}

QCoro::Task<AccountDeletion> AuthService::deleteAccount(SessionWork session)
{
    QPointer<AuthService> self(this);
    if (!session.held())
        co_return AccountDeletion{false, QStringLiteral("Not authenticated"), false};
    if (!session.live())
        co_return AccountDeletion{false, std::nullopt, true};
    QPointer<JwtAuthedClient> client = sessionClient_;
    deleting_ = session.number();
    refusalHeld_ = false;
    HttpRequest request = jsonRequest("DELETE", QStringLiteral("/auth/account"), QByteArray());
    const HttpResult reply = co_await client->sendUnder(session, std::move(request));
    if (!self)
        co_return AccountDeletion{false, authtext::networkError, false};
    const bool heldRefusal = deleting_ == session.number() && refusalHeld_;
    if (deleting_ == session.number()) {
        deleting_.reset();
        refusalHeld_ = false;
    }
    if (quorvel::sessionEnded(reply))
        co_return AccountDeletion{false, std::nullopt, true};
    if (reply.ok() && reply.statusCode() == 200) {
        endHere(true); // the account's sessions went with it on the server
        co_return AccountDeletion{true, std::nullopt, false};
    }
    // Not deleted: a refusal of the session's renewal that waited for this answer stands now.
    if (heldRefusal && session.live()) {
        qCWarning(lcAuth).noquote() << QStringLiteral("AuthService.deleteAccount: the session was refused meanwhile");
        endRefusedSession();
        co_return AccountDeletion{false, std::nullopt, true};
    }
    const QString networkError = QStringLiteral("AuthService.deleteAccount: network error: ");
    if (!reply.ok()) {
        qCWarning(lcAuth).noquote() << networkError + reply.error();
        co_return AccountDeletion{false, authtext::failedNetwork(reply), false};
    }
    const auto object = readJsonObject(reply.response().body);
    const QJsonValue detail = object ? object->value(QStringLiteral("detail")) : QJsonValue();
    if (!object || !authtext::isTextOrMissing(detail)) {
        qCWarning(lcAuth).noquote() << networkError + authtext::unreadableReply(reply.statusCode());
        co_return AccountDeletion{false, authtext::networkError, false};
    }
    co_return AccountDeletion{false, authtext::detailOr(detail, QStringLiteral("Failed to delete account")), false};
}

QCoro::Task<void> AuthService::saveTokens(QString access, QString refresh, std::optional<QString> email,
                                          bool replaceEmail, TokenSource source)
{
    accessToken_ = access;
    refreshToken_ = refresh;
    if (replaceEmail)
        email_ = email;
    if (const auto claims = jwt::decodePayload(access))
        userId_ = jwt::extractUserId(*claims);
    const auto userId = userId_;
    if (source == TokenSource::signIn) {
        nextSession();
        record_.restart(refresh, access, userId_.value_or(QString()));
    } else {
        record_.note(refresh, access);
        // A record of an earlier version's names no account yet.
        if (userId_ && !userId_->isEmpty())
            record_.noteAccount(*userId_);
    }

    QPointer<AuthService> self(this);
    SecureStorage *storage = &storage_;
    // A slot is written with what the session holds when its turn comes: a renewal saved while
    // these writes waited for the keyring (its unlock prompt, say) has asked for its own writes
    // already, and must not be overwritten with the refresh token it spent. Once another session
    // is held, or none, nothing more of this one is written.
    const quint64 saved = session_;
    const auto stillHeld = [&self, saved] { return self && self->session_ == saved && self->refreshToken_; };
    // The refresh token first: it is what keeps the session, and the renewal that brought this one
    // spent the one before, so a new access token stored beside a spent refresh token would end
    // the session at the next start's renewal. Asked at once, a program's end sees it waiting.
    co_await storage->write(kRefreshKey, refresh);
    if (stillHeld() && accessToken_) {
        const QString latest = *accessToken_;
        co_await storage->write(kAccessKey, latest);
    }
    if (replaceEmail && stillHeld()) {
        if (email)
            co_await storage->write(kEmailKey, *email);
        else
            co_await storage->remove(kEmailKey);
    }
    if (userId && stillHeld())
        co_await storage->write(kUserIdKey, *userId);
    if (!self)
        co_return;
    Q_EMIT changed();
}

void AuthService::triggerOacRegistration()
{
    QTimer::singleShot(0, this, [this] { runOacRegistration(); });
}

void AuthService::triggerOacRenewal()
{
    QTimer::singleShot(0, this, [this] { runOacRenewal(); });
}

QCoro::Task<void> AuthService::runOacRegistration()
{
    QPointer<OacService> oac = oac_;
    if (!oac)
        co_return;
    QPointer<AuthService> self(this);
    try {
        co_await oac->ensureRegistered();
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << QStringLiteral("OAC registration background task failed: ")
                + QString::fromUtf8(e.what());
    }
    if (self)
        followOfflineCredential();
}

QCoro::Task<void> AuthService::runOacRenewal()
{
    QPointer<OacService> oac = oac_;
    if (!oac)
        co_return;
    QPointer<AuthService> self(this);
    try {
        // Registers or renews only when the credential is missing or near its own expiry; a
        // renewal on every token renewal would renew the tokens again and loop.
        co_await oac->ensureRegistered();
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << QStringLiteral("OAC renewal background task failed: ")
                + QString::fromUtf8(e.what());
    }
    if (self)
        followOfflineCredential();
}

} // namespace quorvel
