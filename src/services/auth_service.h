#pragma once

#include "platform/google_sign_in.h"
#include "platform/secure_storage.h"
#include "services/ended_slots.h"
#include "services/session_record.h"
#include "services/session_work.h"
#include "services/single_flight.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class JwtAuthedClient;
class OacService;
class PlainHttpClient;
class PreferencesStore;
struct HttpRequest;

enum class AuthResultType { success, invalidCredentials, emailTaken, networkError, serverError };
QString authResultTypeText(AuthResultType type); // "AuthResultType.<name>"

// The outcome of a sign-in or registration, with a message for the member where there is one.
struct AuthResult {
    AuthResultType type = AuthResultType::networkError;
    std::optional<QString> detail;
};

// The end of an account deletion: deleted (the session ended with it), a message for the member
// (nothing deleted), or the session it was asked under ended first (nobody is told).
struct AccountDeletion {
    bool deleted = false;
    std::optional<QString> error;
    bool sessionEnded = false;
};

// Signs the member in and out and keeps the backend's tokens (in secure storage and memory
// only). Holding a refresh token means signed in online; a credential verified at start means
// signed in offline. Every change of tokens or identity ends with changed().
class AuthService : public QObject {
    Q_OBJECT
public:
    // A null Google sign-in means the platform has none (the desktop).
    AuthService(SecureStorage &storage, OacService &oac, std::unique_ptr<GoogleSignIn> google = nullptr,
                QObject *parent = nullptr);
    ~AuthService() override;

    // Reads the stored session; sends nothing (renewAtStart does, once the device has decided
    // that the stored session is the one to use).
    QCoro::Task<void> init();
    // The start's renewal: a stored access token that has expired is renewed within the start-up
    // bound.
    QCoro::Task<void> renewAtStart();
    QCoro::Task<AuthResult> login(QString identifier, QString password);
    QCoro::Task<AuthResult> registerAccount(QString identifier, QString password);
    QCoro::Task<AuthResult> googleLogin();
    // Ends the session on this device at once (the record, the memory, then the keyring); the
    // server is told in the background, bounded as every exchange, and nothing waits for it. One
    // it could not be told of is told when the server can be reached (tellUntoldEnds).
    QCoro::Task<void> logout();
    // At the program's end: a live session this copy cannot keep (its tokens never reached the
    // keyring, or another copy's sign-in took their slots) would stay live on the server with no
    // device holding it; it is ended here (the account's data stays for the next start, which
    // finds it signed out) and told to the server. One the keyring holds is left for the next
    // start; a write of it still waiting in memory is given half of `unkeptSessionAtExit` to
    // land before that is decided. The caller bounds the whole wait.
    QCoro::Task<void> letGoUnkeptSession();
    // Ended sessions the server has not heard of yet are told now (the server can be reached);
    // a call while they are being told shares that attempt.
    QCoro::Task<void> tellUntoldEnds();
    // Some ended session's logout has not been heard yet (it waits, or is on its way).
    bool hasUntoldEnds() const { return tellFlight_.running() || !untold_.isEmpty(); }
    // An attempt to tell the server of ended sessions is on its way.
    bool tellingServer() const { return tellFlight_.running(); }
    // Deletes the account of the session the member asked under, with that session's token
    // only: it never leaves once that session has ended, and its answer counts only while that
    // session lives. While it is on its way, the server's refusal of that session's renewal
    // (the deletion under way ends it there) waits for the deletion's answer.
    QCoro::Task<AccountDeletion> deleteAccount(SessionWork session);
    // The access token of that session only, renewed first when it has expired or is missing:
    // nullopt once that session is not the one held (it ended, or another signed in), or when
    // no renewal could be had. Never another session's token.
    QCoro::Task<std::optional<QString>> accessTokenFor(SessionWork session);
    // One renewal at a time: callers of the same session arriving while one runs share its
    // outcome. True only when that session holds renewed tokens.
    QCoro::Task<bool> renewFor(SessionWork session);

