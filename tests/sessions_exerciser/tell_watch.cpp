#include "tell_watch.h"

#include "world.h"

#include "services/keyring_slots.h"

namespace quorvel::test {

namespace {

// The slot name built with an empty session id serves as the prefix: cutting it off a slot's key
// leaves the id to look up in the record.
const QString untoldPrefix = keyring_slots::untoldLogout(QString());

} // namespace

bool TellWatch::liveOnServer(const QString &sid) const { return world_.standIn.isLiveSession(sid); }

void TellWatch::noteEnd(const QString &sid, const QString &why)
{
    if (sid.isEmpty())
        return;
    ++world_.ledger.seen[QStringLiteral("ends to tell")];
    ended_.append(Ended{sid, why, world_.copy(), false});
}

void TellWatch::noteLogoutLeaving(int copy, const QString &sid)
{
    if (sid.isEmpty())
        return;
    ++world_.ledger.seen[QStringLiteral("logouts left")];
    // The key is the pair, not the session alone: once copy 3 has its answer for a session,
    // another logout of it from copy 3 fails, while one from copy 4 does not.
    if (answered_.contains({copy, sid}))
        world_.verdict.fail(
            QStringLiteral("a logout of session %1 left again after the server had answered this copy's "
                           "logout of it")
                .arg(sid));
}

void TellWatch::noteLogoutAnswered(int copy, const QString &sid, int status)
{
    // Only a 2xx counts as an answer; after a 401 or a 500 the same copy may send the logout
    // again.
    if (!sid.isEmpty() && status >= 200 && status < 300)
        answered_.insert({copy, sid});
}

void TellWatch::noteKill()
{
    // What a later start can tell with: a refresh token of the session in any slot (one spent by
    // a renewal still ends it there, as a token that came back).
    QSet<QString> kept;
    for (auto it = world_.keyring->cbegin(); it != world_.keyring->cend(); ++it)
        if (const QString sid = world_.sidOfRefresh(it.value()); !sid.isEmpty())
            kept.insert(sid);
    for (Ended &end : ended_) {
        // An end already over on the server needs no telling, and one with a kept token can still
        // be told, so both stay subject to the final check.
        if (end.copy != world_.copy() || end.lost || !liveOnServer(end.sid) || kept.contains(end.sid))
            continue;
        end.lost = true;
        ++world_.ledger.seen[QStringLiteral("ends lost with a kill")];
    }
}

void TellWatch::checkTold(const QString &where)
{
    Device *device = world_.device();
    // While the copy still has ends to tell, a live session is no failure yet.
    if (!device || !device->started || device->auth.hasUntoldEnds())
        return;
    for (const Ended &end : std::as_const(ended_)) {
        if (end.copy != world_.copy() || end.lost)
            continue;
        ++world_.ledger.seen[QStringLiteral("ends checked told")];
        if (liveOnServer(end.sid))
            return world_.verdict.fail(
                QStringLiteral("session %1, ended here by %2, is still live on the server, and the "
                               "copy owes the server nothing more (%3)")
                    .arg(end.sid, end.why, where));
    }
}

void TellWatch::checkUntoldSlots(const QString &where)
{
    Device *device = world_.device();
    if (!device)
        return;
    // Named to be told, or told and noted until its slot is gone: a start reads either.
    const QStringList named = device->auth.sessionRecord().untoldMarks() + device->auth.sessionRecord().toldMarks();
    for (auto it = world_.keyring->cbegin(); it != world_.keyring->cend(); ++it) {
        if (!it.key().startsWith(untoldPrefix))
            continue;
        ++world_.ledger.seen[QStringLiteral("untold slots checked")];
        if (named.contains(it.key().mid(untoldPrefix.size())))
            continue;
        // Asked only after the record has failed to name the slot, so the count covers just the
        // excused ones.
        if (keptByTheKeyring_.contains(it.key())) {
            ++world_.ledger.seen[QStringLiteral("untold slots a locked keyring kept")];
            continue;
        }
        return world_.verdict.fail(QStringLiteral("the keyring has settled, but %1 still holds %2 while the record no "
                                                  "longer names it: no start will read or remove it (%3)")
                                       .arg(it.key(), world_.nameOf(it.value()), where));
    }
}

void TellWatch::checkAllTold()
{
    for (const Ended &end : std::as_const(ended_)) {
        if (end.lost)
            continue;
        // Ends of every copy count here, whether or not one is running now.
        if (liveOnServer(end.sid))
            return world_.verdict.fail(
                QStringLiteral("session %1, ended on the device by %2 (copy %3), is still live on "
                               "the server at the end")
                    .arg(end.sid, end.why)
                    .arg(end.copy));
    }
}

} // namespace quorvel::test
