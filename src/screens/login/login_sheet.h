#pragma once

class QWidget;

namespace quorvel {

class AppScope;
class BottomSheet;

// The sign-in sheet: the login page without the guest choice, in a sheet that can be dragged
// between half the window's height and nearly all of it. After a sign-in it closes and the
// controller's user name becomes the e-mail's part before the "@".
BottomSheet *openLoginSheet(QWidget *anyWidget, AppScope &scope);

// The sign-in sheet for signing in again after the server ended the session: the account's
// e-mail address (else the user name) is filled in and the password field has the focus.
BottomSheet *openSignInAgainSheet(QWidget *anyWidget, AppScope &scope);

// The login page without the guest choice on a page over the whole window, with a close button
// in its title bar. A sign-in closes it; closing it otherwise changes nothing.
BottomSheet *openLoginRoute(QWidget *anyWidget, AppScope &scope);

} // namespace quorvel
