/*
 * Keeps the latest step lines in a fixed in-memory ring and writes them to stderr when the process
 * dies. Noting a step fills the next slot; a fatal signal or a sanitizer death prints the header
 * and the ring, oldest first. A separate thread compares the time of the last sign of life with a
 * limit and aborts when it is exceeded, so with the signal handlers installed a hang ends in the
 * same printout.
 */
#include "crash_trail.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace quorvel::test::trail {

namespace {

constexpr std::size_t lineBytes = 200;
constexpr std::size_t kept = 80;

std::array<std::array<char, lineBytes>, kept> lines{};
// Never wraps back: it numbers the lines, and modulo the ring size it picks the slot.
std::size_t written = 0; // lines noted in all
char header[96] = {};
bool echo = false;

void put(const char *text) { [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text)); }

void onFatalSignal(int signal)
{
    put("\nkeyboard exerciser: fatal signal ");
    char number[16];
    std::snprintf(number, sizeof number, "%d\n", signal);
    put(number);
    dump();
    // The handler was installed once: the default action ends the process as the signal would.
    std::raise(signal);
}

using WatchClock = std::chrono::steady_clock;
std::atomic<WatchClock::rep> lastAlive{0};
std::mutex watchMutex;
std::condition_variable watchWake;
bool watchStop = false;
std::thread watcher;

} // namespace

void install(quint64 seed)
{
    std::snprintf(header, sizeof header, "keyboard exerciser: seed %llu; the last steps, oldest first:\n",
                  static_cast<unsigned long long>(seed));
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(signal, &action, nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(dump);
#endif
}

void note(const QString &line)
{
    const QByteArray bytes = QStringLiteral("#%1 %2\n").arg(written + 1).arg(line).toUtf8();
    auto &slot = lines[written % kept];
    // Leaves room for the terminator. A 300-byte line is cut to 198 bytes, with the last of them,
    // index 197, replaced by the newline and index 198 holding the zero.
    const std::size_t n = std::min<std::size_t>(std::size_t(bytes.size()), lineBytes - 2);
    std::memcpy(slot.data(), bytes.constData(), n);
    if (n < std::size_t(bytes.size()))
        slot[n - 1] = '\n';
    slot[n] = '\0';
    ++written;
    if (echo)
        put(slot.data());
}

void setEcho(bool on) { echo = on; }

void dump()
{
    put(header);
    // With 85 lines noted this starts at 5, so slots 5 to 79 come first, then 0 to 4.
    const std::size_t first = written > kept ? written - kept : 0;
    for (std::size_t i = first; i < written; ++i)
        put(lines[i % kept].data());
}

} // namespace quorvel::test::trail

namespace quorvel::test::trail {

void alive() { lastAlive.store(WatchClock::now().time_since_epoch().count(), std::memory_order_relaxed); }

void watch(int limitSeconds)
{
    // Must precede the thread: the initial zero would read as a very old sign of life.
    alive();
    watcher = std::thread([limitSeconds] {
        std::unique_lock lock(watchMutex);
        // A timeout returns false and runs the check, about once a second; the stop flag ends the
        // loop.
        while (!watchWake.wait_for(lock, std::chrono::seconds(1), [] { return watchStop; })) {
            const auto since = WatchClock::now() - WatchClock::time_point(WatchClock::duration(lastAlive.load()));
            if (since > std::chrono::seconds(limitSeconds)) {
                char line[96];
                std::snprintf(line, sizeof line, "\nkeyboard exerciser: no step for %d s: the window's thread hangs\n",
                              limitSeconds);
                put(line);
                std::abort();
            }
        }
    });
}

void stopWatching()
{
    {
        // Setting the flag under the mutex keeps the watcher from missing the wake-up between its
        // check and its sleep.
        const std::lock_guard lock(watchMutex);
        watchStop = true;
    }
    watchWake.notify_all();
    // Not joinable if no watch was started.
    if (watcher.joinable())
        watcher.join();
}

} // namespace quorvel::test::trail
