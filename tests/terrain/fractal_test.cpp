// Fractal terrain: which heights a build produces, and from exactly which draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "floats.h"
#include "ground.h"
#include "pixels/convert.h"
#include "support/test_surface.h"
#include "terrain/terrain.h"
#include "terrain/terrain_paths.h"

namespace {

struct Build {
    float base, amplitude, roughness;
    int tile;
};

constexpr Build kDemo = {60.0f, 220.0f, 0.42f, 64};

// Reseeds the surface's context and builds; returns the heights.
std::vector<int> build_heights(const TestSurface &t, const Build &b, float balance = 0.5f) {
    context_reseed(t.context, balance);
    terrain_build(t.surface, b.base, b.amplitude, b.roughness, b.tile);
    std::vector<int> z;
    for (const Pixel &p : t.pixels()) z.push_back(p.z);
    return z;
}

// Whether the context's random source stands exactly `draws` draws after context_reseed(balance),
// judged against a fresh context whose generators are stepped that many times.
::testing::AssertionResult advanced_by(const RenderContext *context, float balance, long draws) {
    RenderContext *fresh = context_create();
    context_reseed(fresh, balance);
    for (long n = 0; n < draws; ++n) {
        lcg_next(fresh);
        pm_next(fresh);
    }
    const bool same =
        fresh->lcg_state == context->lcg_state && fresh->pm_state == context->pm_state;
    context_release(fresh);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "random source is not " << draws << " draws on";
}

// Number of t = first, first + step, ... up to last.
long count_steps(int first, int step, int last) {
    return last < first ? 0 : (last - first) / step + 1;
}

// The seed grid's spacing for a tile size: the largest power of two not above it (1 for a tile
// size below 1).
int seed_spacing(int tile) {
    return static_cast<int>(std::bit_floor(static_cast<unsigned>(std::max(tile, 1))));
}

// Draws of a build, counted from the shape of the grid rather than by walking it: the seed grid
// with its repeated last row and column, then per level the border points (top, bottom, right),
// the square centres and the two kinds of grid-line midpoints.
long expected_draws(int w, int h, int tile) {
    tile = seed_spacing(tile);
    const int X = w - 1, Y = h - 1;
    long draws = (count_steps(0, tile, Y) + 1) * (count_steps(0, tile, X) + 1);
    for (int s = tile >> 1; s > 0; s >>= 1) {
        const long odd_x = count_steps(s, 2 * s, X), even_x = count_steps(0, 2 * s, X);
        const long odd_y = count_steps(s, 2 * s, Y), even_y = count_steps(0, 2 * s, Y);
        draws += 2 * odd_x + odd_y + odd_y * odd_x + odd_y * even_x + even_y * odd_x;
    }
    return draws;
}

TEST(TerrainDraws, CountingMatchesTheWorkedExamples) {
    EXPECT_EQ(expected_draws(3, 2, 1), 12);
    EXPECT_EQ(expected_draws(5, 5, 4), 39);  // 9 seeds, 8 at spacing 2, 22 at spacing 1
}

TEST(TerrainDraws, OneDrawPerDisplacementForEverySizeAndTile) {
    struct Case {
        int w, h, tile;
    };
    const Case cases[] = {{3, 2, 1},  {5, 5, 4},    {1, 1, 1},   {1, 1, 64},    {2, 2, 1},
                          {7, 3, 2},  {9, 6, 4},    {6, 4, 100}, {10, 1, 8},    {1, 10, 8},
                          {33, 5, 3}, {17, 17, 16}, {20, 13, 6}, {321, 241, 64}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " tile " << c.tile);
        TestSurface t(c.w, c.h);
        build_heights(t, {kDemo.base, kDemo.amplitude, kDemo.roughness, c.tile});
        EXPECT_TRUE(advanced_by(t.context, 0.5f, expected_draws(c.w, c.h, c.tile)));
    }
}

