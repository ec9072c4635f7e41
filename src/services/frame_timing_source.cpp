#include "services/frame_timing_source.h"

#include <QCoreApplication>
#include <QEvent>

namespace quorvel {

FrameTimingSource::FrameTimingSource(QObject *parent)
    : QObject(parent)
{
    clock_.start();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

FrameTimingSource::~FrameTimingSource()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool FrameTimingSource::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (inFrame_) {
        if (type == QEvent::Paint && firstPaintUs_ < 0)
            firstPaintUs_ = clock_.nsecsElapsed() / 1000;
        return false;
    }
    // Only widgets' windows receive update requests that paint them.
    if (type != QEvent::UpdateRequest || !watched->isWidgetType())
        return false;

    // Deliver the request ourselves (through the other filters and the window) to see where it ends.
    const qint64 start = clock_.nsecsElapsed() / 1000;
    inFrame_ = true;
    firstPaintUs_ = -1;
    QPointer<QObject> guard(watched);
    if (guard)
        QCoreApplication::sendEvent(watched, event);
    const qint64 end = clock_.nsecsElapsed() / 1000;
    inFrame_ = false;
    // A request that painted nothing is not a frame.
    if (firstPaintUs_ >= 0)
        Q_EMIT frames({FrameTiming{start, firstPaintUs_, firstPaintUs_, end}});
    return true;
}

} // namespace quorvel
