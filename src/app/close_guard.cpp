/*
 * Filters the window's close events and refuses one while held work needs asking about. Since the
 * answer comes later, the close is ignored at once and ask() repeats it when the member goes on,
 * with discarded_ letting that second event through.
 */
#include "app/close_guard.h"

#include "app/app_scope.h"
#include "app/held_work.h"

#include <QCloseEvent>

namespace quorvel {

CloseGuard::CloseGuard(QWidget *window, std::function<AppScope *()> scope)
    : QObject(window)
    , window_(window)
    , scope_(std::move(scope))
{
    setObjectName(QStringLiteral("closeGuard"));
    window->installEventFilter(this);
}

bool CloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_ || event->type() != QEvent::Close || discarded_)
        return false;
    // While the questions are open, further requests wait for their answers.
    AppScope *scope = scope_ ? scope_() : nullptr;
    if (!asking_ && !holdsWorkIn(window_, scope))
        return false;
    event->ignore();
    if (!asking_)
        ask(this, scope);
    return true;
}

QCoro::Task<void> CloseGuard::ask(QPointer<CloseGuard> self, QPointer<AppScope> scope)
{
    self->asking_ = true;
    const bool goOn = co_await mayLeaveHeldWork(self->window_, scope, WayOut::close);
    if (!self)
        co_return;
    self->asking_ = false;
    if (!goOn || !self->window_)
        co_return;
    // close() delivers its event before returning, so the flag covers just this close; if the
    // window stays open, the next request asks again.
    self->discarded_ = true;
    self->window_->close();
    if (self)
        self->discarded_ = false;
}

} // namespace quorvel