TEST(TerrainDraws, DrawCountDoesNotDependOnTheParameters) {
    // A zero range still draws (and discards); extreme and non-finite values draw as usual.
    const Build builds[] = {{60, 220, 0.0f, 4},    {60, 0, 0.42f, 4},        {kNaN, kNaN, kNaN, 4},
                            {kInf, kInf, kInf, 4}, {-kInf, -kInf, -kInf, 4}, {60, 1e30f, 3.0f, 4},
                            {60, -220, 0.42f, 4},  {60, 220, -kInf, 4}};
    for (const Build &b : builds) {
        SCOPED_TRACE(::testing::Message() << b.base << ", " << b.amplitude << ", " << b.roughness);
        TestSurface t(5, 5);
        build_heights(t, b);
        EXPECT_TRUE(advanced_by(t.context, 0.5f, 39));
    }
}

TEST(TerrainBuild, TileSizeOneSeedsEveryPixelOfTheGroundColour) {
    TestSurface t(3, 2);
    build_heights(t, {10.0f, 0.0f, 0.42f, 1});
    Pixel expected = kGroundPixel;
    expected.z = 2560;
    for (const Pixel &p : t.pixels()) EXPECT_EQ(p, expected);
    EXPECT_TRUE(advanced_by(t.context, 0.5f, 12));
}

TEST(TerrainBuild, EqualReseedsReproduceAndOtherBalancesDiffer) {
    TestSurface t(5, 5);
    const Build b = {60.0f, 220.0f, 0.42f, 4};
    const std::vector<int> first = build_heights(t, b, 0.5f);
    EXPECT_EQ(build_heights(t, b, 0.5f), first);
    EXPECT_NE(build_heights(t, b, 0.25f), first);
}

// On a 3 x 3 surface with tile 2, every height follows by hand from the draws, replayed on a twin
// context: the seeds (the repeated last column and row drawn twice, the second draw winning), then
// the six passes of the one level in order, each reading what earlier ones stored.
TEST(TerrainBuild, HeightsFollowTheDrawsInPassOrder) {
    TestSurface t(3, 3);
    build_heights(t, {100.0f, 4.0f, 0.5f, 2});  // seeds 25600 ± 1024, level range 512

    RenderContext *twin = context_create();
    context_reseed(twin, 0.5f);
    auto offset = [&](int range) {
        return static_cast<int>(random_below(twin, 2 * range)) - range;
    };
    int seed[9];
    for (int &v : seed) v = 25600 + offset(1024);
    const int a = seed[0], b = seed[2], c = seed[6], d = seed[8];  // (0,0) (2,0) (0,2) (2,2)
    auto mean = [](int p, int q, int r, int s) { return (p + q + r + s) >> 2; };
    const int top = mean(a, b, b, a) + offset(512);
    const int bottom = mean(c, d, d, c) + offset(512);
    const int right = mean(b, d, d, b) + offset(512);
    const int centre = mean(a, c, b, d) + offset(512);
    const int left_line = mean(a, c, centre, centre) + offset(512);  // mirrored left neighbour
    const int right_line = mean(b, d, centre, right) + offset(512);
    const int top_line =
        mean(top, centre, a, b) + offset(512);  // upper neighbour clamped to itself
    const int bottom_line = mean(centre, bottom, c, d) + offset(512);
    context_release(twin);

    const int expected[3][3] = {
        {a, top_line, b}, {left_line, centre, right_line}, {c, bottom_line, d}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(t.at(x, y).z, expected[y][x]) << x << ", " << y;
    EXPECT_TRUE(advanced_by(t.context, 0.5f, 17));
}

TEST(TerrainBuild, EveryPixelOfTheDemoSurfaceGetsAGeneratedHeight) {
    // With no displacement every generated height is the base, so a pixel never reached keeps
    // the 0 it started with.
    TestSurface t(321, 241);
    context_reseed(t.context, 0.5f);
    terrain_generate(t.surface, 100.0f, 0.0f, kDemo.roughness, kDemo.tile);
    for (const Pixel &p : t.pixels()) ASSERT_EQ(p.z, 25600);
}

// Generated twice from equal reseeds, over heights of 0 and of 65535: a height that the build
// did not generate keeps what it held and tells the two apart.
TEST(TerrainBuild, EveryTileSizeGeneratesEveryHeightWhateverTheSurfaceHeld) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {3, 2}, {7, 5}, {20, 13}, {33, 65}, {130, 9}, {9, 257}};
    for (const Size &size : sizes)
        for (int tile = 1; tile <= 300; ++tile) {
            SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " tile " << tile);
            TestSurface low(size.w, size.h), high(size.w, size.h);
            high.set_heights([](int, int) { return 65535; });
            for (const TestSurface *t : {&low, &high}) {
                context_reseed(t->context, 0.5f);
                terrain_generate(t->surface, kDemo.base, kDemo.amplitude, kDemo.roughness, tile);
            }
            ASSERT_EQ(low.pixels(), high.pixels());
        }
}

