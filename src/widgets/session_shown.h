#pragma once

class QWidget;

namespace quorvel {

class AuthService;

// What a window shows under a session ends with it: once the session held changes (a sign-out,
// the server ending it, a sign-in), every sheet and question still open in the window closes
// without an answer and without asking, so nothing asked of one member is answered under the
// next. The sign-in pages are left to follow the lack of a session themselves.
void endShownWithSession(QWidget *window, AuthService &auth);

} // namespace quorvel
