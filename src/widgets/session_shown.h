#pragma once

class QWidget;

namespace quorvel {

class AuthService;

// What a window shows under a session ends with it: once the session held changes (a sign-out,
// the server ending it, a sign-in), every sheet and question still open in the window closes
// without an answer and without asking, so nothing asked of one member is answered under the
// next. What the member typed for their account on this device (see keepWithAccount) stays while
// that same account stays named here. The sign-in pages are left to follow the lack of a session
// themselves.
void endShownWithSession(QWidget *window, AuthService &auth);

// Marks the content of a sheet as the member's own typed work on this device (a report's edit, a
// correction, a new report or reminder): when the session changes and the same account is still
// named on the device (the server ended the session, or the member signed in again as that
// account) it stays open with what was typed; an end on this device (a sign-out, the guest
// choice, a switch, a reset) or another account closes it as any sheet.
void keepWithAccount(QWidget *content);

} // namespace quorvel