TEST(TerrainBuild, OutOfRangeParametersBuildAsTheirDefinedEquivalents) {
    struct Case {
        Build given, same_as;
    };
    const Case cases[] = {
        {{kNaN, 220, 0.42f, 4}, {0, 220, 0.42f, 4}},  // NaN converts as 0
        {{60, kNaN, 0.42f, 4}, {60, 0, 0.42f, 4}},
        {{60, 220, kNaN, 4}, {60, 220, 0, 4}},
        {{kInf, 0, 0.42f, 4}, {1e6f, 0, 0.42f, 4}},        // both clamp to 65535
        {{-kInf, 220, 0.42f, 4}, {-1e6f, 220, 0.42f, 4}},  // both clamp to 0
        {{60, 220, 0.42f, 0}, {60, 220, 0.42f, 1}},        // tile sizes below 1 build as 1
        {{60, 220, 0.42f, -7}, {60, 220, 0.42f, 1}},
        {{60, 220, 0.42f, INT_MIN}, {60, 220, 0.42f, 1}},
        {{60, 220, 0.42f, 3}, {60, 220, 0.42f, 2}},  // others as the power of two below them
        {{60, 220, 0.42f, 100}, {60, 220, 0.42f, 64}},
        {{60, 220, 0.42f, 127}, {60, 220, 0.42f, 64}},
        {{60, 220, 0.42f, INT_MAX}, {60, 220, 0.42f, 1 << 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.given.base << ", " << c.given.amplitude << ", "
                                          << c.given.roughness << ", " << c.given.tile);
        TestSurface t(7, 6);
        EXPECT_EQ(build_heights(t, c.given), build_heights(t, c.same_as));
    }
}

TEST(TerrainSteps, HeightReadsClampToTheBorder) {
    TestSurface t(4, 3);
    struct Case {
        int x, y, cx, cy;
    };
    const Case cases[] = {{1, 2, 1, 2},  {-1, 0, 0, 0}, {4, 1, 3, 1},
                          {2, -5, 2, 0}, {9, 9, 3, 2},  {INT_MIN, INT_MAX, 0, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(terrain_height_at(t.surface, c.x, c.y), &t.at(c.cx, c.cy)) << c.x << ", " << c.y;
}

TEST(TerrainSteps, AverageIsTheFloorOfTheMean) {
    EXPECT_EQ(terrain_average4(1, 2, 2, 2), 1);
    EXPECT_EQ(terrain_average4(65535, 65535, 65535, 65532), 65534);
    EXPECT_EQ(terrain_average4(-1, 0, 0, 0), -1);
    EXPECT_EQ(terrain_average4(INT_MAX, INT_MAX, INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(terrain_average4(INT_MIN, INT_MIN, INT_MIN, INT_MIN), INT_MIN);
}

TEST(TerrainSteps, DisplaceClampsAndDrawsOnceWhateverTheRange) {
    struct Case {
        int v, range, z;  // z -1: any value, the draw decides
    };
    const Case cases[] = {{300, 0, 300},          {-5, 0, 0},      {70000, 0, 65535},
                          {INT_MAX, 1, 65535},    {INT_MIN, 1, 0}, {INT_MAX, INT_MAX, -1},
                          {INT_MIN, INT_MIN, -1}, {0, -256, -1},   {1000, INT_MIN, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.v << " range " << c.range);
        TestSurface t(1, 1);
        context_reseed(t.context, 0.5f);
        terrain_displace(t.context, c.v, c.range, &t.at(0, 0));
        if (c.z >= 0) {
            EXPECT_EQ(t.at(0, 0).z, c.z);
        }
        EXPECT_TRUE(advanced_by(t.context, 0.5f, 1));
    }
}

// Calls fn(v) for v = first, first + step, ... up to last, counting in 64 bits.
template <class Fn>
void steps(int first, int step, int last, Fn fn) {
    for (int64_t v = first; v <= last; v += step) fn(static_cast<int>(v));
}

// The build as stated, one displacement at a time: every height read through terrain_height_at
// at the moment the algorithm reads it, every displacement made through terrain_displace.
void stated_build(Surface *surface, const Build &b) {
    surface_fill(CHAN_ALL, surface, nullptr, &kGroundPixel);
    const int tile = seed_spacing(b.tile), X = surface->w - 1, Y = surface->h - 1;
    auto z = [&](int x, int y) { return static_cast<int>(terrain_height_at(surface, x, y)->z); };
    auto displace = [&](int x, int y, int v, int range) {
        terrain_displace(surface->context, v, range, surface_pixel(surface, x, y));
    };
    auto steps_of = [](float units) { return kelvaron::trunc_to_int(units * 256.0f); };
    float range = b.amplitude;
    auto seed_row = [&](int r) {
        steps(0, tile, X, [&](int x) { displace(x, r, steps_of(b.base), steps_of(range)); });
        displace(X, r, steps_of(b.base), steps_of(range));
    };
    steps(0, tile, Y, seed_row);
    seed_row(Y);
    for (int s = tile >> 1; s != 0; s >>= 1) {
        range *= b.roughness;
        const int R = steps_of(range), step = 2 * s;
        for (int row : {0, Y}) {  // top and bottom edges
            int p = z(0, row);
            steps(s, step, X, [&](int x) {
                const int q = z(x + s, row);
                displace(x, row, terrain_average4(p, q, q, p), R);
                p = q;
            });
        }
        int p = z(X, 0);  // right edge
        steps(s, step, Y, [&](int y) {
            const int q = z(X, y + s);
            displace(X, y, terrain_average4(p, q, q, p), R);
            p = q;
        });
        steps(s, step, Y, [&](int y) {  // square centres
            int up_left = z(0, y - s), down_left = z(0, y + s);
            steps(s, step, X, [&](int x) {
                const int up_right = z(x + s, y - s), down_right = z(x + s, y + s);
                displace(x, y, terrain_average4(up_left, down_left, up_right, down_right), R);
                up_left = up_right;
                down_left = down_right;
            });
        });
        auto lines = [&](int first_row, int first_column) {  // grid line midpoints
            steps(first_row, step, Y, [&](int y) {
                int right = z(first_column == 0 ? s : 0, y);
                steps(first_column, step, X, [&](int x) {
                    const int left = right;
                    right = z(x + s, y);
                    displace(x, y, terrain_average4(z(x, y - s), z(x, y + s), left, right), R);
                });
            });
        };
        lines(s, 0);
        lines(0, s);
    }
}

// Fills every channel of every pixel with noise.
void fill_noise(Surface *surface) {
    uint32_t noise = 12345;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            noise = noise * 1103515245u + 12345u;
            const auto byte = [&](int k) { return static_cast<uint8_t>(noise >> (8 * k)); };
            *surface_pixel(surface, x, y) = {byte(0), byte(1), byte(2), byte(3),
                                             static_cast<uint16_t>(noise), static_cast<uint16_t>(noise >> 16)};
        }
}

// Builds on the surface, whatever it held before, and by the stated steps on a twin of it, from
// equal reseeds, and expects the same pixels and the random source left in the same state: with
// terrain_build as this processor runs it and with the plain path the handheld runs.
void expect_stated(Surface *surface, Surface *twin, const Build &b, float balance) {
    context_reseed(twin->context, balance);
    stated_build(twin, b);
    using BuildFunction = void (*)(Surface *, float, float, float, int);
    const BuildFunction builds[] = {terrain_build, kelvaron::plain::terrain_build};
    for (const BuildFunction build : builds) {
        SCOPED_TRACE(build == terrain_build ? "chosen" : "plain");
        fill_noise(surface);
        context_reseed(surface->context, balance);
        build(surface, b.base, b.amplitude, b.roughness, b.tile);
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                ASSERT_EQ(*surface_pixel(surface, x, y), *surface_pixel(twin, x, y))
                    << x << ", " << y;
        EXPECT_EQ(surface->context->lcg_state, twin->context->lcg_state);
        EXPECT_EQ(surface->context->pm_state, twin->context->pm_state);
    }
}

TEST(TerrainBuild, MatchesTheStatedStepsForAnySize) {
    struct Case {
        int w, h, tile;
    };
    const Case cases[] = {{1, 1, 1},      {1, 1, 64},      {2, 2, 1},    {3, 2, 1},
                          {5, 5, 4},      {7, 3, 2},       {9, 6, 4},    {6, 4, 100},
                          {10, 1, 8},     {1, 10, 8},      {33, 5, 3},   {17, 17, 16},
                          {20, 13, 6},    {99, 101, 5},    {64, 64, 0},  {65, 65, 64},
                          {129, 65, 16},  {300, 2, 64},    {2, 300, 64}, {700, 9, 2},
                          {321, 241, 64}, {257, 129, 128}, {40, 30, 7},  {50, 50, INT_MAX}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " tile " << c.tile);
        TestSurface t(c.w, c.h), twin(c.w, c.h);
        expect_stated(t.surface, twin.surface,
                      {kDemo.base, kDemo.amplitude, kDemo.roughness, c.tile}, 0.5f);
    }
}

TEST(TerrainBuild, MatchesTheStatedStepsForAnyParameters) {
    const Build builds[] = {kDemo,
                            {60, 220, 0.0f, 8},
                            {60, 0, 0.42f, 8},
                            {100, 50, 0.7f, 16},
                            {60, 220, 1.0f, 8},
                            {60, 220, 1.5f, 32},
                            {60, 1e30f, 3.0f, 32},
                            {60, -220, 0.42f, 8},
                            {kNaN, kNaN, kNaN, 8},
                            {kInf, kInf, kInf, 8},
                            {-kInf, -kInf, -kInf, 8},
                            {60, 220, -kInf, 8},
                            {30, 255, 0.6f, 128}};
    for (const Build &b : builds)
        for (float balance : {0.0f, 0.77f, 1.0f}) {
            SCOPED_TRACE(::testing::Message()
                         << b.base << ", " << b.amplitude << ", " << b.roughness << ", " << b.tile
                         << " at " << balance);
            TestSurface t(150, 97), twin(150, 97);
            expect_stated(t.surface, twin.surface, b, balance);
        }
}

TEST(TerrainBuild, MatchesTheStatedStepsInAView) {
    TestSurface parent(340, 250), twin_parent(340, 250);
    Rect inside = {13, 7, 321, 241};
    Surface *view = surface_create_view(parent.surface, &inside);
    Surface *twin = surface_create_view(twin_parent.surface, &inside);
    expect_stated(view, twin, kDemo, 0.5f);
    EXPECT_EQ(parent.pixels(), twin_parent.pixels());  // nothing outside the view written
    surface_release(twin);
    surface_release(view);
}

}  // namespace
