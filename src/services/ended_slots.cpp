#include "services/ended_slots.h"

#include "base/log.h"
#include "logic/session_fingerprint.h"
#include "platform/secure_storage.h"

namespace quorvel {

QCoro::Task<SlotsLeft> removeEndedSlots(SecureStorage *storage, SlotGroup group, QStringList endedMarks,
                                        SessionWork work)
{
    // What the ended session still had waiting to be stored is never stored.
    for (auto it = group.held.cbegin(); it != group.held.cend(); ++it)
        storage->forgetUnstored(it.key(), it.value());
    const StoredSecret anchor = co_await storage->readStored(group.anchor);
    if (!work.current() || anchor.unread())
        co_return SlotsLeft::unknown;
    const bool ours = anchor.found() && endedMarks.contains(sessionFingerprint(anchor.value));
    if (anchor.found() && !ours)
        co_return SlotsLeft::another;
    bool whole = true;
    for (const QString &key : std::as_const(group.others)) {
        const StoredSecret stored = co_await storage->readStored(key);
        if (!work.current())
            co_return SlotsLeft::unknown;
        if (stored.unread()) {
            whole = false;
            continue;
        }
        // Without its anchor a slot is the ended session's only when it holds what that session held.
        if (!stored.found() || (!ours && group.held.value(key) != stored.value))
            continue;
        const bool removed = co_await storage->removeHolding(key, stored.value);
        if (!work.current())
            co_return SlotsLeft::unknown;
        whole = whole && removed;
    }
    if (ours) {
        const bool removed = co_await storage->removeHolding(group.anchor, anchor.value);
        whole = whole && removed;
    }
    co_return whole ? SlotsLeft::none : SlotsLeft::unknown;
}

} // namespace quorvel
