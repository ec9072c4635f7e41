#include "services/ended_slots.h"

#include "base/log.h"
#include "logic/session_fingerprint.h"

namespace quorvel {

namespace {

// What a slot held, while the session that ended is still the last one here; none once a later
// session began, as what is read from then on may be that session's.
QCoro::Task<std::optional<StoredSecret>> readWhileLast(OwnedStorage storage, QString key, SessionWork work)
{
    StoredSecret stored = co_await storage.readStored(key);
    if (storage.ownerEnded() || !work.current())
        co_return std::nullopt;
    co_return stored;
}

} // namespace

QCoro::Task<SlotsLeft> removeEndedSlots(OwnedStorage storage, SlotGroup group, QStringList endedMarks, SessionWork work)
{
    // What the ended session still had waiting to be stored is never stored.
    for (auto it = group.held.cbegin(); it != group.held.cend(); ++it)
        storage.forgetUnstored(it.key(), it.value());
    const std::optional<StoredSecret> anchorRead = co_await readWhileLast(storage, group.anchor, work);
    if (!anchorRead || anchorRead->unread())
        co_return SlotsLeft::unknown;
    const StoredSecret &anchor = *anchorRead;
    const bool ours = anchor.found() && endedMarks.contains(sessionFingerprint(anchor.value));
    if (anchor.found() && !ours)
        co_return SlotsLeft::another;
    bool whole = true;
    for (const QString &key : std::as_const(group.others)) {
        const std::optional<StoredSecret> read = co_await readWhileLast(storage, key, work);
        if (!read)
            co_return SlotsLeft::unknown;
        const StoredSecret &stored = *read;
        if (stored.unread()) {
            whole = false;
            continue;
        }
        // Without its anchor a slot is the ended session's only when it holds what that session held.
        if (!stored.found() || (!ours && group.held.value(key) != stored.value))
            continue;
        // Guarded by the value read: a later session's own value there stays.
        const bool removed = co_await storage.removeHolding(key, stored.value);
        whole = whole && removed;
    }
    if (ours) {
        const bool removed = co_await storage.removeHolding(group.anchor, anchor.value);
        whole = whole && removed;
    }
    co_return whole ? SlotsLeft::none : SlotsLeft::unknown;
}

} // namespace quorvel
