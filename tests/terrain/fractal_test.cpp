// Fractal terrain: which heights a build produces, and from exactly which draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "test_surface.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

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

// Draws of a build, counted from the shape of the grid rather than by walking it: the seed grid
// with its repeated last row and column, then per level the border points (top, bottom, right),
// the square centres and the two kinds of grid-line midpoints.
long expected_draws(int w, int h, int tile) {
    tile = std::max(tile, 1);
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

}  // namespace
