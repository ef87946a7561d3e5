/*
 * Runs the benchmarks registered in the program, or none and exits with 1 if an argument is
 * unknown.
 */
#include <benchmark/benchmark.h>

#include "support/sandbox.h"

ZEL_RUN_IN_SANDBOX;

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const bool understood = !benchmark::ReportUnrecognizedArguments(argc, argv);
    if (understood) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ZEL::Test::LeaveSandbox();
    return understood ? 0 : 1;
}
