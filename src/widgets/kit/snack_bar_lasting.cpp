// The message host's lasting notice and the strip it keeps after a message.
#include "widgets/kit/snack_bar.h"

#include <QCursor>
#include <QTimer>

namespace quorvel {

void SnackBarHost::setLasting(const QString &text, SnackBarOptions options)
{
    options.persistent = true;
    if (lasting_ && lasting_->text == text) {
        lasting_->options = std::move(options);
        return;
    }
    const bool shown = current_ && current_ == lastingShown_;
    lasting_ = Lasting{text, std::move(options)};
    if (shown)
        removeAll(); // the old notice makes way; the new one follows at once
    else
        showLastingIfIdle();
}

void SnackBarHost::clearLasting()
{
    lasting_.reset();
    if (current_ && current_ == lastingShown_)
        removeAll();
}

void SnackBarHost::bringBackLasting()
{
    if (!lasting_ || (current_ && current_ == lastingShown_))
        return;
    removeAll();
    showLastingIfIdle();
}

void SnackBarHost::messageGone()
{
    if (lasting_) {
        // After the current event: the one that removed the message may show the next one.
        QTimer::singleShot(0, this, [this] {
            showLastingIfIdle();
            if (!current_)
                releaseRoomUnlessPointed();
        });
        return;
    }
    releaseRoomUnlessPointed();
}

void SnackBarHost::showLastingIfIdle()
{
    if (!lasting_ || current_)
        return;
    const Lasting notice = *lasting_;
    lastingShown_ = show(notice.text, notice.options);
}

void SnackBarHost::releaseRoomUnlessPointed()
{
    // Content under the pointer must not move: the strip stays until the pointer leaves.
    if (current_ || pointerOverWindow())
        return;
    keepRoom(0);
}

bool SnackBarHost::pointerOverWindow() const
{
    QWidget *window = parentWidget();
    if (!window)
        return false;
    // Where the pointer is decides, not only the window's enter and leave events: a pointer
    // that came in while the message showed and has kept still may not have given the window
    // its enter event yet (it can still be queued, and the system drops one that ends a grab),
    // and a drop-down or a dialog taking the pointer gives the window a leave event while the
    // pointer stays where it was. (A leave event arrives before the pointer is marked as gone.)
    return (window->underMouse() && !leaving_) || window->rect().contains(window->mapFromGlobal(QCursor::pos()));
}

} // namespace quorvel
