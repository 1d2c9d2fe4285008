// The demo's own frame, pass by pass through its table app_frame_passes, against the memory
// traffic every frame must do at least once: fill the terrain surface, copy it to the lit surface,
// write every display byte. Each pass is reported in nanoseconds per surface pixel; the frame as a
// ratio to that floor, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compare.h"
#include "demo.h"

namespace {

// app_start, with the echoes of the options sent to /dev/null: they would land in the middle of
// the benchmark's own output.
int start_quietly(AppRun *run, std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    const int status =
        app_start(run, app_platform_host(), static_cast<int>(args.size()), argv.data());
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return status;
}

// The demo on a w x h display, the camera held at the given tilt and sun elevation and the frame
// clock standing still (--dt=0). The haze then keeps its start value, and as its fade marks the
// terrain for regeneration even at a dt of 0, every frame regenerates, relights and draws the
// landscape, as in the demo's first seconds. The host the demo was built with runs on SDL's dummy
// display, which makes the flip free wherever the benchmark runs, so the figures are the demo's
// own work.
struct Demo {
    AppRun run;
    bool started;

    Demo(int w, int h, float tilt, float sun) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        started = start_quietly(&run, {"kelvaron", "-w" + std::to_string(w),
                                       "-h" + std::to_string(h), "--dt=0"}) == APP_STARTED;
        if (!started) return;
        app_end_intro(&run.state);
        run.state.tilt = tilt;
        run.state.sun_elevation = sun;
    }
    ~Demo() {
        if (started) app_release(&run);
    }
    Demo(const Demo &) = delete;
    Demo &operator=(const Demo &) = delete;

    double surface_pixels() const { return double(run.state.lit->w) * run.state.lit->h; }
    size_t surface_bytes() const { return sizeof(Pixel) * size_t(surface_pixels()); }
    size_t display_bytes() const {
        return size_t(run.state.screen.pitch) * size_t(run.state.screen.h);
    }
};

// One frame as app_frame runs it; each pass adds its processor time to its slot.
void run_frame(Demo &demo, std::vector<double> &ns) {
    double t = thread_ns();
    for (int k = 0; k < app_frame_pass_count; ++k) {
        app_frame_passes[k].run(&demo.run);
        const double now = thread_ns();
        ns[k] += now - t;
        t = now;
    }
}

// The traffic no frame can avoid, in the same sizes.
void run_floor(Demo &demo, std::vector<char> &terrain, std::vector<char> &lit) {
    std::memset(terrain.data(), 1, demo.surface_bytes());
    std::memcpy(lit.data(), terrain.data(), demo.surface_bytes());
    std::memset(demo.run.state.screen.pixels, 2, demo.display_bytes());
    benchmark::ClobberMemory();
}

void BM_Frame(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const float tilt = static_cast<float>(state.range(2)), sun = static_cast<float>(state.range(3));
    Demo demo(w, h, tilt, sun);
    if (!demo.started) {
        state.SkipWithError("the demo did not start");
        return;
    }
    std::vector<char> floor_terrain(demo.surface_bytes()), floor_lit(demo.surface_bytes());
    std::vector<double> ns(app_frame_pass_count);
    double floor_ns = 0;
    run_frame(demo, ns);  // first touch of every page, untimed
    run_floor(demo, floor_terrain, floor_lit);
    ns.assign(ns.size(), 0.0);
    for (auto _ : state) {
        run_frame(demo, ns);
        const double t0 = thread_ns();
        run_floor(demo, floor_terrain, floor_lit);
        floor_ns += thread_ns() - t0;
    }
    const double pixels = static_cast<double>(state.iterations()) * demo.surface_pixels();
    double frame_ns = 0;
    for (int k = 0; k < app_frame_pass_count; ++k) {
        state.counters[app_frame_passes[k].name] = ns[k] / pixels;
        frame_ns += ns[k];
    }
    state.counters["frame_ns_per_px"] = frame_ns / pixels;
    state.counters["floor_ns_per_px"] = floor_ns / pixels;
    state.counters["ratio"] = frame_ns / floor_ns;
    state.counters["fps"] = static_cast<double>(state.iterations()) * 1e9 / frame_ns;
}
BENCHMARK(BM_Frame)
    ->ArgNames({"w", "h", "tilt", "sun"})
    ->ArgsProduct({{320}, {240}, {15, 45}, {30, 45}})
    ->Args({1920, 1080, 15, 30})
    ->Args({1920, 1080, 15, 45})
    ->Args({1920, 1080, 45, 30})
    ->Args({1920, 1080, 45, 45})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
