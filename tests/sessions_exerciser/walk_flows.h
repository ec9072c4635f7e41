#pragma once

// The member's longer pieces of work, each through the calls its screen makes, in the order it
// makes them, with the waits it has (a dialog, a picker, the server): a profile picture's or an
// attachment's upload, an account deletion (Factory Reset signed in), Dev Tools' Generate, and
// the onboarding that follows a sign-in with a join code that came by link.

#include "world.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>

namespace quorvel::test {

// The Roster's picture upload: the session taken as the member picks the picture.
QCoro::Task<void> uploadPicture(QPointer<SyncService> sync, SessionWork session, QString marker, World *world);
// The chat's attachment: the session taken before the picker's wait.
QCoro::Task<void> uploadAttachment(QPointer<ChatService> chat, SessionWork session, QString conversation, QString path,
                                   World *world);
// Factory Reset, confirmed while signed in: the account's deletion under the session the member
// confirmed in, and the device's erase only once the server deleted it.
QCoro::Task<void> deleteAccount(QPointer<AuthService> auth, QPointer<AppController> controller, SessionWork session,
                                World *world);
// Dev Tools' Generate: the session taken before its dialog, which the member answers a moment
// later; then the test event's selection, the local saves and the pushes.
QCoro::Task<void> generateReports(QPointer<AppController> controller, SessionWork session, Ask asked,
                                  std::chrono::milliseconds dialog, quint64 seed, World *world);
// The onboarding page after a sign-in: the account sync, then a join of a code that came by link.
QCoro::Task<void> onboardAfterSignIn(QPointer<AuthService> auth, QPointer<AppController> controller, World *world);

} // namespace quorvel::test
