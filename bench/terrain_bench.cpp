// Terrain and lighting on the demo's landscape, each against a plain baseline in the same run:
// the build against the random source alone making the same number of draws, the passes against
// memcpy of the surface's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "compare.h"
#include "terrain/terrain.h"

namespace {

// The demo's landscape parameters.
constexpr float kBase = 60.0f, kAmplitude = 220.0f, kRoughness = 0.42f;
constexpr int kTile = 64;
constexpr float kBalance = 0.5f;

struct Landscape {
    RenderContext *context = context_create();
    Surface *surface;
    std::vector<Pixel> pristine;  // the landscape as built, unlit

    Landscape(int w, int h) : surface(surface_create(context, w, h)) {
        build();
        pristine.assign(surface->pixels, surface->pixels + static_cast<size_t>(w) * h);
    }
    ~Landscape() {
        surface_release(surface);
        context_release(context);
    }
    void build() {
        context_reseed(context, kBalance);
        terrain_build(surface, kBase, kAmplitude, kRoughness, kTile);
    }
    double pixels() const { return static_cast<double>(surface->w) * surface->h; }
    // The baseline of the passes, which also gives the next pass a freshly built surface, as
    // the demo's relighting does.
    void restore() {
        std::memcpy(surface->pixels, pristine.data(), pristine.size() * sizeof(Pixel));
        benchmark::ClobberMemory();
    }
    // Draws one build makes: the steps the random source stands on after it.
    long draws_per_build() {
        build();
        RenderContext *counter = context_create();
        context_reseed(counter, kBalance);
        long draws = 0;
        while (counter->lcg_state != context->lcg_state) {
            lcg_next(counter);
            ++draws;
        }
        context_release(counter);
        return draws;
    }
};

// Target: within 3x of the random source alone; per pixel the same at both sizes.
void BM_TerrainBuild(benchmark::State &state) {
    Landscape land(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const long draws = land.draws_per_build();
    RenderContext *source = context_create();
    volatile uint32_t runtime_n = 2 * 56320;  // the seed range; hidden from the optimiser
    uint32_t sum = 0;
    compare_with_baseline(
        state, land.pixels(),
        [&] {
            land.build();
            benchmark::ClobberMemory();
        },
        [&] {
            context_reseed(source, kBalance);
            const uint32_t n = runtime_n;
            for (long i = 0; i < draws; ++i) sum += random_below(source, n);
        });
    benchmark::DoNotOptimize(sum);
    state.counters["draws_per_pixel"] = static_cast<double>(draws) / land.pixels();
    context_release(source);
}
BENCHMARK(BM_TerrainBuild)->Args({321, 241})->Args({1921, 1081});

// A lighting or atmosphere pass on the demo's landscape against memcpy of its bytes.
template <typename Pass>
void compare_with_memcpy(benchmark::State &state, Pass pass) {
    Landscape land(321, 241);
    compare_with_baseline(
        state, land.pixels(),
        [&] {
            pass(land.surface);
            benchmark::ClobberMemory();
        },
        [&] { land.restore(); });
}

// Target: within 6x of memcpy.
void BM_ShadeSlopes(benchmark::State &state) {
    compare_with_memcpy(state, [](Surface *s) { shade_slopes(s, 45.0f, 0.3f); });
}
BENCHMARK(BM_ShadeSlopes);

// Target: within 8x of memcpy.
void BM_CastShadows(benchmark::State &state) {
    compare_with_memcpy(state, [](Surface *s) { cast_shadows(s, 45.0f); });
}
BENCHMARK(BM_CastShadows);

// Target: within 4x of memcpy.
void BM_ApplyHaze(benchmark::State &state) {
    compare_with_memcpy(state, [](Surface *s) { apply_haze(s, 45.0f, 140.0f); });
}
BENCHMARK(BM_ApplyHaze);

// Target: within 4x of memcpy.
void BM_TintWater(benchmark::State &state) {
    compare_with_memcpy(state, [](Surface *s) { tint_water(s, 45.0f, 80); });
}
BENCHMARK(BM_TintWater);

}  // namespace
