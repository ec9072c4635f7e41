#pragma once

#include "logic/frame_stats.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

namespace quorvel {

// Measures each frame a window draws. A frame begins when the window takes its update request;
// its build phase runs until the first paint event inside it (layout, polish, preparing the
// backing store), its raster phase from there until the request has been handled (painting and
// flushing). Watches the whole application through one event filter that only looks at the event
// type outside a frame.
class FrameTimingSource : public QObject {
    Q_OBJECT
public:
    explicit FrameTimingSource(QObject *parent = nullptr);
    ~FrameTimingSource() override;

Q_SIGNALS:
    // One frame per batch, as soon as it has been drawn.
    void frames(const QList<quorvel::FrameTiming> &batch);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QElapsedTimer clock_;
    bool inFrame_ = false;
    qint64 firstPaintUs_ = -1;
};

} // namespace quorvel
