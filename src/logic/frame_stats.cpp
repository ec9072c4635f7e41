/*
 * Turns batches of frame timings into running performance figures. Each frame handled by add()
 * feeds the rolling window, the counters and, when over budget, the spike list; the frame rate is
 * then derived from the window. Counts and the worst frame run until reset(), while the window
 * forgets older frames.
 */
#include "logic/frame_stats.h"

#include <algorithm>

namespace quorvel {

bool FrameStats::add(const QList<FrameTiming> &batch, const DateTime &now)
{
    for (const FrameTiming &frame : batch) {
        const double build = double(frame.buildFinishUs - frame.buildStartUs) / 1000.0;
        const double raster = double(frame.rasterFinishUs - frame.rasterStartUs) / 1000.0;
        // The gap between build and raster is left out: 8 ms of build plus 10 ms of raster is 18
        // ms, over budget.
        const double total = build + raster;
        ++totalFrames_;
        window_.push_back(total);
        while (window_.size() > std::size_t(windowSize))
            window_.pop_front();
        if (total > worstFrameMs_)
            worstFrameMs_ = total;
        if (total > budgetMs) {
            ++jankFrames_;
            spikes_.push_back(LagSpike{now, build, raster});
            while (spikes_.size() > std::size_t(spikeCap))
                spikes_.pop_front();
        }
    }
    if (batch.isEmpty() || window_.empty())
        return false;
    double sum = 0;
    for (double v : window_)
        sum += v;
    const double mean = sum / double(window_.size());
    // A mean of 20 ms gives 50 fps; 5 ms would give 200 and is capped at 120. A zero mean must not
    // reach the division.
    fps_ = mean > 0 ? std::clamp(1000.0 / mean, 0.0, fpsCap) : 0.0;
    return true;
}

void FrameStats::reset()
{
    window_.clear();
    spikes_.clear();
    fps_ = 0;
    worstFrameMs_ = 0;
    totalFrames_ = 0;
    jankFrames_ = 0;
}

QList<double> FrameStats::recentFrameMs() const
{
    return QList<double>(window_.begin(), window_.end());
}

QList<LagSpike> FrameStats::lagSpikes() const
{
    return QList<LagSpike>(spikes_.rbegin(), spikes_.rend());
}

} // namespace quorvel
