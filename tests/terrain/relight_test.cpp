// light_landscape: a whole relighting in one walk, held to the passes run one after another, for
// every build of the walk, every choice of passes and the surfaces the walk must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "floats.h"
#include "pipeline/pipeline.h"
#include "shapes/shapes.h"
#include "support/failing_alloc.h"
#include "support/test_surface.h"
#include "terrain/ground.h"
#include "terrain/relight.h"

namespace {

// The reference: reset, then each pass the lighting asks for, in order.
void pass_by_pass(Surface *lit, const Surface *unlit, const Lighting &l) {
    if (unlit != nullptr) {
        surface_copy(CHAN_ALL, const_cast<Surface *>(unlit), nullptr, lit, 0, 0);
    } else {
        Pixel unlit_pixel{};
        unlit_pixel.i = 256;
        surface_fill(CHAN_I, lit, nullptr, &unlit_pixel);
    }
    if (l.slopes) shade_slopes(lit, l.elevation, l.shade_floor);
    if (l.shadows) cast_shadows(lit, l.elevation);
    if (l.water) tint_water(lit, l.elevation, l.water_level);
    if (l.haze != 0.0f) apply_haze(lit, l.elevation, l.haze);
}

// A landscape as the demo builds it (with random intensities, as after an earlier relighting),
// or random heights over the whole range, or nearly flat ground near a water level.
void make_ground(const TestSurface &t, int kind, std::mt19937 &rng) {
    context_reseed(t.context, static_cast<float>(rng() % 1000) / 1000.0f);
    terrain_build(t.surface, 60.0f, 220.0f, 0.42f, 16);
    for (int y = 0; y < t.h(); ++y)
        for (int x = 0; x < t.w(); ++x) {
            Pixel &p = t.at(x, y);
            const uint32_t r = rng();
            p.i = static_cast<uint16_t>(kind == 0 ? 256 : r);
            if (kind == 1) p.z = static_cast<uint16_t>(r >> 16);
            if (kind == 2) p.z = static_cast<uint16_t>(2400 + (r >> 16) % 400);
            p.r = static_cast<uint8_t>(p.r + (r >> 8));
        }
}

using Walk = void (*)(const kelvaron::light::Relighting &, Surface *, const Surface *, int *);
struct WalkBuild {
    const char *name;
    Walk walk;  // null: light_landscape itself
};
const WalkBuild kBuilds[] = {
    {"chosen", nullptr},
    {"plain", kelvaron::light::plain::relight},
    {"lanes", kelvaron::light::lanes::relight},
#if KELVARON_ARM_KERNELS
    {"arm", kelvaron::light::arm::relight},
#endif
};

void relight_with(const WalkBuild &build, Surface *lit, const Surface *unlit, const Lighting &l) {
    if (build.walk == nullptr) return light_landscape(lit, unlit, &l);
    std::vector<int> levels(2 * static_cast<size_t>(lit->w));
    build.walk(kelvaron::light::Relighting(l), lit, unlit, levels.data());
}

// Lights a copy of unlit's pixels with the build, from unlit or (reset) from the copy's own
// pixels with intensity 256, as the passes one after another light another copy.
void expect_lit_as_pass_by_pass(const WalkBuild &build, const TestSurface &unlit, bool reset,
                                const Lighting &l) {
    TestSurface lit(unlit.w(), unlit.h()), expected(unlit.w(), unlit.h());
    surface_copy(CHAN_ALL, unlit.surface, nullptr, lit.surface, 0, 0);
    surface_copy(CHAN_ALL, unlit.surface, nullptr, expected.surface, 0, 0);
    const Surface *from = reset ? nullptr : unlit.surface;
    pass_by_pass(expected.surface, from, l);
    relight_with(build, lit.surface, from, l);
    ASSERT_EQ(lit.pixels(), expected.pixels());
}

// Every choice of passes at suns from the horizon to beyond the zenith, on surfaces wider than
// tall and taller than wide (the ring of shadow levels wraps in every row), from an unlit surface,
// from lit's own pixels and with lit as its own unlit surface.
TEST(LightLandscape, EveryBuildGivesWhatThePassesOneAfterAnotherGive) {
    const float elevations[] = {0.0f, 0.06f, 30.0f, 45.0f, 89.0f, 90.0f, 135.0f, -20.0f, kNaN};
    const int sizes[][2] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {37, 11}, {13, 40}};
    std::mt19937 rng(5);
    int round = 0;
    for (const WalkBuild &build : kBuilds)
        for (const auto &size : sizes)
            for (float elevation : elevations)
                for (int passes = 0; passes < 16; passes += passes == 15 ? 1 : 3) {
                    const Lighting l = {elevation,       (passes & 1) != 0,     0.3f,
                                        (passes & 2) != 0, (passes & 4) != 0,  10,
                                        passes & 8 ? 140.0f - static_cast<float>(round % 5) : 0.0f};
                    for (int source = 0; source < 3; ++source) {
                        SCOPED_TRACE(::testing::Message()
                                     << build.name << ", " << size[0] << " x " << size[1]
                                     << ", elevation " << elevation << ", passes " << passes
                                     << ", source " << source);
                        TestSurface unlit(size[0], size[1]), lit(size[0], size[1]),
                            expected(size[0], size[1]);
                        make_ground(unlit, round++ % 3, rng);
                        make_ground(lit, 1, rng);
                        surface_copy(CHAN_ALL, lit.surface, nullptr, expected.surface, 0, 0);
                        const Surface *from = source == 0 ? unlit.surface
                                              : source == 1 ? nullptr
                                                            : lit.surface;
                        pass_by_pass(expected.surface, from == lit.surface ? expected.surface : from,
                                     l);
                        relight_with(build, lit.surface, from, l);
                        ASSERT_EQ(lit.pixels(), expected.pixels());
                    }
                }
}

