// AuthService: how a session ends here (a sign-out, the guest choice, an account switch or
// deletion, a reset), and how the server hears of it.
#include "services/auth_service.h"

#include "base/json_read.h"
#include "base/jwt.h"
#include "base/log.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "services/keyring_slots.h"
#include "services/oac_service.h"
#include "services/plain_http_client.h"

#include <QCoroFuture>

namespace quorvel {

namespace {

// Ended sessions the server has not heard of, kept while the program runs: a bound, so that a
// server that never answers cannot make the list grow.
constexpr qsizetype kUntoldKept = 8;

} // namespace

SlotGroup AuthService::tokenSlots() const
{
    SlotGroup group{keyring_slots::refresh,
                    {keyring_slots::access, keyring_slots::email, keyring_slots::userId},
                    {}};
    const auto hold = [&group](const QString &key, const std::optional<QString> &value) {
        if (value)
            group.held.insert(key, *value);
    };
    hold(keyring_slots::refresh, refreshToken_);
    hold(keyring_slots::access, accessToken_);
    hold(keyring_slots::email, email_);
    hold(keyring_slots::userId, userId_);
    return group;
}

bool AuthService::holdsSomething() const
{
    return refreshToken_ || accessToken_ || holdsIdentity() || offlineAuthorized_ || (oac_ && oac_->oacToken())
        || !record_.marks().isEmpty();
}

QCoro::Task<void> AuthService::endSessionLocally()
{
    heldSignIn_.reset();
    endHere(false);
    co_return;
}

QCoro::Task<void> AuthService::logout()
{
    endHere(true);
    co_return;
}

void AuthService::endHere(bool tellServer)
{
    // Nothing held: a second end of the same session would only cut the first one's tail short.
    if (!holdsSomething())
        return;
    // Whoever keeps the device's data hears of the end while the record still names the session.
    Q_EMIT sessionEnding();
    // Recorded as ended before the keyring is asked to remove anything: a keyring may answer a
    // removal as done and keep the item (a locked one does), refuse it, or not answer at all.
    record_.end();
    ++session_;
    const SlotGroup tokens = tokenSlots();
    const std::optional<QString> access = accessToken_;
    const std::optional<QString> refresh = refreshToken_;
    // Ended in memory at once, so the window follows now; the keyring and the server after.
    accessToken_.reset();
    refreshToken_.reset();
    email_.reset();
    userId_.reset();
    offlineAuthorized_ = false;
    std::optional<SlotGroup> credential;
    if (oac_)
        credential = oac_->forgetForEnd();
    Q_EMIT changed();

    // What follows belongs to the ended session alone: a sign-in made meanwhile stops it.
    const SessionWork ended(this);
    const QStringList endedMarks = record_.endedMarks();
    signOutOfGoogle();
    removeEndedSecrets(&storage_, tokens, credential, endedMarks, ended);
    if (tellServer && (access || refresh)) {
        untold_.append(UntoldEnd{access, refresh.value_or(QString()), std::nullopt, {}});
        tellUntoldEnds();
    }
}

QCoro::Task<void> AuthService::removeEndedSecrets(SecureStorage *storage, SlotGroup tokens,
                                                 std::optional<SlotGroup> credential, QStringList marks,
                                                 SessionWork ended)
{
    // One after the other: a keyring that asks the member (a locked one) asks once, not twice.
    co_await removeEndedSlots(storage, tokens, marks, ended);
    if (credential)
        co_await removeEndedSlots(storage, *credential, marks, ended);
}

void AuthService::forgetEndedTokens()
{
    // The server ended the session: its tokens go, and what the keyring holds of them; the account
    // stays named, its data still on this device.
    SlotGroup tokens{keyring_slots::refresh, {keyring_slots::access}, {}};
    if (accessToken_)
        tokens.held.insert(keyring_slots::access, *accessToken_);
    if (refreshToken_)
        tokens.held.insert(keyring_slots::refresh, *refreshToken_);
    const QStringList marks = record_.marks();
    accessToken_.reset();
    refreshToken_.reset();
    Q_EMIT changed();
    removeEndedSlots(&storage_, tokens, marks, SessionWork(this));
}

QCoro::Task<void> AuthService::tellUntoldEnds()
{
    auto tell = [this] { return tellUntoldRun(); };
    co_await tellFlight_.run(tell);
}

QCoro::Task<void> AuthService::tellUntoldRun()
{
    QPointer<AuthService> self(this);
    while (self && !untold_.isEmpty()) {
        const UntoldEnd end = untold_.takeFirst();
        const bool told = co_await tellServerSessionEnded(end.access, end.refresh);
        if (!self)
            co_return;
        if (!told) {
            // Kept, to be told when the server can be reached (the newest ones, within the bound).
            untold_.prepend(end);
            while (untold_.size() > kUntoldKept)
                untold_.removeFirst();
            break;
        }
        if (end.slotsAfter)
            removeEndedSlots(&storage_, *end.slotsAfter, end.marks, SessionWork(this));
    }
}

QCoro::Task<bool> AuthService::tellServerSessionEnded(std::optional<QString> access, QString refresh)
{
    QPointer<AuthService> self(this);
    const auto bound = Timings::current().requestTimeout;
    // A renewal under way when the session ended may have spent the refresh token; what it
    // brings serves this last call alone.
    if (refreshFlight_.running()) {
        auto renew = [this, bound] { return runRefresh(bound); };
        co_await refreshFlight_.run(renew);
        if (!self)
            co_return false;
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
            co_return false;
        const int status = reply.ok() ? reply.statusCode() : 0;
        // Refused: the server has ended that session already.
        if (status == 400 || status == 401 || status == 403)
            co_return true;
        const auto object = status == 200 ? readJsonObject(reply.response().body) : std::nullopt;
        const QJsonValue renewed = object ? object->value(QStringLiteral("access")) : QJsonValue();
        access = renewed.isString() ? std::optional<QString>(renewed.toString()) : std::nullopt;
        if (!access) {
            qCInfo(lcAuth).noquote() << QStringLiteral(
                "AuthService.logout: the server could not be told of the sign-out yet (the renewal failed)");
            co_return false;
        }
    }
    if (!access)
        co_return true; // nothing the server would take: no session of it is left to end
    const HttpResult reply =
        co_await http_->send(jsonRequest("POST", QStringLiteral("/auth/logout"), QByteArray(), access), bound);
    if (!self)
        co_return false;
    // Any answer of the server's own is heard; one in trouble (5xx) or none at all is told again.
    const int status = reply.ok() ? reply.statusCode() : 0;
    const bool heard = status > 0 && status < 500 && status != 408 && status != 429;
    if (!heard)
        qCInfo(lcAuth).noquote() << QStringLiteral(
            "AuthService.logout: the server could not be told of the sign-out yet; it is told when it can be reached");
    co_return heard;
}

} // namespace quorvel
