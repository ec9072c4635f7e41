/*
 * Feeds hand-made frame timings to FrameStats and checks what it derives from them: frame times,
 * frame rate, jank count and lag spikes. The cases call add() directly with a batch and a time,
 * except the last, which goes through PerformanceMonitor to see when its changed signal fires.
 * Each case builds its own object, so no counts carry over between them.
 */
#include "logic/frame_stats.h"
#include "services/performance_monitor.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

namespace {
// A frame of the given build and raster times in milliseconds.
FrameTiming frame(double buildMs, double rasterMs)
{
    // Timings are whole microseconds, so 10 ms becomes 10000. The two spans start at fixed points
    // and may overlap: frame(10, 8) builds from 1000 to 11000 and rasters from 5000 to 13000. Its
    // time is the sum of both spans, 18 ms, not the 12 ms from first start to last finish.
    const auto b = qint64(buildMs * 1000);
    const auto r = qint64(rasterMs * 1000);
    return FrameTiming{1000, 1000 + b, 5000, 5000 + r};
}
} // namespace

class TestFrameStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneSlowFrame()
    {
        FrameStats s;
        QVERIFY(s.add({frame(10, 8)}, DateTime::fromMicros(42)));
        QCOMPARE(s.totalFrames(), 1);
        QCOMPARE(s.recentFrameMs(), QList<double>{18.0});
        QCOMPARE(s.worstFrameMs(), 18.0);
        QCOMPARE(s.jankFrames(), 1);
        QCOMPARE(s.lagSpikes().size(), 1);
        QCOMPARE(s.lagSpikes().first().buildMs, 10.0);
        QCOMPARE(s.lagSpikes().first().rasterMs, 8.0);
        QCOMPARE(s.lagSpikes().first().time, DateTime::fromMicros(42));
        QVERIFY(qAbs(s.fps() - 1000.0 / 18.0) < 1e-9);
    }

    // fps comes from build plus raster, capped at 120; a window of zeros reads 0.
    void fpsFromTheWindow_data()
    {
        QTest::addColumn<QList<FrameTiming>>("frames");
        QTest::addColumn<double>("fps");
        QTest::newRow("8 ms: 125 capped") << QList<FrameTiming>{frame(4, 4)} << 120.0;
        // The frame times are averaged, not the rates: (10 + 30) / 2 = 20 ms gives 50, while the
        // mean of 100 and 33.3 fps would be 66.7.
        QTest::newRow("mean of 10 and 30 ms") << QList<FrameTiming>{frame(5, 5), frame(20, 10)} << 50.0;
        QTest::newRow("frames without measurable work") << QList<FrameTiming>{frame(0, 0), frame(0, 0)} << 0.0;
    }
    void fpsFromTheWindow()
    {
        QFETCH(QList<FrameTiming>, frames);
        QFETCH(double, fps);
        FrameStats s;
        s.add(frames, DateTime());
        QCOMPARE(s.fps(), fps);
    }

    // Exactly one 60 Hz frame is not jank; a hair more is.
    void jankThresholdIsStrict()
    {
        FrameStats s;
        // 16.667 ms lies just above 1000 / 60, so a limit computed as that quotient would already
        // count this frame as jank.
        s.add({FrameTiming{0, 16667, 0, 0}}, DateTime());
        QCOMPARE(s.jankFrames(), 0);
        QVERIFY(s.lagSpikes().isEmpty());
        s.add({FrameTiming{0, 16668, 0, 0}}, DateTime());
        QCOMPARE(s.jankFrames(), 1);
    }

    void capsKeepTheNewest()
    {
        FrameStats s;
        QList<FrameTiming> batch;
        for (int i = 0; i < 121; ++i)
            batch.append(frame(20 + i * 0.001, 0)); // all slow, each a little slower
        s.add(batch, DateTime());
        QCOMPARE(s.recentFrameMs().size(), 120);
        QCOMPARE(s.recentFrameMs().first(), 20.001); // the oldest was dropped
        QCOMPARE(s.lagSpikes().size(), 100);
        QCOMPARE(s.lagSpikes().first().buildMs, 20.12); // newest first
        // The counters run on past both caps: dropping old entries from the lists must not lower
        // them.
        QCOMPARE(s.jankFrames(), 121);
        QCOMPARE(s.totalFrames(), 121);
    }

    void emptyBatchAndResetThroughTheMonitor()
    {
        PerformanceMonitor m;
        QSignalSpy changed(&m, &PerformanceMonitor::changed);
        // An empty batch must not notify, since nothing changed.
        m.onFrameTimings({});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m.totalFrames(), 0);
        m.onFrameTimings({frame(30, 1), frame(2, 2)});
        QCOMPARE(changed.count(), 1); // once per batch
        m.reset();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m.fps(), 0.0);
        QCOMPARE(m.worstFrameMs(), 0.0);
        QCOMPARE(m.totalFrames(), 0);
        QCOMPARE(m.jankFrames(), 0);
        QVERIFY(m.recentFrameMs().isEmpty());
        QVERIFY(m.lagSpikes().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFrameStats)
#include "tst_frame_stats.moc"
