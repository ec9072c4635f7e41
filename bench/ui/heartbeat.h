#pragma once

// How long the GUI thread stops answering while an action runs: a 2 ms timer beats on the GUI
// thread, and the longest gap between two beats is the stall a member would feel (no repaint,
// no input). The GUI thread's own CPU time in each gap is taken too: on a loaded machine the wall
// time of a gap also holds the time the thread waited for a core, the CPU time only its work.
// An action counts as settled once what it waits for holds and the thread has then stayed free
// for a quarter of a second, so work it left for later turns of the loop (queued rebuilds,
// layouts, deferred deletes, a reply's handling) is measured with it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <functional>

namespace quorvel::bench {

class Heartbeat {
public:
    static constexpr qint64 kIntervalMs = 2;
    static constexpr qint64 kBusyNs = 6'000'000;    // a gap longer than this was work, not the timer
    static constexpr qint64 kQuietNs = 250'000'000; // free this long after the last work: settled

    Heartbeat()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(int(kIntervalMs));
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        clock_.start();
    }

    qint64 now() const { return clock_.nsecsElapsed(); }
    // The CPU time this thread has used, in nanoseconds.
    static qint64 threadCpu()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    void start()
    {
        maxGap_ = maxGapCpu_ = 0;
        last_ = lastBusyEnd_ = now();
        lastCpu_ = threadCpu();
        timer_.start();
    }
    void stop()
    {
        beat(); // the gap up to now counts too
        timer_.stop();
    }
    double stallMs() const { return double(maxGap_) / 1e6; }
    double stallCpuMs() const { return double(maxGapCpu_) / 1e6; }
    qint64 lastBusyEnd() const { return lastBusyEnd_; }

private:
    void beat()
    {
        const qint64 t = now();
        const qint64 cpu = threadCpu();
        const qint64 gap = t - last_;
        maxGap_ = std::max(maxGap_, gap);
        maxGapCpu_ = std::max(maxGapCpu_, cpu - lastCpu_);
        if (gap > kBusyNs)
            lastBusyEnd_ = t;
        last_ = t;
        lastCpu_ = cpu;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastBusyEnd_ = 0;
    qint64 maxGap_ = 0;
    qint64 lastCpu_ = 0;
    qint64 maxGapCpu_ = 0;
};

struct Measured {
    double stallMs = 0;
    double stallCpuMs = 0; // the most CPU time the GUI thread used within one gap
    double wallMs = 0; // from the start until the condition held and the last work had ended
    bool settled = true;
};

// Runs the event loop until `done` holds and the thread has been free for kQuietNs since, or
// until the time-out. Returns when `done` first held (the time-out's end when it never did).
inline qint64 settle(Heartbeat &heartbeat, const std::function<bool()> &done, bool *settled = nullptr,
                     int timeoutMs = 120000)
{
    const qint64 begin = heartbeat.now();
    qint64 metAt = -1;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const qint64 t = heartbeat.now();
        if (metAt < 0 && done())
            metAt = t;
        if (metAt >= 0 && t - std::max(metAt, heartbeat.lastBusyEnd()) >= Heartbeat::kQuietNs)
            loop.quit();
        else if (t - begin > qint64(timeoutMs) * 1'000'000)
            loop.quit();
    });
    poll.start();
    loop.exec();
    if (settled)
        *settled = metAt >= 0;
    return metAt >= 0 ? metAt : heartbeat.now();
}

// The stall and wall time of `action` (called directly, as a click's handler would run) and of
// the work it leaves behind.
inline Measured measure(Heartbeat &heartbeat, const std::function<void()> &action,
                        const std::function<bool()> &done = [] { return true; })
{
    Measured m;
    heartbeat.start();
    const qint64 begin = heartbeat.now();
    action();
    const qint64 metAt = settle(heartbeat, done, &m.settled);
    heartbeat.stop();
    m.stallMs = heartbeat.stallMs();
    m.stallCpuMs = heartbeat.stallCpuMs();
    m.wallMs = double(std::max(metAt, heartbeat.lastBusyEnd()) - begin) / 1e6;
    return m;
}

// Lets what is under way finish, untimed (between the measured actions).
inline void settleUntimed(const std::function<bool()> &done = [] { return true; })
{
    Heartbeat heartbeat;
    heartbeat.start();
    settle(heartbeat, done);
    heartbeat.stop();
}

} // namespace quorvel::bench
