#pragma once

#include "logic/typed_work.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

class QWidget;

namespace quorvel {

class AppScope;

// What leaving now would lose of what the member typed: the scouting forms (those shown, then
// those kept while their page or event is away), then every open sheet or dialog holding typed
// text (report edits, corrections, a reminder, a message being edited...). A page's own state (a
// scored match) is not in it: that one is asked with its page's question. `scope` may be null
// (nothing kept yet).
QList<TypedWork> typedWorkIn(QWidget *window, AppScope *scope);

// Whether anything in `window` would be lost by a way out that drops everything at once.
bool holdsWorkIn(QWidget *window, AppScope *scope);

// Before a way out that drops everything the member put in (the window's close, a sign-out):
// first the shown page's own state (a scored match, a running clock) with the page's own question
// ("Leave" or "Stay"), then all the typed work, shown or kept on another tab, in one "Discard
// changes?". True when nothing is held or every question was answered to go on. "Stay" or "Keep
// Editing" leaves all as it was, the focus where it stood. While its questions are open a second
// call gives false at once: the first one's answers decide.
QCoro::Task<bool> mayLeaveHeldWork(QPointer<QWidget> window, QPointer<AppScope> scope, WayOut way);

} // namespace quorvel
