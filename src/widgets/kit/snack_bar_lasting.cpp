// The message host's lasting notice and the strip it keeps after a message.
#include "widgets/kit/snack_bar.h"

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
    // (A leave event arrives before the pointer is marked as gone.)
    if (current_ || (parentWidget() && parentWidget()->underMouse() && !leaving_))
        return;
    keepRoom(0);
}

} // namespace quorvel
