#pragma once

#include "logic/frame_stats.h"

#include <QObject>

namespace quorvel {

class FrameTimingSource;

// How long the application takes to produce its frames. Created by the first call of instance()
// (the developer tools page, when first opened); from then on it measures the application's
// windows until the process ends. reset() is the only way to clear its figures.
class PerformanceMonitor : public QObject {
    Q_OBJECT
public:
    static PerformanceMonitor &instance();
    // Whether instance() has been called in this process.
    static bool exists();

    explicit PerformanceMonitor(QObject *parent = nullptr); // a free-standing monitor (tests, bench)

    // One batch of frame timings; an empty batch changes nothing and tells nobody.
    void onFrameTimings(const QList<FrameTiming> &batch);
    void reset();

    QList<double> recentFrameMs() const { return stats_.recentFrameMs(); }
    QList<LagSpike> lagSpikes() const { return stats_.lagSpikes(); }
    double fps() const { return stats_.fps(); }
    double worstFrameMs() const { return stats_.worstFrameMs(); }
    qint64 totalFrames() const { return stats_.totalFrames(); }
    qint64 jankFrames() const { return stats_.jankFrames(); }

Q_SIGNALS:
    void changed();

private:
    FrameStats stats_;
};

} // namespace quorvel
