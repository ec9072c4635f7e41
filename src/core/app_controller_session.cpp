// Whose session the device uses: the stored session decided at start, a session that ends or
// comes back, the guest choice.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "core/report_outbox.h"
#include "platform/timings.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "services/session_record.h"

namespace quorvel {

namespace keys = controller_keys;

using controller_detail::within;

void AppController::followSession()
{
    const bool held = auth_ && auth_->refreshToken().has_value();
    const bool regained = held && !sessionHeld_;
    const bool lost = !held && sessionHeld_;
    sessionHeld_ = held;
    // What is read at start is not a sign-in: the start decides whose session it is first.
    if (!sessionSettled_)
        return;
    // The keyring answered again: a failure that blamed its lock is over, whatever it held.
    if (syncError_ == SyncRun::keyringLockedText() && auth_ && !auth_->sessionLocked()) {
        syncError_.reset();
        notifyListeners();
    }
    if (lost && auth_->signedOutByServer()) {
        // Ended by the server with no offline credential to go on with: signed out on this
        // device, the account still named, its team and lists kept.
        endLostSession();
        return;
    }
    // The offline credential lets the member go on here, but the chat's connection was the
    // ended session's: it comes back with the next sign-in.
    if (lost && auth_->sessionEnded())
        endLostSession();
    // The device's data is this account's from now on: a copy of the program sharing the keyring
    // tells its own session from this one by it, and a start without the session names it.
    const auto noteAccount = [this] {
        PreferencesStore &store = prefs();
        if (const std::optional<QString> &id = auth_->userId(); id && !id->isEmpty()) {
            if (*id != userId_) {
                userId_ = *id;
                keys::noteWrite(store.setString(keys::userId, userId_), store, keys::userId);
            }
            if (store.getString(keys::accountId) != *id)
                keys::noteWrite(store.setString(keys::accountId, *id), store, keys::accountId);
        }
        if (const QString &name = auth_->signInName(); !name.isEmpty() && name != signInName_) {
            signInName_ = name;
            keys::noteWrite(store.setString(keys::signInName, name), store, keys::signInName);
        }
    };
    if (!regained) {
        // A sign-in whose session the server ended before the device saw it held (its secrets
        // still on their way to the keyring): the data is that account's all the same.
        if (!held && auth_ && auth_->sessionEnded())
            noteAccount();
        return;
    }
    noteAccount();
    // Signed in again: what waited for the session goes at the next flush, and the failure that
    // said the session had ended is over.
    outbox_->resetBackoff();
    if (syncError_ == SyncRun::sessionEndedText()) {
        syncError_.reset();
        notifyListeners();
    }
}

QCoro::Task<void> AppController::endLostSession()
{
    QPointer<AppController> self(this);
    // Nothing talks to the server without a session; the chat comes back with the next sign-in.
    co_await within(chat_.disconnectSocket(), Timings::current().chatDisconnectBound);
    if (self)
        notifyListeners();
}

std::optional<QString> AppController::deviceAccount(PreferencesStore &store) const
{
    if (const std::optional<QString> id = store.getString(keys::accountId); id && !id->isEmpty())
        return id;
    // An earlier version kept no such mark: an account's id is the stored one when the session,
    // the team or waiting report changes show it is not a guest's.
    const std::optional<QString> stored = store.getString(keys::userId);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const bool sessionSaysSo = onboardingComplete_ && auth_ && auth_->userId() == stored;
    if (sessionSaysSo || currentTeam_ || outbox_->accounts().contains(*stored))
        return stored;
    return std::nullopt;
}

void AppController::settleStoredSession(PreferencesStore &store)
{
    signInName_ = store.getString(keys::signInName).value_or(QString());
    // Only the session this device uses is taken back, whatever else the keyring holds: one
    // ended here (the keyring answered its removal as done and kept it, refused it, or never
    // heard of it), or one another copy of the program stored. What that announces is the
    // start's own reading of the keyring, not a sign-in to follow.
    if (auth_)
        auth_->settleStoredSession(store.getStringList(keys::endedSessions).value_or(QStringList()));
    sessionSettled_ = true;
    if (!auth_)
        return;
    // One keyring may serve several copies of the program with their own data (one person's
    // accounts on one computer). Only a session of the account whose data this is counts: a
    // first start, a guest's device or another account's data start without the stored session
    // and leave it in the keyring to its owner; nothing goes to the server under a session the
    // member has not seen.
    const std::optional<QString> account = deviceAccount(store);
    if (auth_->holdsAccount()) {
        const std::optional<QString> &held = auth_->userId();
        const bool ours = account && (!held || held->isEmpty() || *held == *account);
        if (!ours) {
            qCWarning(lcController).noquote()
                << (account ? QStringLiteral("AppController: the stored session is another account's than this "
                                             "device's data; this copy starts without it")
                            : QStringLiteral("AppController: a stored session was found on a device without an "
                                             "account's data; it is not used until the member signs in"));
            auth_->setAside();
        } else if (!held || held->isEmpty()) {
            // The keyring kept the session's tokens without its identity: it is this data's
            // account, which stays named should the server have ended the session.
            auth_->nameStoredSession(*account);
        }
    }
    auth_->keepRecord();
    sessionHeld_ = auth_->refreshToken().has_value();
    if (!account)
        return;
    if (!auth_->holdsAccount()) {
        // The data is an account's but its session is gone (the keyring lost it, or it was set
        // aside): that account is shown signed out, never as a guest.
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController: no session of this device's account; it is signed out until the "
                              "member signs in again");
        auth_->holdSignedOutAccount(*account);
    }
    if (store.getString(keys::accountId) != *account)
        keys::noteWrite(store.setString(keys::accountId, *account), store, keys::accountId);
    // Stored by an earlier version without their account: they are this account's.
    if (outbox_->stampUnowned(*account))
        outbox_->writeQueue();
}

void AppController::noteEndUnderWay()
{
    PreferencesStore &store = prefs();
    // The first end of a reset names the session; the ones after it have nothing left to name.
    if (store.contains(keys::signOutPending) || !auth_)
        return;
    keys::noteWrite(store.setStringList(keys::signOutPending, auth_->sessionRecord().marks()), store,
                    keys::signOutPending);
}

void AppController::finishCutShortErase(PreferencesStore &store)
{
    const std::optional<QStringList> ended = store.getStringList(keys::signOutPending);
    if (!ended)
        return;
    qCWarning(lcController).noquote() << QStringLiteral(
        "AppController: the device was being erased when the program ended; the erase is finished now");
    // The session that was ending goes from memory now, from the keyring in the background.
    if (auth_)
        auth_->finishEnd(*ended);
    if (!store.clear({SessionRecord::storeKey()}))
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController: failed to clear the preferences: ") + store.lastError();
    if (auth_)
        auth_->sessionRecord().save();
}

QCoro::Task<void> AppController::startGuestSession()
{
    QPointer<AppController> self(this);
    QPointer<AuthService> auth = auth_;
    if (!auth || !auth->holdsAccount())
        co_return;
    co_await auth->endSessionLocally();
    if (!self)
        co_return;
    co_await factoryReset();
}

} // namespace quorvel
