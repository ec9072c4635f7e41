// AuthService: how a session ends here (a sign-out, the guest choice, an account switch or
// deletion, a reset), and how the server hears of it.
#include "services/auth_service.h"

#include "base/json_read.h"
#include "base/jwt.h"
#include "base/log.h"
#include "platform/timings.h"
#include "services/keyring_slots.h"
#include "services/oac_service.h"
#include "logic/session_fingerprint.h"
#include "platform/clock.h"
#include "services/plain_http_client.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

namespace quorvel {

namespace {

struct BoundedWait {
    QPromise<void> promise;
    bool ended = false;

    void end()
    {
        if (std::exchange(ended, true))
            return;
        promise.finish();
    }
};

QCoro::Task<void> endWhenDone(QCoro::Task<bool> task, std::shared_ptr<BoundedWait> wait)
{
    co_await std::move(task);
    wait->end();
}

// Waits for the task at most `bound`; one that takes longer goes on unheard.
QCoro::Task<void> waitAtMost(QCoro::Task<bool> task, std::chrono::milliseconds bound)
{
    auto wait = std::make_shared<BoundedWait>();
    wait->promise.start();
    const QFuture<void> ended = wait->promise.future();
    endWhenDone(std::move(task), wait);
    if (!wait->ended)
        QTimer::singleShot(bound, [wait] { wait->end(); });
    co_await ended;
}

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
    endHere();
    co_return;
}

QCoro::Task<void> AuthService::logout()
{
    endHere();
    co_return;
}

QCoro::Task<void> AuthService::letGoUnkeptSession()
{
    QPointer<AuthService> self(this);
    const SessionWork session = sessionWork();
    if (!session.live())
        co_return;
    const QString &slot = keyring_slots::refresh;
    const OwnedStorage storage(this, storage_);
    // A write of the session still in memory may land yet: one queued behind another job on the
    // slot, or waiting for a retry while the keyring answers again. It has half the end's bound,
    // so that the server can still be told when it does not land. The slot must hold the
    // session's latest refresh token: a renewal may land during these waits, its write after it.
    const std::chrono::milliseconds bound = Timings::current().unkeptSessionAtExit / 2;
    QElapsedTimer waited;
    waited.start();
    bool kept = false;
    for (;;) {
        if (storage_.holdsUnstored(slot)) {
            const QString before = *refreshToken_;
            const auto left = bound - std::chrono::milliseconds(waited.elapsed());
            if (left.count() > 0)
                co_await waitAtMost(storage.storeWaiting(slot), left);
            if (!self || !session.live())
                co_return;
            if (storage_.holdsUnstored(slot)) {
                // A renewal landed meanwhile and asked for its own write: it has what is left.
                if (*refreshToken_ != before && waited.elapsed() < bound.count())
                    continue;
                break; // it did not land in time
            }
        }
        // Read afresh: another copy's sign-in may have stored its own session there since.
        const StoredSecret stored = co_await storage.readStored(slot);
        if (!self || !session.live())
            co_return;
        if (stored.unread()) {
            // Unknown: kept, unless a write of it waits in memory. One asked during the read (a
            // renewal's, behind it on the slot) is waited for first.
            if (storage_.holdsUnstored(slot) && waited.elapsed() < bound.count())
                continue;
            kept = !storage_.holdsUnstored(slot);
            break;
        }
        if (stored.found() && stored.value == *refreshToken_) {
            kept = true;
            break;
        }
        // Not this session's latest: only a write of it still on its way may change that.
        if (!storage_.holdsUnstored(slot) || waited.elapsed() >= bound.count())
            break;
    }
    if (kept)
        co_return;
    qCWarning(lcAuth).noquote() << QStringLiteral(
        "AuthService: the session could not be kept in the keyring; the server is told it ended");
    // Ended as a sign-out ends it, without erasing anything of the account on this device.
    const QString refresh = *refreshToken_;
    record_.end();
    const std::optional<QString> access = accessToken_;
    accessToken_.reset();
    refreshToken_.reset();
    nextSession();
    const UntoldEnd untold = addUntold(UntoldEnd{access, refresh});
    storage_.write(keyring_slots::untoldLogout(untold.mark), refresh);
    co_await tellUntoldEnds();
}

void AuthService::endHere(bool serverEndedIt)
{
    // Nothing held: a second end of the same session would only cut the first one's tail short.
    if (!holdsSomething())
        return;
    // Whoever keeps the device's data hears of the end while the record still names the session.
    Q_EMIT sessionEnding();
    // Recorded as ended before the keyring is asked to remove anything: a keyring may answer a
    // removal as done and keep the item (a locked one does), refuse it, or not answer at all.
    record_.end();
    nextSession();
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

    // The server is told of every end. What it needs for that is noted before anything waits,
    // and kept until it has heard, across restarts.
    std::optional<UntoldEnd> untold;
    if (refresh && !serverEndedIt)
        untold = addUntold(UntoldEnd{access, *refresh});
    tellUntoldEnds();
    // What follows belongs to the ended session alone: a sign-in made meanwhile stops it.
    signOutOfGoogle();
    removeEndedSecrets(EndedSlots{tokens, credential, record_.endedMarks(), SessionWork(this)}, untold);
}

QCoro::Task<void> AuthService::removeEndedSecrets(EndedSlots removal, std::optional<UntoldEnd> untold)
{
    QPointer<AuthService> self(this);
    const OwnedStorage storage(this, storage_);
    // The refresh token the server's logout needs is in its own slot before the session's go, so
    // an end cut short anywhere leaves it for the next start.
    if (untold)
        co_await storage.write(keyring_slots::untoldLogout(untold->mark), untold->refresh);
    if (!self)
        co_return;
    // One after the other: a keyring that asks the member (a locked one) asks once, not twice.
    SlotsLeft left = co_await removeEndedSlots(storage, removal.tokens, removal.marks, removal.ended);
    if (!self)
        co_return;
    if (removal.credential) {
        const SlotsLeft credentialLeft = co_await removeEndedSlots(storage, *removal.credential, removal.marks, removal.ended);
        if (!self)
            co_return;
        if (credentialLeft == SlotsLeft::unknown)
            left = SlotsLeft::unknown;
    }
    if (left == SlotsLeft::unknown && removal.ended.current())
        unfinishedRemoval_ = removal;
}

void AuthService::keyringAnswersAgain()
{
    if (std::optional<EndedSlots> removal = std::exchange(unfinishedRemoval_, std::nullopt); removal && removal->ended.current())
        removeEndedSecrets(*removal, std::nullopt);
    recoverUntold();
    removeToldSlots();
    revisitStoredSession();
}

AuthService::UntoldEnd AuthService::addUntold(UntoldEnd end)
{
    if (end.mark.isEmpty())
        end.mark = sessionFingerprint(end.refresh);
    for (const QString &dropped : record_.noteUntold(end.mark))
        forgetUntold(dropped);
    const auto held = std::find_if(untold_.begin(), untold_.end(),
                                   [&end](const UntoldEnd &waiting) { return waiting.mark == end.mark; });
    if (held != untold_.end()) {
        // Found twice (its own slot, and the session's slots a start found): the slots go too.
        if (end.slotsAfter && !held->slotsAfter) {
            held->slotsAfter = end.slotsAfter;
            held->marks = end.marks;
            held->slotsWork = end.slotsWork;
        }
    } else if (record_.untoldMarks().contains(end.mark)) {
        untold_.append(end);
    }
    return end;
}

void AuthService::forgetUntold(const QString &mark)
{
    std::optional<QString> pending;
    for (const UntoldEnd &end : std::as_const(untold_))
        if (end.mark == mark)
            pending = end.refresh;
    untold_.removeIf([&mark](const UntoldEnd &end) { return end.mark == mark; });
    // Noted until its slot is gone: a removal refused, or cut short by the program's end, would
    // otherwise leave the ended session's token in the keyring with nothing to find it by.
    record_.noteTold(mark);
    removeToldSlot(mark, pending);
}

QCoro::Task<void> AuthService::removeToldSlot(QString mark, std::optional<QString> pending)
{
    const OwnedStorage storage(this, storage_);
    const QString key = keyring_slots::untoldLogout(mark);
    // A write of it still waiting in memory would bring it back after the removal.
    if (pending)
        storage.forgetUnstored(key, *pending);
    // Read in its turn, after whatever was asked of the slot before; what could not be read stays
    // noted for a later try.
    const StoredSecret stored = co_await storage.readStored(key);
    if (storage.ownerEnded() || stored.unread())
        co_return;
    bool gone = !stored.found();
    if (!gone)
        gone = co_await storage.removeHolding(key, stored.value);
    if (storage.ownerEnded() || !gone)
        co_return;
    // A write of it that was with the keyring at the first forgetting, and that the keyring then
    // failed, waits in memory to be stored later: it goes now, or the entry stays for its removal.
    if (pending)
        storage.forgetUnstored(key, *pending);
    if (storage_.holdsUnstored(key))
        co_return;
    // A write of it that timed out may still be carried out by the keyring: noted until the
    // keyring has answered every such job, and removed again then.
    if (storage_.jobsUnanswered())
        co_return;
    record_.forgetTold(mark);
}

QCoro::Task<void> AuthService::removeToldSlots()
{
    QPointer<AuthService> self(this);
    // One after the other: a keyring that prompts asks once at a time.
    const QStringList marks = record_.toldMarks();
    for (const QString &mark : marks) {
        if (!record_.toldMarks().contains(mark))
            continue;
        co_await removeToldSlot(mark, std::nullopt);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> AuthService::recoverUntold()
{
    // Logouts the server had not heard when the program last ended (it was away, or the program
    // was closed or killed first): their tokens wait in the keyring.
    const OwnedStorage storage(this, storage_);
    const auto listed = [this](const QString &mark) {
        return std::any_of(untold_.cbegin(), untold_.cend(), [&mark](const UntoldEnd &e) { return e.mark == mark; });
    };
    // Within the record's bound, however many the stored record held.
    const QStringList marks = record_.untoldMarks();
    QStringList gone;
    bool found = false;
    for (const QString &mark : marks) {
        if (listed(mark))
            continue;
        const StoredSecret stored = co_await storage.readStored(keyring_slots::untoldLogout(mark));
        if (storage.ownerEnded())
            co_return;
        if (stored.unread())
            continue; // told once the keyring can be read
        if (!stored.found()) {
            gone.append(mark);
            continue;
        }
        if (!record_.untoldMarks().contains(mark) || listed(mark))
            continue; // heard meanwhile, or found as a leftover
        untold_.append(UntoldEnd{std::nullopt, stored.value, std::nullopt, {}, mark});
        found = true;
    }
    // Nothing left to tell of these, unless an end noted one of them again meanwhile.
    gone.removeIf(listed);
    record_.forgetUntold(gone);
    if (found)
        tellUntoldEnds();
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
    removeEndedSlots(OwnedStorage(this, storage_), tokens, marks, SessionWork(this));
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
        // It stays listed while it is told: what a start finds of it meanwhile joins it.
        const UntoldEnd end = untold_.first();
        const TellOutcome told = co_await tellServerSessionEnded(end);
        if (!self)
            co_return;
        const auto listed = std::find_if(untold_.begin(), untold_.end(),
                                         [&end](const UntoldEnd &waiting) { return waiting.mark == end.mark; });
        if (!told.heard) {
            if (listed == untold_.end())
                break; // dropped from the bound meanwhile
            // Kept, to be told when the server can be reached, with the tokens a renewal on the
            // way brought (the ones it was sent with are spent).
            if (told.end.refresh != end.refresh) {
                listed->access = told.end.access;
                listed->refresh = told.end.refresh;
                storage_.write(keyring_slots::untoldLogout(end.mark), told.end.refresh);
            }
            break;
        }
        const UntoldEnd heard = listed != untold_.end() ? *listed : end;
        forgetUntold(end.mark);
        if (heard.slotsAfter)
            removeEndedSlots(OwnedStorage(this, storage_), *heard.slotsAfter, heard.marks, heard.slotsWork);
    }
}

std::optional<AuthService::LateRenewal> AuthService::takeLateRenewal(const QString &sent)
{
    for (qsizetype i = 0; i < lateRenewals_.size(); ++i)
        if (lateRenewals_.at(i).sent == sent)
            return lateRenewals_.takeAt(i);
    return std::nullopt;
}

QCoro::Task<AuthService::TellOutcome> AuthService::tellServerSessionEnded(UntoldEnd end)
{
    QPointer<AuthService> self(this);
    const auto bound = Timings::current().requestTimeout;
    TellOutcome outcome{false, end};
    // A renewal under way when the session ended may have spent the refresh token; what it
    // brings serves this last call alone.
    if (refreshFlight_.running()) {
        auto renew = [this, bound] { return runRefresh(bound); };
        co_await refreshFlight_.run(renew);
        if (!self)
            co_return outcome;
    }
    // Also one answered before this turn came (another end was told first, or a sign-in came
    // between the answer and this wait's end).
    if (const std::optional<LateRenewal> late = takeLateRenewal(end.refresh)) {
        outcome.end.access = late->access;
        outcome.end.refresh = late->refresh;
    }
    std::optional<QString> access = outcome.end.access;
    // A logout refused as unauthorised (its access token expired on the way, say) is not the
    // session's end: it is sent again after a renewal, which the server refuses if it ended the
    // session. A clock that jumps past the hour can expire even a fresh one, so a few rounds.
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        if ((!access || jwt::isExpired(*access, Clock::instance().nowMicros())) && !outcome.end.refresh.isEmpty()) {
            const QByteArray body = orderedJsonObject({{QStringLiteral("refresh"), outcome.end.refresh}});
            const HttpResult reply =
                co_await http_->send(jsonRequest("POST", QStringLiteral("/auth/refresh"), body), bound);
            if (!self)
                co_return outcome;
            const int status = reply.ok() ? reply.statusCode() : 0;
            if (status == 400 || status == 401 || status == 403) {
                // Refused with the session's latest refresh token: nothing of that session is left
                // that could carry a logout.
                qCInfo(lcAuth).noquote() << QStringLiteral("AuthService.logout: the server refused the ended session's "
                                                           "renewal (%1); it has ended it already")
                                                .arg(status);
                outcome.heard = true;
                co_return outcome;
            }
            const auto object = status == 200 ? readJsonObject(reply.response().body) : std::nullopt;
            const QJsonValue fresh = object ? object->value(QStringLiteral("access")) : QJsonValue();
            const QJsonValue freshRefresh = object ? object->value(QStringLiteral("refresh")) : QJsonValue();
            if (!fresh.isString()) {
                qCInfo(lcAuth).noquote() << QStringLiteral(
                    "AuthService.logout: the server could not be told of the sign-out yet (the renewal failed)");
                co_return outcome;
            }
            access = fresh.toString();
            // The refresh token sent is spent now: a later attempt goes with what came back.
            outcome.end.access = access;
            if (freshRefresh.isString())
                outcome.end.refresh = freshRefresh.toString();
        }
        if (!access) {
            outcome.heard = true; // nothing the server would take: no session of it is left to end
            co_return outcome;
        }
        const HttpResult reply =
            co_await http_->send(jsonRequest("POST", QStringLiteral("/auth/logout"), QByteArray(), access), bound);
        if (!self)
            co_return outcome;
        const int status = reply.ok() ? reply.statusCode() : 0;
        // Only this access token's end, while a refresh token can still renew the session.
        const bool accessRefused = status == 401 && !outcome.end.refresh.isEmpty();
        if (accessRefused && round + 1 < rounds) {
            access.reset();
            outcome.end.access.reset();
            continue;
        }
        // Any other answer of the server's own to this logout is heard; one in trouble (5xx), none
        // at all, or an access token refused round after round is told again.
        outcome.heard = status > 0 && status < 500 && status != 408 && status != 429 && !accessRefused;
        if (!outcome.heard)
            qCInfo(lcAuth).noquote() << QStringLiteral(
                "AuthService.logout: the server could not be told of the sign-out yet; it is told when it can be "
                "reached");
        break;
    }
    co_return outcome;
}

} // namespace quorvel
