// The demo's whole per-frame work, pass by pass, against the memory traffic every frame must do
// at least once: fill the terrain surface, copy it to the lit surface, write every display byte.
// Each pass is reported in nanoseconds per surface pixel; the frame as a ratio to that floor,
// measured in the same run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "compare.h"
#include "pipeline/pipeline.h"
#include "shapes/shapes.h"
#include "terrain/terrain.h"
#include "views/views.h"

namespace {

enum Pass { kBuild, kScene, kCopy, kSlopes, kShadows, kHaze, kView, kPasses };
constexpr const char *kPassNames[kPasses] = {"build",   "scene", "copy", "slopes",
                                             "shadows", "haze",  "view"};

struct Frame {
    int w, h;
    RenderContext *context = context_create();
    Surface *terrain, *lit;
    Pipeline *pipeline;
    SDL_Surface *display;

    Frame(int width, int height) : w(width), h(height) {
        terrain = surface_create(context, w + 1, h + 1);
        lit = surface_create(context, w + 1, h + 1);
        pipeline = pipeline_create(context);
        display = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xff0000, 0xff00, 0xff, 0);
    }
    ~Frame() {
        SDL_FreeSurface(display);
        surface_release(lit);
        surface_release(terrain);
        pipeline_release(pipeline);
        context_release(context);
    }
    size_t surface_bytes() const { return sizeof(Pixel) * size_t(w + 1) * size_t(h + 1); }
};

// One frame as the demo runs it in its first seconds: the haze is fading, so the terrain is
// regenerated and relit every frame. Each pass adds its processor time to its slot.
void run_frame(Frame &f, float tilt, float sun, float haze, std::array<double, kPasses> &ns) {
    double t = thread_ns();
    auto lap = [&](Pass pass) {
        const double now = thread_ns();
        ns[pass] += now - t;
        t = now;
    };
    context_reseed(f.context, static_cast<float>(std::sin(0.8) * 0.5 + 0.5));
    terrain_build(f.terrain, 60.0f, 220.0f, 0.42f, 64);
    lap(kBuild);
    draw_random_scene(f.pipeline, f.terrain, 30);
    lap(kScene);
    surface_copy(CHAN_ALL, f.terrain, nullptr, f.lit, 0, 0);
    lap(kCopy);
    shade_slopes(f.lit, sun, 0.3f);
    lap(kSlopes);
    cast_shadows(f.lit, sun);
    lap(kShadows);
    apply_haze(f.lit, sun, haze);
    lap(kHaze);
    view_perspective(f.lit, f.display, tilt);
    lap(kView);
}

// The traffic no frame can avoid, in the same sizes.
void run_floor(Frame &f, std::vector<char> &terrain, std::vector<char> &lit) {
    std::memset(terrain.data(), 1, f.surface_bytes());
    std::memcpy(lit.data(), terrain.data(), f.surface_bytes());
    std::memset(f.display->pixels, 2, size_t(f.display->pitch) * size_t(f.h));
    benchmark::ClobberMemory();
}

void BM_Frame(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const float tilt = static_cast<float>(state.range(2)), sun = static_cast<float>(state.range(3));
    Frame f(w, h);
    std::vector<char> floor_terrain(f.surface_bytes()), floor_lit(f.surface_bytes());
    std::array<double, kPasses> ns{};
    double floor_ns = 0;
    float haze = 140.0f;
    run_frame(f, tilt, sun, haze, ns);  // first touch of every page, untimed
    run_floor(f, floor_terrain, floor_lit);
    ns = {};
    for (auto _ : state) {
        run_frame(f, tilt, sun, haze, ns);
        const double t0 = thread_ns();
        run_floor(f, floor_terrain, floor_lit);
        floor_ns += thread_ns() - t0;
        haze = haze > 1.0f ? haze - 0.5f : 140.0f;  // fading, never 0
    }
    const double pixels = static_cast<double>(state.iterations()) * (w + 1) * (h + 1);
    double frame_ns = 0;
    for (int p = 0; p < kPasses; ++p) {
        state.counters[kPassNames[p]] = ns[p] / pixels;
        frame_ns += ns[p];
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
