/*
 * Passes batches of frame timings from a FrameTimingSource to the statistics and signals changed()
 * when they alter the figures, through one shared monitor created on demand.
 */
#include "services/performance_monitor.h"

#include "platform/clock.h"
#include "services/frame_timing_source.h"

#include <QCoreApplication>

namespace quorvel {

namespace {
PerformanceMonitor *g_monitor = nullptr;
}

PerformanceMonitor &PerformanceMonitor::instance()
{
    if (!g_monitor) {
        // Parented to the application so it lives as long as the event loop that feeds it.
        g_monitor = new PerformanceMonitor(QCoreApplication::instance());
        auto *source = new FrameTimingSource(g_monitor);
        QObject::connect(source, &FrameTimingSource::frames, g_monitor, &PerformanceMonitor::onFrameTimings);
        // Clears the pointer when the application deletes its child, so exists() turns false and
        // nobody is handed a deleted monitor.
        QObject::connect(g_monitor, &QObject::destroyed, [] { g_monitor = nullptr; });
    }
    return *g_monitor;
}

bool PerformanceMonitor::exists() { return g_monitor != nullptr; }

PerformanceMonitor::PerformanceMonitor(QObject *parent)
    : QObject(parent)
{}

void PerformanceMonitor::onFrameTimings(const QList<FrameTiming> &batch)
{
    // add() tells whether the batch counted; otherwise listeners are left alone.
    if (stats_.add(batch, Clock::instance().now().toLocal()))
        Q_EMIT changed();
}

void PerformanceMonitor::reset()
{
    stats_.reset();
    Q_EMIT changed();
}

} // namespace quorvel