// Every kind of pixel the plain walk's loop and the ARM kernel tell apart, on a surface large
// enough for the shadows' table: mostly unlit ground (its colour, intensity 256) with other
// colours and intensities here and there, a landscape's heights with cliffs (cells near facing a
// low sun, deep shadows) and small steps (shallow shadows); suns from the horizon up, the haze or
// the water alone (as the kernel takes them) and both, thin and thick haze (weights reaching
// 256), floors from below the far cells' to unity, from the unlit surface and reset.
TEST(LightLandscape, EveryBuildLightsEveryKindOfPixel) {
    TestSurface unlit(70, 64);
    std::mt19937 rng(11);
    context_reseed(unlit.context, 0.4f);
    terrain_build(unlit.surface, 60.0f, 220.0f, 0.42f, 16);
    for (int y = 0; y < unlit.h(); ++y)
        for (int x = 0; x < unlit.w(); ++x) {
            Pixel &p = unlit.at(x, y);
            const uint32_t r = rng();
            if (r % 8 == 0) {
                p.r = static_cast<uint8_t>(r >> 8);
                p.g = static_cast<uint8_t>(r >> 16);
                p.b = static_cast<uint8_t>(r >> 24);
            }
            if (r % 8 == 1) p.i = static_cast<uint16_t>(r >> 16);
            if ((r >> 3) % 16 == 0) {
                p.z = static_cast<uint16_t>(std::min(65535u, p.z + 14000u + (r >> 20)));
            }
            if ((r >> 3) % 16 == 1) p.z = static_cast<uint16_t>(p.z + 30);
        }
    struct Case {
        float floor, haze;
        int water, level;
    };
    const Case cases[] = {{0.3f, 140.0f, 0, 0},   {0.3f, 256.0f, 0, 0}, {0.3f, 0.0f, 1, 120},
                          {0.3f, 120.0f, 1, 100}, {1.0f, 140.0f, 0, 0}, {-9.0f, 140.0f, 0, 0}};
    for (const WalkBuild &build : kBuilds)
        for (float elevation : {0.0f, 0.05f, 5.0f, 30.0f, 60.0f})
            for (const Case &c : cases)
                for (bool reset : {false, true}) {
                    SCOPED_TRACE(::testing::Message()
                                 << build.name << ", elevation " << elevation << ", floor "
                                 << c.floor << ", haze " << c.haze << ", water " << c.water
                                 << (reset ? ", reset" : ""));
                    const Lighting l = {elevation, 1, c.floor, 1, c.water, c.level, c.haze};
                    ASSERT_NO_FATAL_FAILURE(expect_lit_as_pass_by_pass(build, unlit, reset, l));
                }
}

