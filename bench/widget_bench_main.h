#pragma once
// The entry point of a benchmark that needs widgets: an offscreen application unless the
// caller chose a platform, then Google Benchmark as usual.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace vf::bench {

inline int run_with_application(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vf::bench
