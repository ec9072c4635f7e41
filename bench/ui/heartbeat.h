#pragma once

// How long the GUI thread stops answering while an action runs: a 2 ms timer beats on the GUI
// thread, and the longest gap between two beats is the stall a member would feel (no repaint,
// no input). An action counts as settled once what it waits for holds and the thread has then
// stayed free for a quarter of a second, so work it left for later turns of the loop (queued
// rebuilds, layouts, deferred deletes, a reply's handling) is measured with it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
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
    void start()
    {
        maxGap_ = 0;
        last_ = lastBusyEnd_ = now();
        timer_.start();
    }
    void stop()
    {
        beat(); // the gap up to now counts too
        timer_.stop();
    }
    double stallMs() const { return double(maxGap_) / 1e6; }
    qint64 lastBusyEnd() const { return lastBusyEnd_; }

private:
    void beat()
    {
        const qint64 t = now();
        const qint64 gap = t - last_;
        maxGap_ = std::max(maxGap_, gap);
        if (gap > kBusyNs)
            lastBusyEnd_ = t;
        last_ = t;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastBusyEnd_ = 0;
    qint64 maxGap_ = 0;
};

struct Measured {
    double stallMs = 0;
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