// Every shadow depth from 1 to 4095 once, under a level sun: the first row high, every other
// pixel lower by its own depth (so no cell comes near facing the sun), with the common intensity
// of the demo's floor and of unity (whose shallow depths' table ends where the runs do not yet
// hold every depth).
TEST(LightLandscape, EveryBuildShadowsEveryShallowDepth) {
    TestSurface unlit(64, 65);
    for (int y = 0; y < unlit.h(); ++y)
        for (int x = 0; x < unlit.w(); ++x) {
            Pixel &p = unlit.at(x, y);
            p = kGroundPixel;
            p.z = static_cast<uint16_t>(y == 0 ? 60000 : 60000 - ((y - 1) * 64 + x + 1));
        }
    for (const WalkBuild &build : kBuilds)
        for (float floor : {0.3f, 1.0f})
            for (bool reset : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << build.name << ", floor " << floor << (reset ? ", reset" : ""));
                const Lighting l = {0.0f, 1, floor, 1, 0, 0, 140.0f};
                ASSERT_NO_FATAL_FAILURE(expect_lit_as_pass_by_pass(build, unlit, reset, l));
            }
}

// The demo's frame: a 321 x 241 landscape with its scene of 30 shapes, at the intro's sun and
// haze and later, lit by every build; large enough for the plain walk's table of shadows, which
// the low sun puts over most of it; from the terrain and reset to intensity 256 (as while
// animating).
TEST(LightLandscape, TheDemosLandscapeLightsAsPassByPass) {
    TestSurface terrain(321, 241);
    context_reseed(terrain.context, 0.85f);
    terrain_build(terrain.surface, 60.0f, 220.0f, 0.42f, 64);
    Pipeline *pipeline = pipeline_create(terrain.context);
    draw_random_scene(pipeline, terrain.surface, 30);
    pipeline_release(pipeline);
    for (const WalkBuild &build : kBuilds)
        for (float elevation : {0.0f, 0.1f, 0.5f, 20.0f, 45.0f})
            for (bool reset : {false, true}) {
                SCOPED_TRACE(::testing::Message() << build.name << ", elevation " << elevation
                                                  << (reset ? ", reset" : ""));
                const Lighting l = {elevation, 1, 0.3f, 1, 0, 0, 139.5f};
                ASSERT_NO_FATAL_FAILURE(expect_lit_as_pass_by_pass(build, terrain, reset, l));
            }
}

