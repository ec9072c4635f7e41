#include "services/session_record.h"

#include "base/log.h"
#include "logic/session_fingerprint.h"
#include "platform/preferences_store.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quorvel {

namespace {

const QString kRecordKey = QStringLiteral("sessionRecord");
// How a credential's mark is told from a token's in the stored list. A record stored before the
// two were kept apart holds plain marks only; those read as token marks, and the start moves the
// credential's among them to its own place.
const QString kCredentialPrefix = QStringLiteral("credential:");
const QString kEndedPrefix = QStringLiteral("ended:");
const QString kUntoldPrefix = QStringLiteral("untold:");
const QString kToldPrefix = QStringLiteral("told:");
const QString kAccessPrefix = QStringLiteral("access:");
// An account id, not a secret: the preferences name the device's account in the clear too.
const QString kAccountPrefix = QStringLiteral("account:");

// A long run renews its tokens many times; only the latest can be in the keyring. Dropping an
// older mark of the session in use can only make a start ask for a new sign-in.
constexpr qsizetype kTokenMarksKept = 16;
// The credential is renewed about once a day; the one before stays in case the keyring did not
// take the latest before the program ended.
constexpr qsizetype kCredentialMarksKept = 4;
// Ended sessions' marks only help find leftovers; the record of the session in use is what keeps
// an ended one from being taken back, so dropping the oldest of these breaks no promise.
constexpr qsizetype kEndedMarksKept = 64;
// The keyring may be a renewal or two behind the session; older access tokens have expired.
constexpr qsizetype kAccessMarksKept = 4;

// Moves the mark to the newest place of its list (adding it), within the list's bound.
void putNewest(QStringList &marks, const QString &mark, qsizetype kept)
{
    marks.removeAll(mark);
    marks.append(mark);
    if (marks.size() > kept)
        marks.remove(0, marks.size() - kept);
}

} // namespace

QString SessionRecord::storeKey() { return kRecordKey; }

void SessionRecord::attach(PreferencesStore *store)
{
    store_ = store;
    if (!store_)
        return;
    const std::optional<QStringList> stored = store_->getStringList(kRecordKey);
    kept_ = stored.has_value();
    // Without a stored record, what was noted while none was attached stands until it is saved.
    if (!stored)
        return;
    tokens_.clear();
    credentials_.clear();
    ended_.clear();
    untold_.clear();
    told_.clear();
    access_.clear();
    account_.clear();
    // Each list within its bound, the newest (last) kept: no record this device wrote holds more,
    // so a longer one is damaged or not this device's, and the start's work over it (a keyring
    // read for each untold end) stays bounded whatever it holds. The session's own marks ask
    // nothing of the keyring: all of them are read, and cut once the start knows which of them
    // it holds (settleBounds).
    struct Part {
        QStringList *marks;
        const QString *prefix;
        qsizetype kept;
    };
    constexpr qsizetype unbounded = std::numeric_limits<qsizetype>::max();
    const Part parts[] = {{&credentials_, &kCredentialPrefix, unbounded},
                          {&untold_, &kUntoldPrefix, kUntoldKept},
                          {&told_, &kToldPrefix, kToldKept},
                          {&ended_, &kEndedPrefix, kEndedMarksKept},
                          {&access_, &kAccessPrefix, kAccessMarksKept}};
    const Part tokens{&tokens_, nullptr, unbounded};
    qsizetype dropped = 0;
    // From the newest back, so the oldest of a full list is what goes unread.
    for (auto entry = stored->crbegin(); entry != stored->crend(); ++entry) {
        if (entry->startsWith(kAccountPrefix)) {
            if (account_.isEmpty())
                account_ = entry->mid(kAccountPrefix.size());
            continue;
        }
        const Part *part = &tokens;
        for (const Part &candidate : parts)
            if (entry->startsWith(*candidate.prefix))
                part = &candidate;
        if (part->marks->size() >= part->kept) {
            ++dropped;
            continue;
        }
        part->marks->append(part->prefix ? entry->mid(part->prefix->size()) : *entry);
    }
    for (QStringList *marks : {&tokens_, &credentials_, &untold_, &told_, &ended_, &access_})
        std::reverse(marks->begin(), marks->end());
    if (dropped > 0) {
        qCWarning(lcAuth).noquote() << QStringLiteral(
                                           "SessionRecord: the stored record held %1 marks beyond its bounds; only "
                                           "the newest are kept")
                                           .arg(dropped);
        save();
    }
}

bool SessionRecord::holds(const std::optional<QString> &secret) const
{
    if (!secret || secret->isEmpty())
        return false;
    const QString mark = sessionFingerprint(*secret);
    return tokens_.contains(mark) || credentials_.contains(mark);
}

void SessionRecord::adopt(const std::optional<QString> &secret)
{
    if (kept_ || !secret || secret->isEmpty())
        return;
    const QString mark = sessionFingerprint(*secret);
    if (!tokens_.contains(mark))
        tokens_.append(mark);
}

