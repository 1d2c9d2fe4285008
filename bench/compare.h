// Times an engine operation against a baseline inside one benchmark, alternating the two in
// every iteration so that both see the same machine load, and reports each one's nanoseconds
// per item and their ratio (engine time / baseline time). Time is the benchmark thread's own
// processor time, so other processes on a busy machine do not count against either side.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>

// Nanoseconds of processor time this thread has used.
inline double thread_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Runs op reps times and returns the thread time it took.
template <typename Op>
double time_reps(Op &op, int reps) {
    const double t0 = thread_ns();
    for (int r = 0; r < reps; ++r) op();
    return thread_ns() - t0;
}

template <typename Engine, typename Baseline>
void compare_with_baseline(benchmark::State &state, double items, Engine engine,
                           Baseline baseline) {
    // Reading the thread clock costs about a microsecond: short operations are timed in
    // batches of at least ~50 microseconds.
    const double once = time_reps(engine, 1);
    const int reps = std::clamp(static_cast<int>(50000.0 / std::max(once, 1.0)), 1, 100000);
    double engine_ns = 0, baseline_ns = 0;
    for (auto _ : state) {
        engine_ns += time_reps(engine, reps);
        baseline_ns += time_reps(baseline, reps);
    }
    const double n = static_cast<double>(state.iterations()) * reps * items;
    state.counters["ns_per_item"] = engine_ns / n;
    state.counters["baseline_ns_per_item"] = baseline_ns / n;
    state.counters["ratio"] = engine_ns / baseline_ns;
}
