#pragma once

#include "base/date_time.h"

#include <QList>

#include <deque>

namespace quorvel {

// One frame as the timing source reports it, in microseconds of a monotonic clock.
struct FrameTiming {
    qint64 buildStartUs = 0;
    qint64 buildFinishUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterFinishUs = 0;
};

// A frame that took longer than the budget.
struct LagSpike {
    DateTime time;
    double buildMs = 0;
    double rasterMs = 0;
    double totalMs() const { return buildMs + rasterMs; }
};

// The performance monitor's figures: a rolling window of frame totals, the slowest frame, the
// frame and jank counts and the most recent lag spikes. Bounded: 120 totals, 100 spikes.
class FrameStats {
public:
    static constexpr double budgetMs = 16.667; // one frame at 60 fps; also the jank threshold
    static constexpr int windowSize = 120;
    static constexpr int spikeCap = 100;
    static constexpr double fpsCap = 120.0;

    // Takes one batch; `now` stamps its lag spikes. True when listeners should hear of it: the
    // batch held frames and the window is not empty.
    bool add(const QList<FrameTiming> &batch, const DateTime &now);
    void reset();

    QList<double> recentFrameMs() const; // oldest first
    QList<LagSpike> lagSpikes() const;   // newest first
    double fps() const { return fps_; }
    double worstFrameMs() const { return worstFrameMs_; }
    qint64 totalFrames() const { return totalFrames_; }
    qint64 jankFrames() const { return jankFrames_; }

private:
    std::deque<double> window_;
    std::deque<LagSpike> spikes_;
    double fps_ = 0;
    double worstFrameMs_ = 0;
    qint64 totalFrames_ = 0;
    qint64 jankFrames_ = 0;
};

} // namespace quorvel
