/*
 * Provides a framed surface that can act as a button, and a plain line. setClickable() switches
 * mouse and key presses on or off together, and both end in clicked().
 */
#include "widgets/kit/card.h"

#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

Card::Card(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(16, 14, 16, 14);
    body_->setSpacing(8);
}

void Card::setClickable(bool clickable)
{
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setProperty("clickable", clickable);
    setPressableByKeys(this, clickable, [this] { Q_EMIT clicked(); });
    // Style rules that select on a property are not evaluated again when it changes, hence the
    // repolish.
    repolish(this);
}

void Card::mousePressEvent(QMouseEvent *event)
{
    if (clickable_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void Card::mouseReleaseEvent(QMouseEvent *event)
{
    if (clickable_ && pressed_ && event->button() == Qt::LeftButton) {
        pressed_ = false;
        event->accept();
        // Qt sends the release to the widget that took the press, even with the pointer elsewhere,
        // so dragging off the card before letting go cancels the click.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

Divider::Divider(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("divider"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace quorvel
