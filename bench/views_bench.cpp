// Display views, in ns per display pixel, each against a baseline measured in the same run: the
// four flat views against memcpy of the source bytes they read (8 per display pixel), the
// perspective view against view_flat at the same size. The source is the demo's landscape, one
// column and one row larger than the display, built by terrain_build with the demo's parameters
// and lit by slope shading, shadows and haze with the sun at 45 degrees; the display is 3 bytes a
// pixel like the demo's (4 where said), rows padded to 4 bytes as window libraries lay them out.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/support/display.h"
#include "compare.h"
#include "pixels/surface.h"
#include "terrain/terrain.h"
#include "views/views.h"

namespace {

// A lit landscape, a display of w x h, and room for a plain copy of the source bytes a flat
// view reads.
class Scene {
   public:
    Scene(int w, int h, int depth = 24)
        : context_(context_create()),
          source_(surface_create(context_, w + 1, h + 1)),
          display_(w, h, depth / 8, 16, 8, 0),
          copy_(std::size_t(w) * h) {
        context_reseed(context_, 0.5f);
        terrain_build(source_, 60.0f, 220.0f, 0.42f, 64);
        shade_slopes(source_, 45.0f, 0.3f);
        cast_shadows(source_, 45.0f);
        apply_haze(source_, 45.0f, 140.0f);
    }
    ~Scene() {
        surface_release(source_);
        context_release(context_);
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    Surface *source() const { return source_; }
    const DisplayBuffer *display() const { return display_.get(); }
    double pixels() const { return double(display()->w) * display()->h; }

    // Copies the display-sized top-left part of the source, row by row.
    void copy_source() {
        const int w = display()->w;
        const std::size_t row_bytes = sizeof(Pixel) * w;
        for (int y = 0; y < display()->h; ++y) {
            std::memcpy(&copy_[std::size_t(y) * w], surface_pixel(source_, 0, y), row_bytes);
        }
        benchmark::DoNotOptimize(copy_.data());
        benchmark::ClobberMemory();
    }

   private:
    RenderContext *context_;
    Surface *source_;
    TestDisplay display_;
    std::vector<Pixel> copy_;
};

// A flat view at 320 x 240 against memcpy of its source bytes.
template <class View>
void flat_view_bench(benchmark::State &state, View view, int depth = 24) {
    Scene scene(320, 240, depth);
    compare_with_baseline(
        state, scene.pixels(), [&] { view(scene.source(), scene.display()); },
        [&] { scene.copy_source(); });
}

void BM_ViewFlat(benchmark::State &state) {
    flat_view_bench(state, view_flat);
}
// On a 32-bit display the flat view goes pixel by pixel, as it does on machines without AVX2.
void BM_ViewFlat32(benchmark::State &state) {
    flat_view_bench(state, view_flat, 32);
}
void BM_ViewProfiles(benchmark::State &state) {
    flat_view_bench(state,
                    [](const Surface *s, const DisplayBuffer *d) { view_profiles(s, d, 32); });
}
void BM_ViewHeightColours(benchmark::State &state) {
    flat_view_bench(
        state, [](const Surface *s, const DisplayBuffer *d) { view_height_colours(s, d, 32); });
}
void BM_ViewIntensityColours(benchmark::State &state) {
    flat_view_bench(state, view_intensity_colours);
}

// The perspective view at the given size, tilt and display depth against view_flat of the same
// scene on the same display (on 32 bits that flat view goes pixel by pixel).
void BM_ViewPerspective(benchmark::State &state) {
    Scene scene(int(state.range(0)), int(state.range(1)), int(state.range(3)));
    const float tilt = float(state.range(2));
    compare_with_baseline(
        state, scene.pixels(), [&] { view_perspective(scene.source(), scene.display(), tilt); },
        [&] { view_flat(scene.source(), scene.display()); });
}

// view_flat at full HD against memcpy, for comparison with the perspective view at that size.
void BM_ViewFlatFullHd(benchmark::State &state) {
    Scene scene(1920, 1080);
    compare_with_baseline(
        state, scene.pixels(), [&] { view_flat(scene.source(), scene.display()); },
        [&] { scene.copy_source(); });
}

BENCHMARK(BM_ViewFlat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewFlat32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewProfiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewHeightColours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewIntensityColours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewPerspective)
    ->ArgNames({"w", "h", "tilt", "bits"})
    ->ArgsProduct({{320}, {240}, {15, 45, 89}, {24}})
    ->ArgsProduct({{1920}, {1080}, {15, 45, 89}, {24}})
    ->ArgsProduct({{320}, {240}, {45}, {32}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewFlatFullHd)->Unit(benchmark::kMicrosecond);

}  // namespace