// Surfaces the walk cannot take go pass by pass, with the same result: an unlit surface of
// another size, views that overlap (the copy runs as through a buffer, which a walk reading rows
// below the one it writes would not), and a null argument.
TEST(LightLandscape, SurfacesTheWalkCannotTakeGoPassByPass) {
    const Lighting l = {30.0f, 1, 0.3f, 1, 1, 40, 120.0f};
    std::mt19937 rng(9);
    struct Case {
        const char *what;
        Rect lit, unlit;
    };
    const Case cases[] = {
        {"smaller unlit", {0, 0, 20, 15}, {20, 15, 10, 8}},
        {"larger unlit", {0, 0, 10, 8}, {10, 8, 20, 15}},
        {"unlit one row below", {0, 0, 20, 15}, {0, 1, 20, 15}},
        {"unlit one row above", {0, 1, 20, 15}, {0, 0, 20, 15}},
        {"unlit one column left", {1, 0, 20, 15}, {0, 0, 20, 15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestSurface parent(30, 23), expected_parent(30, 23);
        make_ground(parent, 1, rng);
        surface_copy(CHAN_ALL, parent.surface, nullptr, expected_parent.surface, 0, 0);
        Rect lit_rect = c.lit, unlit_rect = c.unlit;
        Surface *lit = surface_create_view(parent.surface, &lit_rect);
        Surface *unlit = surface_create_view(parent.surface, &unlit_rect);
        Surface *expected_lit = surface_create_view(expected_parent.surface, &lit_rect);
        Surface *expected_unlit = surface_create_view(expected_parent.surface, &unlit_rect);
        pass_by_pass(expected_lit, expected_unlit, l);
        light_landscape(lit, unlit, &l);
        EXPECT_EQ(parent.pixels(), expected_parent.pixels());
        for (Surface *s : {lit, unlit, expected_lit, expected_unlit}) surface_release(s);
    }
    TestSurface t(4, 4);
    make_ground(t, 1, rng);
    const std::vector<Pixel> before = t.pixels();
    light_landscape(nullptr, t.surface, &l);
    light_landscape(t.surface, t.surface, nullptr);
    EXPECT_EQ(t.pixels(), before);
}

// Where the walk runs, it keeps its shadow levels in the context's second scratch span, span_b
// (the pipeline's working span), and leaves scratch there; the passes one after another use
// neither span. It runs only where span_b holds a row of lit, and on surfaces whose pixels do not
// interleave in memory: two views side by side in one parent, whose rows take turns in memory,
// go pass by pass though they share no pixel, and so does a context whose spans a failed
// context_reserve took away. Every way gives the same pixels.
TEST(LightLandscape, TheWalkKeepsItsShadowLevelsInTheSecondSpan) {
    const Lighting l = {30.0f, 1, 0.3f, 1, 0, 0, 120.0f};
    std::mt19937 rng(11);
    const auto mark = [](RenderContext *context) {
        std::memset(context->span_b, 0xa5, sizeof(Pixel) * static_cast<size_t>(context->capacity));
    };
    const auto marked = [](const RenderContext *context) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(context->span_b);
        return std::all_of(bytes, bytes + sizeof(Pixel) * static_cast<size_t>(context->capacity),
                           [](unsigned char b) { return b == 0xa5; });
    };

    TestSurface lit(12, 9), unlit(12, 9), expected(12, 9);
    make_ground(unlit, 1, rng);
    pass_by_pass(expected.surface, unlit.surface, l);
    mark(lit.context);
    light_landscape(lit.surface, unlit.surface, &l);
    EXPECT_EQ(lit.pixels(), expected.pixels());
    EXPECT_FALSE(marked(lit.context)) << "the walk";

    TestSurface parent(24, 9), expected_parent(24, 9);
    make_ground(parent, 1, rng);
    surface_copy(CHAN_ALL, parent.surface, nullptr, expected_parent.surface, 0, 0);
    Rect left = {0, 0, 12, 9}, right = {12, 0, 12, 9};
    Surface *lit_view = surface_create_view(parent.surface, &left);
    Surface *unlit_view = surface_create_view(parent.surface, &right);
    Surface *expected_lit = surface_create_view(expected_parent.surface, &left);
    Surface *expected_unlit = surface_create_view(expected_parent.surface, &right);
    pass_by_pass(expected_lit, expected_unlit, l);
    mark(parent.context);
    light_landscape(lit_view, unlit_view, &l);
    EXPECT_EQ(parent.pixels(), expected_parent.pixels());
    EXPECT_TRUE(marked(parent.context)) << "views side by side";
    for (Surface *s : {lit_view, unlit_view, expected_lit, expected_unlit}) surface_release(s);

    make_ground(lit, 1, rng);
    failing_alloc::fail_after(0);
    EXPECT_EQ(context_reserve(lit.context, 1000), -1);
    failing_alloc::reset();
    ASSERT_EQ(lit.context->capacity, 0);
    light_landscape(lit.surface, unlit.surface, &l);
    EXPECT_EQ(lit.pixels(), expected.pixels()) << "no spans";
}

}  // namespace