void SessionRecord::note(const QString &secret, const QString &access)
{
    if (secret.isEmpty())
        return;
    const QString mark = sessionFingerprint(secret);
    const QString accessMark = access.isEmpty() ? QString() : sessionFingerprint(access);
    if (kept_ && !tokens_.isEmpty() && tokens_.last() == mark
        && (accessMark.isEmpty() || (!access_.isEmpty() && access_.last() == accessMark)))
        return;
    putNewest(tokens_, mark, kTokenMarksKept);
    if (!accessMark.isEmpty())
        putNewest(access_, accessMark, kAccessMarksKept);
    save();
}

bool SessionRecord::fitsAccess(const std::optional<QString> &access) const
{
    return !access || access_.isEmpty() || access_.contains(sessionFingerprint(*access));
}

void SessionRecord::noteCredential(const QString &credential)
{
    if (credential.isEmpty())
        return;
    const QString mark = sessionFingerprint(credential);
    if (kept_ && !credentials_.isEmpty() && credentials_.last() == mark && !tokens_.contains(mark))
        return;
    tokens_.removeAll(mark);
    putNewest(credentials_, mark, kCredentialMarksKept);
    save();
}

void SessionRecord::restart(const QString &secret, const QString &access, const QString &account)
{
    tokens_.clear();
    credentials_.clear();
    access_.clear();
    account_ = account;
    note(secret, access);
    if (secret.isEmpty())
        save();
}

void SessionRecord::noteAccount(const QString &account)
{
    if (account == account_)
        return;
    account_ = account;
    save();
}

void SessionRecord::end()
{
    const QStringList ended = tokens_ + credentials_;
    tokens_.clear();
    credentials_.clear();
    access_.clear();
    account_.clear();
    noteEnded(ended);
}

void SessionRecord::noteEnded(const QStringList &marks)
{
    for (const QString &mark : marks)
        if (!mark.isEmpty() && !tokens_.contains(mark) && !credentials_.contains(mark))
            putNewest(ended_, mark, kEndedMarksKept);
    save();
}

bool SessionRecord::endedHolds(const std::optional<QString> &secret) const
{
    return secret && !secret->isEmpty() && ended_.contains(sessionFingerprint(*secret));
}

void SessionRecord::keepEndedAmong(const QStringList &found)
{
    const qsizetype before = ended_.size();
    ended_.removeIf([&found](const QString &mark) { return !found.contains(mark); });
    if (ended_.size() != before)
        save();
}

QStringList SessionRecord::noteUntold(const QString &mark)
{
    if (mark.isEmpty() || untold_.contains(mark))
        return {};
    told_.removeAll(mark);
    untold_.append(mark);
    QStringList dropped;
    while (untold_.size() > kUntoldKept)
        dropped.append(untold_.takeFirst());
    save();
    return dropped;
}

void SessionRecord::forgetUntold(const QStringList &marks)
{
    const qsizetype before = untold_.size();
    untold_.removeIf([&marks](const QString &mark) { return marks.contains(mark); });
    if (untold_.size() != before)
        save();
}

void SessionRecord::noteTold(const QString &mark)
{
    if (mark.isEmpty())
        return;
    untold_.removeAll(mark);
    putNewest(told_, mark, kToldKept);
    save();
}

void SessionRecord::forgetTold(const QString &mark)
{
    if (told_.removeAll(mark) > 0)
        save();
}

void SessionRecord::settleBounds(const QStringList &inUse)
{
    qsizetype dropped = 0;
    for (const auto &[marks, kept] :
         {std::pair{&tokens_, kTokenMarksKept}, std::pair{&credentials_, kCredentialMarksKept}}) {
        if (marks->size() <= kept)
            continue;
        // The secrets held stay, as the newest; of the rest, the newest that fit.
        QStringList held;
        for (const QString &mark : inUse)
            if (marks->removeAll(mark) > 0)
                held.append(mark);
        const qsizetype room = std::max<qsizetype>(0, kept - held.size());
        if (marks->size() > room) {
            dropped += marks->size() - room;
            marks->remove(0, marks->size() - room);
        }
        marks->append(held);
    }
    if (dropped == 0)
        return;
    qCWarning(lcAuth).noquote() << QStringLiteral(
                                       "SessionRecord: the stored record held %1 marks of the session beyond its "
                                       "bounds; only the newest and those of the secrets stored are kept")
                                       .arg(dropped);
    save();
}

void SessionRecord::save()
{
    if (!store_)
        return;
    kept_ = true;
    QStringList stored = tokens_;
    for (const QString &mark : credentials_)
        stored.append(kCredentialPrefix + mark);
    for (const QString &mark : ended_)
        stored.append(kEndedPrefix + mark);
    for (const QString &mark : untold_)
        stored.append(kUntoldPrefix + mark);
    for (const QString &mark : told_)
        stored.append(kToldPrefix + mark);
    for (const QString &mark : access_)
        stored.append(kAccessPrefix + mark);
    if (!account_.isEmpty())
        stored.append(kAccountPrefix + account_);
    if (!store_->setStringList(kRecordKey, stored))
        qCWarning(lcAuth).noquote() << QStringLiteral("SessionRecord: the record could not be stored: ")
                + store_->lastError();
}

} // namespace quorvel
