// Figures for the performance monitor (issue 27): 10,000 synthetic frames fed through it, one
// frame per batch as the timing source delivers them, and in batches of 100, beside a bare loop
// over the same frames. Its cost per frame must stay far below 1% of a 16.667 ms frame (167 us).
#include "core_main.h"
#include "services/performance_monitor.h"

#include <QCoreApplication>
#include <QList>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

constexpr int kFrames = 10000;

QList<FrameTiming> syntheticFrames()
{
    QList<FrameTiming> frames;
    frames.reserve(kFrames);
    qint64 t = 0;
    for (int i = 0; i < kFrames; ++i) {
        // Mostly light frames, every 37th one slow enough to be jank.
        const qint64 build = i % 37 == 0 ? 14000 : 3000 + (i % 7) * 250;
        const qint64 raster = i % 37 == 0 ? 9000 : 2000 + (i % 5) * 300;
        frames.append(FrameTiming{t, t + build, t + build, t + build + raster});
        t += 16667;
    }
    return frames;
}

void BM_MonitorOneFramePerBatch(benchmark::State &state)
{
    const QList<FrameTiming> frames = syntheticFrames();
    for (auto _ : state) {
        PerformanceMonitor monitor;
        for (const FrameTiming &frame : frames)
            monitor.onFrameTimings({frame});
        benchmark::DoNotOptimize(monitor.fps());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["time_per_frame"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MonitorOneFramePerBatch)->Unit(benchmark::kMillisecond);

void BM_MonitorBatchesOf100(benchmark::State &state)
{
    const QList<FrameTiming> frames = syntheticFrames();
    QList<QList<FrameTiming>> batches;
    for (int i = 0; i < kFrames; i += 100)
        batches.append(frames.mid(i, 100));
    for (auto _ : state) {
        PerformanceMonitor monitor;
        for (const auto &batch : batches)
            monitor.onFrameTimings(batch);
        benchmark::DoNotOptimize(monitor.fps());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MonitorBatchesOf100)->Unit(benchmark::kMillisecond);

// The floor: summing the frame totals, no window, no spikes.
void BM_BareLoop(benchmark::State &state)
{
    const QList<FrameTiming> frames = syntheticFrames();
    for (auto _ : state) {
        double sum = 0;
        for (const FrameTiming &f : frames)
            sum += double(f.buildFinishUs - f.buildStartUs + f.rasterFinishUs - f.rasterStartUs) / 1000.0;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
