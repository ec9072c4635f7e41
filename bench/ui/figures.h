#pragma once

// What a stall benchmark reports of its runs: the longest stall and the GUI thread's CPU time in
// it, the mean wall time, and how many runs did not settle.

#include "heartbeat.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace quorvel::bench {

// The per-action figures over the runs of one benchmark.
class Figures {
public:
    explicit Figures(benchmark::State &state)
        : state_(state)
    {}
    void add(const Measured &m)
    {
        stall_ = std::max(stall_, m.stallMs);
        stallCpu_ = std::max(stallCpu_, m.stallCpuMs);
        wall_ += m.wallMs;
        ++runs_;
        unsettled_ += m.settled ? 0 : 1;
        state_.SetIterationTime(m.wallMs / 1e3);
    }
    ~Figures()
    {
        state_.counters["stall_ms"] = stall_;
        state_.counters["stall_cpu_ms"] = stallCpu_;
        state_.counters["wall_ms"] = runs_ ? wall_ / runs_ : 0;
        if (unsettled_)
            state_.counters["unsettled"] = unsettled_;
    }

private:
    benchmark::State &state_;
    double stall_ = 0;
    double stallCpu_ = 0;
    double wall_ = 0;
    int runs_ = 0;
    int unsettled_ = 0;
};

} // namespace quorvel::bench
