/*
 * Sizes a scroll area to its content up to a share of a window's height, and has the layout ask
 * again whenever that window resizes.
 */
#include "widgets/kit/capped_scroll_area.h"

#include <QEvent>

#include <algorithm>

namespace quorvel {

CappedScrollArea::CappedScrollArea(QWidget *window, double heightShare, QWidget *parent)
    : QScrollArea(parent)
    , window_(window)
    , heightShare_(heightShare)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (window_)
        window_->installEventFilter(this);
}

QSize CappedScrollArea::sizeHint() const
{
    const int rows = widget() ? widget()->sizeHint().height() : 0;
    // With a share of 0.5, an 800 px window cuts 600 px of rows to 400; once the window is gone,
    // the rows' height stands.
    const int cap = window_ ? int(window_->height() * heightShare_) : rows;
    return {QScrollArea::sizeHint().width(), std::max(0, std::min(rows, cap))};
}

bool CappedScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Resize)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace quorvel
