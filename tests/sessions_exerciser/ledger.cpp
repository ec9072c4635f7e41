/*
 * Stamps step lines into a bounded queue and prints only the first failure to stderr.
 */
#include "ledger.h"

#include <cstdio>

namespace quorvel::test {

namespace {
constexpr std::size_t kTrailLength = 160;
}

void Trail::note(const QString &line)
{
    const QString stamped = QStringLiteral("%1 ms  %2").arg(clock_.elapsed(), 7).arg(line);
    lines_.push_back(stamped);
    // The 161st line pushes out the oldest, leaving 160.
    if (lines_.size() > kTrailLength)
        lines_.pop_front();
    if (echo_) {
        std::printf("%s\n", qPrintable(stamped));
        // Flushed per line, so a crash just afterwards cannot lose it in stdout's buffer.
        std::fflush(stdout);
    }
}

void Verdict::fail(const QString &what)
{
    ++count_;
    if (first_)
        return;
    first_ = what;
    std::fprintf(stderr, "BROKEN: %s\n", qPrintable(what));
    std::fflush(stderr);
}

} // namespace quorvel::test
