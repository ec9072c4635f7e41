#pragma once

class QWidget;

namespace quorvel {

class AppController;
class BottomSheet;

// The sign-in sheet: the login page without the guest choice, in a sheet that can be dragged
// between half the window's height and nearly all of it. After a sign-in it closes and the
// controller's user name becomes the e-mail's part before the "@".
BottomSheet *openLoginSheet(QWidget *anyWidget, AppController &controller);

} // namespace quorvel
