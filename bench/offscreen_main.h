#pragma once

// The main of a widget benchmark: offscreen (unless a platform is named), the light theme, then
// every registered benchmark.

#include "theme/app_theme.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace quorvel::bench {

inline int runOffscreenBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app, AppTheme::buildLight(false, false, 0xFF0066B3));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quorvel::bench