    const std::optional<QString> &accessToken() const { return accessToken_; }
    const std::optional<QString> &refreshToken() const { return refreshToken_; }
    const std::optional<QString> &email() const { return email_; }
    const std::optional<QString> &userId() const { return userId_; }
    bool offlineAuthorized() const { return offlineAuthorized_; }
    bool googleInitialized() const { return googleInitialized_; }
    bool isLoggedIn() const { return refreshToken_.has_value() || offlineAuthorized_; }
    // Which session the device holds: it changes at every sign-in and at every end (here or by
    // the server), so an answer to a call begun under a session can tell that it has ended.
    quint64 sessionId() const { return session_; }
    // The session held now, taken by a piece of work as it begins (the member's action, the
    // start, a timer's round) and carried through every wait: work never asks again after one.
    SessionWork sessionWork() const { return SessionWork(this); }
    bool isGuest() const { return !isLoggedIn(); }
    // The server ended the session (or its tokens are gone) while the device still holds the
    // account: signed in by the offline credential alone, or, without one, its identity kept
    // until the member signs in again or signs out. Nothing syncs meanwhile.
    bool sessionEnded() const { return !refreshToken_ && (offlineAuthorized_ || holdsIdentity()); }
    // Only the account's identity is left on this device: no session, no offline credential.
    bool signedOutByServer() const { return sessionEnded() && !offlineAuthorized_; }
    // Not ended at all: the start found the keyring's collection locked, and the session this
    // device uses may be there; it comes back once the member unlocks it. Shown as the ended
    // session it looks like until then, but told as what it is.
    bool sessionLocked() const;
    // An account is on this device: signed in, or named while its session has ended.
    bool holdsAccount() const { return isLoggedIn() || sessionEnded(); }
    // The identifier of the latest sign-in with a password in this run, as typed (trimmed).
    const QString &signInName() const { return signInName_; }
    // Whether this platform offers a Google sign-in at all (the desktop does not).
    bool googleOffered() const;

    // Accounts whose report changes wait on this device to be sent; set by the application state.
    void setWaitingAccounts(std::function<QStringList()> accounts) { waitingAccounts_ = std::move(accounts); }

    // Ends the session held on this device without asking the server (its tokens, identity and
    // offline credential are removed), as the start of a guest session must. Done on the device
    // when it returns; the keyring's removals follow.
    QCoro::Task<void> endSessionLocally();
    // Forgets the session loaded at start, its offline credential with it, without touching
    // secure storage: it belongs to another copy of the program sharing the keyring, or the
    // member has not seen it.
    void setAside();
    // The device's data is this account's but no session of it is held (the keyring lost it, or
    // it was set aside): the account is named, signed out, until the member signs in again.
    // Nothing is stored.
    void holdSignedOutAccount(QString userId);
    // The session read at start names no account (the keyring kept its tokens, not its
    // identity): it is this account's, whose data is on the device. Nothing is stored.
    void nameStoredSession(QString userId);

    // Where the record of the session this device uses is kept (the preferences); without one it
    // lives in memory. The store must outlive the attachment.
    void attachSessionRecord(PreferencesStore *store) { record_.attach(store); }
    SessionRecord &sessionRecord() { return record_; }
    // At start, before anything is sent: a stored session or credential the record does not hold
    // was not in use on this device (the keyring kept an ended one, or another copy of the
    // program stored its own) and is set aside. A device without a record yet (stored by an
    // earlier version) sets aside what `endedEarlier` marks instead (sessionFingerprint). True
    // when something was set aside.
    bool settleStoredSession(const QStringList &endedEarlier);
    // The start has decided which session is used: a device without a record starts one now,
    // unless the start could not read the keyring (then a later start decides).
    void keepRecord();
    // The credential was issued for the session in use on this device (its account's).
    bool ownsCredential(const QString &credential) const;
    // A credential of the session in use, about to be stored.
    void noteCredential(const QString &credential) { record_.noteCredential(credential); }
    // A sign-out that the program's end cut short, whose session had these marks: what the
    // keyring still holds of that session goes now (the server is told as a sign-out does);
    // anything else there stays for its owner. Where the keyring could not be read, a later start
    // that reads it finishes it.
    void finishEnd(const QStringList &endedMarks);

