// Times an engine operation against a baseline inside one benchmark, alternating the two in
// every iteration so that both see the same machine load, and reports each one's nanoseconds
// per item and their ratio (engine time / baseline time). Time is the benchmark thread's own
// processor time, so other processes on a busy machine do not count against either side.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

// Nanoseconds of processor time this thread has used.
inline double thread_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

template <typename Engine, typename Baseline>
void compare_with_baseline(benchmark::State &state, double items, Engine engine,
                           Baseline baseline) {
    double engine_ns = 0, baseline_ns = 0;
    for (auto _ : state) {
        const double t0 = thread_ns();
        engine();
        const double t1 = thread_ns();
        baseline();
        const double t2 = thread_ns();
        engine_ns += t1 - t0;
        baseline_ns += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations()) * items;
    state.counters["ns_per_item"] = engine_ns / n;
    state.counters["baseline_ns_per_item"] = baseline_ns / n;
    state.counters["ratio"] = engine_ns / baseline_ns;
}
