// The random scene and each shape alone, drawn through the default pipeline onto a 321 x 241
// landscape (the demo's surface at its default screen size). The scene is also compared with the
// default chain alone over as many pixels, in whole 320-pixel rows, measured in the same run, and
// each profiled shape with the disc of its size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "compare.h"
#include "shapes/shapes.h"
#include "terrain/terrain.h"

namespace {

constexpr int width = 321;
constexpr int height = 241;
constexpr int row_length = 320;

// A freshly built landscape and a target to draw on, restored from it on demand.
struct Landscape {
    Landscape() {
        context = context_create();
        ground = surface_create(context, width, height);
        target = surface_create(context, width, height);
        pipeline = pipeline_create(context);  // after the surfaces: the spans stay put
        context_reseed(context, 0.5f);
        terrain_build(ground, 60.0f, 220.0f, 0.42f, 64);  // the demo's landscape parameters
        restore();
    }
    ~Landscape() {
        pipeline_release(pipeline);
        surface_release(target);
        surface_release(ground);
        context_release(context);
    }
    void restore() { surface_copy(CHAN_ALL, ground, nullptr, target, 0, 0); }

    RenderContext *context;
    Surface *ground;
    Surface *target;
    Pipeline *pipeline;
};

// Pixels a drawing hands to the pipeline, and how many of them pass the default height test,
// tallied by a chain that tests and writes heights as the default one does but draws no colour.
struct Tally {
    int64_t handed = 0;
    int64_t passed = 0;
};
Tally tally;

void tally_handed(Pipeline *p, int k, const Pixel *source, Pixel *destination, int n) {
    tally.handed += n;
    run_stage(p, k + 1, source, destination, n);
}
void tally_passed(Pipeline *p, int k, const Pixel *source, Pixel *destination, int n) {
    tally.passed += n;
    run_stage(p, k + 1, source, destination, n);
}

template <typename Draw>
Tally tally_pixels(Landscape &land, Draw draw) {
    Pipeline counter{};
    counter.context = land.context;
    counter.cursor = land.context->span_b;
    const SpanStage stages[] = {tally_handed, stage_z_copy, stage_ztest_above, tally_passed,
                                stage_z_write};
    for (SpanStage stage : stages) counter.stages[counter.stage_count++] = stage;
    tally = Tally{};
    draw(&counter);
    land.restore();
    return tally;
}

void report_pixels(benchmark::State &state, const Tally &pixels, double seconds) {
    state.counters["pixels"] = static_cast<double>(pixels.handed);
    state.counters["passing"] = static_cast<double>(pixels.passed) / pixels.handed;
    state.counters["ns_per_pixel"] = seconds * 1e9 / (state.iterations() * pixels.handed);
}

void draw_scene(Landscape &land, Pipeline *pipeline) {
    context_reseed(land.context, 0.5f);
    draw_random_scene(pipeline, land.target, 30);
}

// The default chain alone: rows of row_length source pixels that pass the height test
// everywhere, so every stage runs on every pixel.
void run_chain_rows(Landscape &land, int rows) {
    Pixel *run = land.context->span_a;
    for (int j = 0; j < row_length; ++j) run[j] = Pixel{128, 128, 128, 0, 0, 65535};
    for (int row = 0; row < rows; ++row) {
        run_stage(land.pipeline, 0, run, surface_pixel(land.target, 0, row % height), row_length);
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RandomScene(benchmark::State &state) {
    Landscape land;
    const Tally pixels = tally_pixels(land, [&](Pipeline *p) { draw_scene(land, p); });
    const int rows = static_cast<int>((pixels.handed + row_length - 1) / row_length);
    double scene_seconds = 0.0;
    double chain_seconds = 0.0;
    for (auto _ : state) {
        land.restore();
        const auto scene_start = std::chrono::steady_clock::now();
        draw_scene(land, land.pipeline);
        const double scene = seconds_since(scene_start);
        land.restore();
        const auto chain_start = std::chrono::steady_clock::now();
        run_chain_rows(land, rows);
        chain_seconds += seconds_since(chain_start);
        scene_seconds += scene;
        state.SetIterationTime(scene);
    }
    report_pixels(state, pixels, scene_seconds);
    const double chain_pixels = static_cast<double>(rows) * row_length;
    state.counters["chain_ns_per_pixel"] =
        chain_seconds * 1e9 / (state.iterations() * chain_pixels);
    // Scene time over chain time for the same number of pixels; the target is at most 2.
    state.counters["ratio"] = (scene_seconds / pixels.handed) / (chain_seconds / chain_pixels);
}
BENCHMARK(BM_RandomScene)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One shape of radius 40 (a box of 80 x 80) in the middle of the landscape, drawn again and
// again: after the first call it passes the height test wherever it did the first time.
using ShapeDraw = void (*)(Pipeline *, Surface *);

Pixel shape_colour(int base) {
    Pixel colour = scene_colour(0);
    colour.z = static_cast<uint16_t>(base);
    return colour;
}

void box40(Pipeline *p, Surface *s) {
    const Pixel c = shape_colour(26000);
    draw_box(p, s, 120.0f, 80.0f, 80.0f, 80.0f, &c);
}
void disc40(Pipeline *p, Surface *s) {
    const Pixel c = shape_colour(26000);
    draw_disc(p, s, 160.0f, 120.0f, 40.0f, &c);
}
void cone40(Pipeline *p, Surface *s) {
    const Pixel c = shape_colour(18000);
    draw_cone(p, s, 160.0f, 120.0f, 40.0f, 20000.0f, &c);
}
void paraboloid40(Pipeline *p, Surface *s) {
    const Pixel c = shape_colour(18000);
    draw_paraboloid(p, s, 160.0f, 120.0f, 40.0f, 60.0f, &c);
}
void dome40(Pipeline *p, Surface *s) {
    const Pixel c = shape_colour(18000);
    draw_dome(p, s, 160.0f, 120.0f, 40.0f, 40.0f, &c);
}

void BM_Shape(benchmark::State &state, ShapeDraw draw) {
    Landscape land;
    const Tally pixels = tally_pixels(land, [&](Pipeline *p) { draw(p, land.target); });
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        draw(land.pipeline, land.target);
        const double elapsed = seconds_since(start);
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    report_pixels(state, pixels, seconds);
}
BENCHMARK_CAPTURE(BM_Shape, box, box40)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Shape, disc, disc40)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Shape, cone, cone40)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Shape, paraboloid, paraboloid40)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Shape, dome, dome40)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A round shape against the disc of the same centre and radius, which hands the pipeline the same
// runs with no height profile to compute: the ratio is what the profile adds.
void BM_Profile(benchmark::State &state, ShapeDraw draw) {
    Landscape land;
    const Tally pixels = tally_pixels(land, [&](Pipeline *p) { draw(p, land.target); });
    compare_with_baseline(
        state, static_cast<double>(pixels.handed), [&] { draw(land.pipeline, land.target); },
        [&] { disc40(land.pipeline, land.target); });
}
BENCHMARK_CAPTURE(BM_Profile, cone, cone40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Profile, paraboloid, paraboloid40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Profile, dome, dome40)->Unit(benchmark::kMicrosecond);

}  // namespace
