/*
 * Reduces the session facts to one mark by testing them in a fixed order, and names the marks.
 */
#include "logic/session_mark.h"

namespace quorvel {

SessionMark sessionMark(const SessionFacts &facts)
{
    // A locked keyring counts only here; without an ended session the flag is ignored.
    if (facts.sessionEnded)
        return facts.keyringLocked ? SessionMark::keyringLocked : SessionMark::sessionEnded;
    // Tested before the account, so a guest without a connection gets offline, not notSignedIn.
    if (!facts.online)
        return SessionMark::offline;
    if (!facts.holdsAccount)
        return SessionMark::notSignedIn;
    return SessionMark::online;
}

const char *sessionMarkName(SessionMark mark)
{
    switch (mark) {
    case SessionMark::online: return "online";
    case SessionMark::offline: return "offline";
    case SessionMark::sessionEnded: return "sessionEnded";
    case SessionMark::notSignedIn: return "notSignedIn";
    case SessionMark::keyringLocked: return "keyringLocked";
    }
    return "online";
}

} // namespace quorvel