    // A sign-in as another account than the one whose data is on the device (its identity is
    // held, or report changes of it wait) is held, not saved. The member either lets that data
    // be signed out (then the held sign-in completes) or keeps it (then the held sign-in is
    // ended on the server).
    bool awaitsAccountSwitch() const { return heldSignIn_.has_value(); }
    // Gives the session the held sign-in began (none when nothing was held).
    QCoro::Task<SessionWork> completeAccountSwitch();
    QCoro::Task<void> cancelAccountSwitch();

Q_SIGNALS:
    void changed();
    // The session held changed (a sign-in, an end here or by the server, one set aside): work
    // of the one before must stop now. Said before changed().
    void sessionSwitched();
    // The session held on this device is about to end here (a sign-out, the guest choice, an
    // account switch or deletion, a reset); the record still names it.
    void sessionEnding();

private:
    enum class PasswordCall { login, registration };

    QCoro::Task<AuthResult> passwordSignIn(PasswordCall call, QString identifier, QString password);
    QCoro::Task<AuthResult> exchangeGoogleToken(QString idToken);
    // Saves the tokens of a sign-in reply; false when the reply holds no text "access" and "refresh".
    QCoro::Task<bool> acceptSignIn(QJsonObject reply, QString identifier);
    QCoro::Task<bool> renewWithin(SessionWork session, std::chrono::milliseconds bound);
    // A new session number: every piece of work of the one before hears that it ended.
    void nextSession();
    // The server refused the session's renewal: its tokens go, the account stays named.
    void endRefusedSession();
    QCoro::Task<bool> runRefresh(std::chrono::milliseconds bound);
    // A sign-in starts a new session; a renewal continues the one in use.
    enum class TokenSource { signIn, renewal };
    QCoro::Task<void> saveTokens(QString access, QString refresh, std::optional<QString> email, bool replaceEmail,
                                 TokenSource source);
    // Everything of the session on this device goes at once: record, tokens, identity, offline
    // credential, and the window follows. The server is told (what that needs is kept until it
    // has heard), and what the keyring holds of the session is removed after, slot by slot where
    // it still holds that session (another copy's stays); a sign-in made meanwhile stops that.
    // `serverEndedIt`: the server has ended the session itself (the account was deleted there).
    void endHere(bool serverEndedIt = false);
    bool holdsSomething() const;
    // An ended session the server has not heard of; with the slots to remove once it has (a
    // leftover found at start, whose secrets stay until then). Named by its mark, under which its
    // refresh token waits in the keyring until the server has heard.
    struct UntoldEnd {
        std::optional<QString> access;
        QString refresh;
        std::optional<SlotGroup> slotsAfter;
        QStringList marks;
        QString mark;
        SessionWork slotsWork{}; // taken after the end: a sign-in since stops the slots' removal
    };
    struct TellOutcome {
        bool heard = false; // nothing is left to tell (the server answered, or had ended it)
        UntoldEnd end;      // with the tokens a renewal on the way brought
    };
    // The server's end of a session this device ended: renewed first when the access token has
    // expired (what the renewal brings serves only this end), then "/auth/logout". Heard once the
    // server answered it, or refused the renewal (that session is over there already).
    QCoro::Task<TellOutcome> tellServerSessionEnded(UntoldEnd end);
    // What an end removes from the keyring: the slots of its tokens and of its credential.
    struct EndedSlots {
        SlotGroup tokens;
        std::optional<SlotGroup> credential;
        QStringList marks;
        SessionWork ended; // taken after the end: a sign-in since stops the removal
    };
    // What the keyring holds of an ended session goes, the tokens' slots first, once the refresh
    // token its logout needs is kept in its own slot. What the keyring could not answer is tried
    // again when it answers again, while nothing began on the device since.
    QCoro::Task<void> removeEndedSecrets(EndedSlots removal, std::optional<UntoldEnd> untold);
    // The keyring answers again after a time-out or a locked collection: what waited for it goes.
    void keyringAnswersAgain();
    // A start that could not read the keyring reads it again once it answers, and takes the
    // stored session back where it is the one this device uses.
    QCoro::Task<void> revisitStoredSession();
    // Notes an end the server must hear (in the record at once, its token in the keyring by the
    // caller), within the bound of the record; returns it with its mark.
    UntoldEnd addUntold(UntoldEnd end);
    // Heard, or dropped from the bound: nothing is told of it any more, and its slot goes.
    void forgetUntold(const QString &mark);
    // The slot of an end done with is removed; the record forgets it only once the keyring has
    // answered that it is gone. `pending` is what this run last asked to store there.
    QCoro::Task<void> removeToldSlot(QString mark, std::optional<QString> pending);
    // A start, or the keyring answering again: the slots whose removal did not answer go now.
    QCoro::Task<void> removeToldSlots();
    // A start: the ended sessions the record says the server has not heard of are read back.
    QCoro::Task<void> recoverUntold();
    // The server refused the session: its tokens go, in memory and where the keyring holds them.
    void forgetEndedTokens();
    // The token slots of the session held, with what it holds in them.
    SlotGroup tokenSlots() const;
    // What the keyring kept of a session ended here, found at start: told and removed. True when
    // there was some.
    bool finishLeftovers();
    QCoro::Task<void> tellUntoldRun();
    // Forgets the stored tokens and the identity read with them, leaving the keyring as it is.
    void setAsideTokens();
    // A device without a record: a stored session or credential among these marks was ended here
    // by an earlier version and is not taken back.
    bool setAsideEnded(const QStringList &ended);
    QCoro::Task<std::optional<QString>> ensureGoogleInitialized(); // nullopt when ready
    QCoro::Task<void> signOutOfGoogle();
    void triggerOacRegistration();
    void triggerOacRenewal();
    QCoro::Task<void> runOacRegistration();
    QCoro::Task<void> runOacRenewal();
    // The stored offline credential is valid and belongs to the account held.
    bool offlineCredentialHolds() const;
    void followOfflineCredential();
    bool holdsIdentity() const { return userId_.has_value() || email_.has_value(); }
    // Whether a sign-in as this account must wait for the member to let the device's data go.
    bool signInNeedsSwitch(const std::optional<QString> &newId, const std::optional<QString> &newEmail) const;
    static HttpRequest jsonRequest(const QByteArray &method, const QString &path, const QByteArray &body,
                                   const std::optional<QString> &bearer = std::nullopt);

