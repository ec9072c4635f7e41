// AuthService: which stored session the device takes back at start, and what a start does with
// what the keyring kept of a session ended here.
#include "services/auth_service.h"

#include "base/jwt.h"
#include "base/log.h"
#include "logic/session_fingerprint.h"
#include "services/keyring_slots.h"
#include "services/oac_service.h"

#include <QScopeGuard>
#include <utility>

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
    nextSession();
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

bool AuthService::sessionLocked() const
{
    // Only where nothing began or ended since the start, and the record names a session in use.
    return lockedAtStart_ && storedRead_ == StoredRead::partial && sessionEnded() && !offlineAuthorized_ && !heldSignIn_
        && record_.kept() && !record_.marks().isEmpty();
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

void AuthService::nameStoredSession(QString userId)
{
    if (!refreshToken_ || userId.isEmpty() || (userId_ && !userId_->isEmpty()))
        return;
    userId_ = userId;
    Q_EMIT changed();
}

bool AuthService::settleStoredSession(const QStringList &endedEarlier)
{
    if (!record_.kept())
        return setAsideEnded(endedEarlier);
    // Logouts the server had not heard when the program last ended are told now, and the slots
    // of those it had heard whose removal never answered go.
    recoverUntold();
    removeToldSlots();
    // What the keyring kept of a session ended here is finished now: told to the server, removed.
    const bool leftovers = finishLeftovers();
    const bool tokens = refreshToken_ && !record_.holds(refreshToken_);
    const bool credential = oac_ && oac_->oacToken() && !record_.holds(oac_->oacToken());
    if (!tokens && !credential) {
        if (leftovers)
            Q_EMIT changed();
        return leftovers;
    }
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
    // The session found is kept: the account id the keyring lacked goes there now. One set aside
    // leaves the keyring as it found it.
    const bool staleEmail = std::exchange(staleEmailStored_, false);
    if (const std::optional<QString> id = std::exchange(unstoredUserId_, std::nullopt);
        id && userId_ == id && (refreshToken_ || offlineAuthorized_)) {
        storage_.write(keyring_slots::userId, *id);
        if (staleEmail && !email_)
            storage_.remove(keyring_slots::email);
    }
    // A start that read the whole keyring knows which ended sessions left nothing behind.
    if (storedRead_ == StoredRead::whole)
        record_.keepEndedAmong(foundAtStart_);
    if (record_.kept()) {
        // Which of the session's marks are the secrets stored is known now: the rest of a record
        // longer than its bounds goes. A start that could not read the keyring leaves it as it is.
        if (storedRead_ == StoredRead::whole) {
            QStringList inUse;
            for (const std::optional<QString> &secret : {refreshToken_, oac_ ? oac_->oacToken() : std::nullopt})
                if (secret && record_.holds(secret))
                    inUse.append(sessionFingerprint(*secret));
            record_.settleBounds(inUse);
        }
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
    record_.restart(refreshToken_.value_or(QString()), accessToken_.value_or(QString()),
                    refreshToken_ ? userId_.value_or(QString()) : QString());
    if (credential)
        record_.noteCredential(*credential);
}

void AuthService::finishEnd(const QStringList &endedMarks)
{
    // The session that was ending is an ended one: what the keyring kept of it is finished as at
    // any start. Anything else stored there is another copy's, left for its owner.
    record_.end();
    record_.noteEnded(endedMarks);
    finishLeftovers();
    if (refreshToken_ || holdsIdentity())
        setAsideTokens();
    if (oac_ && oac_->oacToken())
        oac_->setAside();
    offlineAuthorized_ = false;
    Q_EMIT changed();
}

bool AuthService::finishLeftovers()
{
    const bool tokens = !record_.holds(refreshToken_) && record_.endedHolds(refreshToken_);
    const bool credential =
        oac_ && !record_.holds(oac_->oacToken()) && record_.endedHolds(oac_->oacToken());
    if (!tokens && !credential)
        return false;
    qCInfo(lcAuth).noquote() << QStringLiteral(
        "AuthService: the keyring still holds a session ended on this device; the server is told and it is removed");
    const QStringList ended = record_.endedMarks();
    if (tokens) {
        // Only the refresh token surely is the ended session's (an access token beside it may be a
        // later sign-in's that the keyring took while the rest waited): the logout renews it first,
        // and no other slot is removed by its value.
        SlotGroup leftover = tokenSlots();
        leftover.held = {{leftover.anchor, *refreshToken_}};
        const QString refresh = *refreshToken_;
        setAsideTokens();
        // Its slots go once the server has heard, unless the device has signed in by then: they
        // may hold that sign-in's secrets.
        const UntoldEnd end = addUntold(UntoldEnd{std::nullopt, refresh, leftover, ended, {}, SessionWork(this)});
        // Kept apart as well: a sign-in before the server hears would write over the slot it is in.
        storage_.write(keyring_slots::untoldLogout(end.mark), end.refresh);
        tellUntoldEnds();
    }
    if (credential) {
        const SlotGroup group = oac_->forgetForEnd();
        removeEndedSlots(OwnedStorage(this, storage_), group, ended, SessionWork(this));
    }
    offlineAuthorized_ = offlineCredentialHolds();
    return true;
}

QCoro::Task<void> AuthService::revisitStoredSession()
{
    // Only a start that could not read the keyring, and only while nothing began since: a member
    // who signed in or out meanwhile has decided.
    if (storedRead_ != StoredRead::partial || refreshToken_ || heldSignIn_ || !record_.kept())
        co_return;
    QPointer<AuthService> self(this);
    const quint64 at = session_;
    const OwnedStorage storage(this, storage_);
    const StoredSecret refresh = co_await storage.readStored(keyring_slots::refresh);
    const StoredSecret access = co_await storage.readStored(keyring_slots::access);
    const StoredSecret email = co_await storage.readStored(keyring_slots::email);
    const StoredSecret userId = co_await storage.readStored(keyring_slots::userId);
    if (!self || session_ != at || refreshToken_ || heldSignIn_)
        co_return;
    if (refresh.unread() || access.unread() || email.unread() || userId.unread()) {
        // Open now, yet it brought nothing (it refused, or stopped answering): an unlock is no
        // longer what the member can do for the session.
        if (!storage_.readsFoundLocked() && std::exchange(lockedAtStart_, false))
            Q_EMIT changed();
        co_return; // a later answer tries again
    }
    storedRead_ = StoredRead::whole;
    // Read at last: whatever it held, no session waits for an unlock any more. Said as this ends,
    // so that nothing shows the session ended while it is being taken back.
    const auto unlocked = qScopeGuard([self] {
        if (self && std::exchange(self->lockedAtStart_, false))
            Q_EMIT self->changed();
    });
    if (oac_)
        co_await oac_->reloadStored();
    if (!self || session_ != at || refreshToken_ || heldSignIn_)
        co_return;
    // Only the session this device uses, and only the account it shows signed out.
    if (!refresh.found() || !record_.holds(refresh.value))
        co_return;
    std::optional<QString> id = userId.found() ? std::optional<QString>(userId.value) : std::nullopt;
    // The session's own account, over an id slot an earlier account's write left (and the e-mail
    // stored with it).
    const QString own = storedSessionAccount(refresh.value, access.found() ? std::optional<QString>(access.value)
                                                                           : std::nullopt);
    const bool staleIdentity = id && !own.isEmpty() && *id != own;
    if (!own.isEmpty())
        id = own;
    if (userId_ && (!id || *id != *userId_))
        co_return;
    qCInfo(lcAuth).noquote() << QStringLiteral(
        "AuthService: the keyring answers again; the device's stored session is taken back");
    refreshToken_ = refresh.value;
    accessToken_ = access.found() ? std::optional<QString>(access.value) : std::nullopt;
    if (email.found() && !staleIdentity)
        email_ = email.value;
    userId_ = id;
    if (staleIdentity) {
        storage_.write(keyring_slots::userId, *id);
        if (email.found())
            storage_.remove(keyring_slots::email);
    }
    offlineAuthorized_ = offlineCredentialHolds();
    Q_EMIT changed();
}

} // namespace quorvel
