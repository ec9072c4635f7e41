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
    // Content under the pointer must not move: the strip stays until the pointer has left.
    if (current_ || room_ == 0) {
        pointerWatch_.stop();
        return;
    }
    if (pointerOverWindow()) {
        if (!pointerWatch_.isActive())
            pointerWatch_.start();
        return;
    }
    pointerWatch_.stop();
    keepRoom(0);
}

void SnackBarHost::giveBackRoom()
{
    if (current_)
        return;
    pointerWatch_.stop();
    keepRoom(0);
}

bool SnackBarHost::pointerOverWindow() const
{
    QWidget *window = parentWidget();
    if (!window)
        return false;
    // Where the pointer is, asked now, decides: the window's enter and leave events do not. A
    // pointer moved onto the window in one jump (just after a resize, or while the message showed)
    // may give it no enter event, or one still queued, and a drop-down or a dialog taking the
    // pointer gives the window a leave event while the pointer stays where it was.
    const QPoint at = pointerQuery_ ? pointerQuery_() : QCursor::pos();
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(at);
}

} // namespace quorvel