    SecureStorage &storage_;
    QPointer<OacService> oac_;
    std::unique_ptr<GoogleSignIn> google_;
    PlainHttpClient *http_;
    JwtAuthedClient *sessionClient_; // the account's deletion, on its session's leash
    SingleFlight<bool> refreshFlight_;
    quint64 refreshFlightSession_ = 0; // the session whose renewal runs

    std::optional<QString> accessToken_;
    std::optional<QString> refreshToken_;
    std::optional<QString> email_;
    std::optional<QString> userId_;
    bool offlineAuthorized_ = false;
    bool googleInitialized_ = false;

    struct HeldSignIn {
        QString access;
        QString refresh;
        std::optional<QString> email;
        QString identifier;
    };
    std::optional<HeldSignIn> heldSignIn_;
    QString signInName_;
    SessionRecord record_;
    quint64 session_ = 0;
    // Renewals answered after their session ended, by the refresh token they spent: kept in memory
    // for that session's last call to the server only (a sign-in meanwhile does not make them
    // any less needed), the newest few.
    struct LateRenewal {
        QString sent;
        QString access;
        QString refresh;
    };
    QList<LateRenewal> lateRenewals_;
    // The late renewal of the refresh token sent, taken; none when there is none.
    std::optional<LateRenewal> takeLateRenewal(const QString &sent);
    // An account deletion on its way, by session number; a renewal refused meanwhile waits for it.
    std::optional<quint64> deleting_;
    bool refusalHeld_ = false;
    // How the start's read of the keyring went: a start that could not read it writes no record.
    enum class StoredRead { notAsked, underWay, whole, partial };
    StoredRead storedRead_ = StoredRead::notAsked;
    bool lockedAtStart_ = false; // the start's reads found the keyring's collection locked
    // Marks of the secrets the start found in the keyring (when it read all of it).
    QStringList foundAtStart_;
    // The account id the start found in a token or credential but not in the keyring: stored
    // there only once the start keeps that session.
    std::optional<QString> unstoredUserId_;
    // The account the stored session is: the one the record names with the session's marks, else
    // (a record of an earlier version's) the one its access token names; empty when neither does.
    QString storedSessionAccount(const std::optional<QString> &refresh, const std::optional<QString> &access) const;
    // The keyring's e-mail was stored with an earlier account's id: it goes with the id's fix.
    bool staleEmailStored_ = false;
    QList<UntoldEnd> untold_;
    std::optional<EndedSlots> unfinishedRemoval_;
    SingleFlight<void> tellFlight_;
    std::function<QStringList()> waitingAccounts_;
};

} // namespace quorvel
