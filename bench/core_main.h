#pragma once

// The main of a benchmark without widgets: a core application, then every registered benchmark.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace quorvel::bench {

inline int runCoreBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quorvel::bench
