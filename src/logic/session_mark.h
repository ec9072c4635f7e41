#pragma once

namespace quorvel {

// What every mark of the session says (the title bar's sync mark, the dashboard's pill), decided
// in one place so that no mark tells another story than the others.
// sessionEnded: the server ended the session (the member goes on with the offline credential,
// or only the account's name is left); nothing syncs until the member signs in again.
// notSignedIn: a guest; nothing syncs, so nothing may look synced.
// keyringLocked: it looks ended, but the start found the keyring locked and the session may be
// there; it comes back once the member unlocks it.
enum class SessionMark { online, offline, sessionEnded, notSignedIn, keyringLocked };

struct SessionFacts {
    bool sessionEnded = false; // the sign-in service's word, with or without an offline credential
    bool online = false;
    bool holdsAccount = false;  // signed in, or named while its session has ended
    bool keyringLocked = false; // of an ended-looking session: it waits in a locked keyring
};

// An ended session shows as such even offline: coming back online would not sync it.
SessionMark sessionMark(const SessionFacts &facts);

// The mark's name, as the marks carry it for tests and style sheets.
const char *sessionMarkName(SessionMark mark);

} // namespace quorvel
