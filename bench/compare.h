// Times an engine operation against a baseline inside one benchmark, alternating the two in
// every iteration so that both see the same machine load, and reports each one's nanoseconds
// per item and their ratio (engine time / baseline time).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

template <typename Engine, typename Baseline>
void compare_with_baseline(benchmark::State &state, double items, Engine engine,
                           Baseline baseline) {
    using clock = std::chrono::steady_clock;
    double engine_ns = 0, baseline_ns = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        engine();
        const auto t1 = clock::now();
        baseline();
        const auto t2 = clock::now();
        engine_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        baseline_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations()) * items;
    state.counters["ns_per_item"] = engine_ns / n;
    state.counters["baseline_ns_per_item"] = baseline_ns / n;
    state.counters["ratio"] = engine_ns / baseline_ns;
}
