/*
 * Keeps one process-wide Timings object, built on first use, which is read, replaced whole or
 * reset to the defaults.
 */
#include "platform/timings.h"

namespace quorvel {

namespace {
Timings &storage()
{
    static Timings timings;
    return timings;
}
} // namespace

const Timings &Timings::current() { return storage(); }
void Timings::set(const Timings &timings) { storage() = timings; }
void Timings::reset() { storage() = Timings{}; }

} // namespace quorvel
