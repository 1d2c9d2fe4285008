// Shadows and slope shading.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <utility>

#include "floats.h"
#include "pixels/convert.h"
#include "support/test_surface.h"
#include "terrain/terrain.h"

namespace {

constexpr Pixel kLit = {0, 0, 0, 0, 256, 0};

// Elevation, the shadow line's fall per diagonal step, and the rise of ground facing the sun.
struct Slopes {
    float elevation;
    int shadow, facing;
};
const Slopes kSlopes[] = {
    {45.0f, -255, 255}, {30.0f, -147, 443}, {60.0f, -443, 147},
    {0.0f, 0, 14666},   {0.5f, -2, 14666},  {89.0f, -14666, 4},
};

// The diagonal neighbour of a 30000-high pixel is lit exactly when it lies no lower than the
// shadow line, so lit at 30000 + slope and shadowed by one step just below.
TEST(CastShadows, ShadowLineFallsByTheStatedSlope) {
    for (const Slopes &s : kSlopes) {
        SCOPED_TRACE(s.elevation);
        for (int below : {0, 1}) {
            TestSurface t(2, 2);
            t.fill(kLit);
            t.at(0, 0).z = 30000;
            t.at(1, 1).z = static_cast<uint16_t>(30000 + s.shadow - below);
            cast_shadows(t.surface, s.elevation);
            EXPECT_EQ(t.at(1, 1).i, below ? 254 : 256);  // depth 1: (255 + 254) >> 1
        }
    }
}

// Ground rising by exactly the facing slope along the light gets the full 384; two steps off
// either way makes the cell 2 long, so k = 1.
TEST(ShadeSlopes, GroundFacingTheSunRisesByTheStatedSlope) {
    for (const Slopes &s : kSlopes) {
        SCOPED_TRACE(s.elevation);
        for (int off : {0, 2, -2}) {
            TestSurface t(2, 2);
            t.fill(kLit);
            t.at(0, 0).z = 1000;
            t.at(1, 1).z = static_cast<uint16_t>(1000 + s.facing + off);
            shade_slopes(t.surface, s.elevation, 0.3f);
            EXPECT_EQ(t.at(0, 0).i, off == 0 ? 384 : 383) << off;
        }
    }
}

// A 3 x 3 surface lit at 256 with height 1000 at (0, 0) and 0 elsewhere.
struct PeakSurface : TestSurface {
    PeakSurface() : TestSurface(3, 3) {
        fill(kLit);
        at(0, 0).z = 1000;
    }
};

TEST(CastShadows, PeakShadowsItsDiagonal) {
    struct Case {
        float elevation;
        int i11, i22;
    };
    const Case cases[] = {{45.0f, 135, 147}, {0.0f, 128, 128}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elevation);
        PeakSurface t;
        cast_shadows(t.surface, c.elevation);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                const int expected = x == 1 && y == 1 ? c.i11 : x == 2 && y == 2 ? c.i22 : 256;
                EXPECT_EQ(t.at(x, y).i, expected) << x << ", " << y;
            }
    }
}

TEST(CastShadows, SunOverheadOrBeyondChangesNothing) {
    for (float elevation : {90.0f, 135.0f, kInf}) {
        PeakSurface t;
        const std::vector<Pixel> before = t.pixels();
        cast_shadows(t.surface, elevation);
        EXPECT_EQ(t.pixels(), before) << elevation;
    }
}

TEST(CastShadows, StartPixelsAreLitForSunsAboveTheHorizon) {
    TestSurface t(40, 30);
    context_reseed(t.context, 0.5f);
    for (float elevation : {0.0f, 10.0f, 45.0f, 89.9f}) {
        terrain_build(t.surface, 60.0f, 220.0f, 0.42f, 8);
        cast_shadows(t.surface, elevation);
        for (int y = 0; y < t.h(); ++y) EXPECT_EQ(t.at(0, y).i, 256) << elevation << " row " << y;
        for (int x = 0; x < t.w(); ++x) EXPECT_EQ(t.at(x, 0).i, 256) << elevation << " col " << x;
    }
}

// A rising line of slope d shadows a lone pixel at height 0 by depth d: its intensity becomes the
// mean of the two unsigned quotients, including where they divide exactly.
TEST(CastShadows, ShadowIsTheMeanOfTwoIntegerQuotients) {
    const int depths[] = {1, 2, 127, 128, 129, 8191, 8192, 24576, 65535, 1 << 20, 1 << 29, INT_MAX};
    TestSurface t(1, 1);
    for (int depth : depths)
        for (uint32_t i = 0; i <= 65535; i += i < 600 ? 1 : 65) {  // ends on 65535
            t.at(0, 0) = Pixel{0, 0, 0, 0, static_cast<uint16_t>(i), 0};
            shadow_trace(t.surface, 0, 0, depth);
            const uint64_t d = static_cast<uint64_t>(depth);
            const uint64_t expected = (i * 8192 / (8192 + d) + i * 128 / (128 + d)) >> 1;
            ASSERT_EQ(t.at(0, 0).i, expected) << "i " << i << " depth " << depth;
        }
}

TEST(CastShadows, SunBelowTheHorizonShadowsTheStartPixel) {
    TestSurface t(1, 1);
    t.fill(kLit);
    cast_shadows(t.surface, -45.0f);  // rising line, depth 255: (248 + 85) >> 1
    EXPECT_EQ(t.at(0, 0).i, 166);
}

// A rising line on a long diagonal takes the level far beyond the int range: the shadow deepens
// to 0. A falling one leaves flat ground lit. NaN and -infinity give a slope of 0, as elevation 0.
TEST(CastShadows, ExtremeSlopesAndElevationsAreDefined) {
    for (auto [slope, last_i] : {std::pair{INT_MAX, 0}, std::pair{INT_MIN, 256}}) {
        TestSurface t(300, 300);
        t.fill(kLit);
        shadow_trace(t.surface, 0, 0, slope);
        EXPECT_EQ(t.at(299, 299).i, last_i) << slope;
    }
    for (float elevation : {kNaN, -kInf}) {
        PeakSurface t, horizontal;
        cast_shadows(t.surface, elevation);
        cast_shadows(horizontal.surface, 0.0f);
        EXPECT_EQ(t.pixels(), horizontal.pixels()) << elevation;
    }
}

TEST(ShadeSlopes, FlatGroundIsBrightenedExceptTheLastRowAndColumn) {
    TestSurface t(4, 3);
    Pixel flat = kLit;
    flat.z = 7000;
    t.fill(flat);
    shade_slopes(t.surface, 45.0f, 0.3f);  // A 0, B 255, k 127: factor 257
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(t.at(x, y).i, x == 3 || y == 2 ? 256 : 257) << x << ", " << y;
}

TEST(ShadeSlopes, IntensityFollowsTheCellSlope) {
    TestSurface t(3, 3);
    t.fill(kLit);
    t.at(1, 1).z = 255;
    t.at(2, 2).z = 510;
    shade_slopes(t.surface, 45.0f, 0.3f);
    const int expected[3][3] = {{384, 204, 256}, {204, 384, 256}, {256, 256, 256}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(t.at(x, y).i, expected[y][x]) << x << ", " << y;
}

TEST(ShadeSlopes, FactorNeverFallsBelowTheFloor) {
    struct Case {
        float floor;
        int i;
    };
    // A 5000 cliff gives k 2372; NaN converts as 0; a huge floor saturates and the result is
    // still the low 16 bits of the wide product.
    const Case cases[] = {{0.3f, 76},
                          {0.0f, 0},
                          {kNaN, 0},
                          {-0.5f, 0xffff & (-128 * 256 >> 8)},
                          {kInf, static_cast<uint16_t>((256LL * INT_MAX) >> 8)}};
    for (const Case &c : cases) {
        TestSurface t(3, 3);
        t.fill(kLit);
        t.at(2, 2).z = 5000;
        shade_slopes(t.surface, 45.0f, c.floor);
        EXPECT_EQ(t.at(1, 1).i, c.i) << c.floor;
    }
}

TEST(ShadeSlopes, OutOfRangeElevationsAreDefined) {
    // A NaN elevation converts the facing slope as 0, which is what 90 degrees gives.
    TestSurface t(16, 16), overhead(16, 16);
    for (TestSurface *s : {&t, &overhead}) {
        context_reseed(s->context, 0.5f);
        terrain_build(s->surface, 60.0f, 220.0f, 0.42f, 4);
    }
    shade_slopes(t.surface, kNaN, 0.3f);
    shade_slopes(overhead.surface, 90.0f, 0.3f);
    EXPECT_EQ(t.pixels(), overhead.pixels());
    for (float elevation : {kInf, -kInf, 1e30f}) shade_slopes(t.surface, elevation, 0.3f);
}

TEST(ShadeSlopes, SurfacesThinnerThanTwoPixelsAreUnchanged) {
    for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
        TestSurface t(w, h);
        t.fill(kLit);
        shade_slopes(t.surface, 45.0f, 0.3f);
        for (const Pixel &p : t.pixels()) EXPECT_EQ(p.i, 256);
    }
}

// Random heights over the whole range, or a landscape as the demo builds it, on a view into a
// wider surface (so rows are not contiguous) with random intensities.
struct RandomLight {
    static constexpr int kLeft = 3, kTop = 2;
    TestSurface parent{83, 61};
    Surface *view;
    std::mt19937 rng{11};

    RandomLight() {
        Rect inside = {kLeft, kTop, 77, 57};
        view = surface_create_view(parent.surface, &inside);
    }
    ~RandomLight() { surface_release(view); }
    Pixel &at(int x, int y) const { return *surface_pixel(view, x, y); }
    void fill(int round) {
        if (round % 3 == 2) {
            context_reseed(parent.context, static_cast<float>(round) / 40.0f);
            terrain_build(parent.surface, 60.0f, 220.0f, 0.42f, 16);
        }
        for (int y = 0; y < parent.h(); ++y)
            for (int x = 0; x < parent.w(); ++x) {
                Pixel &p = parent.at(x, y);
                const uint32_t r = rng();
                p.i = static_cast<uint16_t>(r);
                if (round % 3 == 0) p.z = static_cast<uint16_t>(r >> 16);
                if (round % 3 == 1) p.z = static_cast<uint16_t>(30000 + (r >> 16) % 700);
            }
    }
};

// Sensible elevations, and ones whose facing slope lies far out: near 180 degrees it reaches
// about 2^30, beyond the range in which single precision holds every int.
const float kElevations[] = {45.0f,      30.0f,      0.0f,   0.5f,   1.0f,   10.0f,   60.0f,
                             89.0f,      89.99f,     90.0f,  135.0f, 179.9f, 179.99f, 180.0f,
                             179.99998f, 180.00002f, 200.0f, -30.0f, 1e30f,  kNaN,    kInf};

// shade_slopes as stated, one cell at a time in wide arithmetic.
uint16_t expected_slope_shade(const RandomLight &t, int x, int y, float elevation,
                              float shade_floor) {
    const Pixel &p = t.at(x, y);
    if (x + 1 >= t.view->w || y + 1 >= t.view->h) return p.i;
    const float away = 90.0f - std::max(elevation, 1.0f);
    const int64_t facing = kelvaron::trunc_to_int(
        256.0 * std::tan(static_cast<double>(away + away) * std::numbers::pi / 360.0));
    const int64_t floor = kelvaron::trunc_to_int(static_cast<double>(shade_floor) * 256.0);
    const float a = static_cast<float>(std::llabs(int64_t{t.at(x + 1, y).z} - t.at(x, y + 1).z));
    const float b = static_cast<float>(std::llabs(int64_t{t.at(x + 1, y + 1).z} - p.z - facing));
    const float bb = b * b, aa = a * a;
    const int64_t k = static_cast<int64_t>(std::sqrt(bb + aa) * 0.5f);
    const int64_t factor = std::max(384 - k, floor);
    return static_cast<uint16_t>((p.i * factor) >> 8);
}

// Runs the pass on the view and checks that it changed nothing but the view's intensities, and
// those into `expected`, row by row.
void expect_intensities(RandomLight &t, const std::function<void(Surface *)> &pass,
                        const std::vector<uint16_t> &expected) {
    const TestSurface &parent = t.parent;
    std::vector<Pixel> wanted = parent.pixels();
    for (int y = 0; y < t.view->h; ++y)
        for (int x = 0; x < t.view->w; ++x) {
            const size_t at = static_cast<size_t>((y + t.kTop) * parent.w() + x + t.kLeft);
            wanted[at].i = expected[static_cast<size_t>(y * t.view->w + x)];
        }
    pass(t.view);
    const std::vector<Pixel> got = parent.pixels();
    for (size_t at = 0; at < got.size(); ++at)
        ASSERT_EQ(got[at], wanted[at]) << "x " << at % parent.w() << ", y " << at / parent.w();
}

TEST(ShadeSlopes, MatchesTheRuleOnRandomSurfaces) {
    const float floors[] = {0.3f, 0.0f, 1.0f, 2.0f, -0.5f, -1e7f, -kInf, kInf, kNaN};
    RandomLight t;
    int round = 0;
    for (float elevation : kElevations)
        for (float shade_floor : floors) {
            SCOPED_TRACE(::testing::Message()
                         << "elevation " << elevation << ", floor " << shade_floor);
            t.fill(round++);
            std::vector<uint16_t> expected;
            for (int y = 0; y < t.view->h; ++y)
                for (int x = 0; x < t.view->w; ++x)
                    expected.push_back(expected_slope_shade(t, x, y, elevation, shade_floor));
            expect_intensities(
                t, [&](Surface *s) { shade_slopes(s, elevation, shade_floor); }, expected);
        }
}

// shadow_trace as stated, in wide arithmetic, on the intensities `i` of the view (row by row).
void expected_trace(const RandomLight &t, std::vector<uint16_t> &i, int x, int y, int64_t slope) {
    int64_t level = t.at(x, y).z;
    for (; x < t.view->w && y < t.view->h; ++x, ++y) {
        const int64_t z = t.at(x, y).z;
        level += slope;
        if (level <= z) {
            level = z;
        } else {
            uint16_t &v = i[static_cast<size_t>(y * t.view->w + x)];
            const uint64_t d = static_cast<uint64_t>(level - z);
            v = static_cast<uint16_t>((v * 8192 / (8192 + d) + v * 128 / (128 + d)) >> 1);
        }
    }
}

std::vector<uint16_t> intensities(const RandomLight &t) {
    std::vector<uint16_t> i;
    for (int y = 0; y < t.view->h; ++y)
        for (int x = 0; x < t.view->w; ++x) i.push_back(t.at(x, y).i);
    return i;
}

TEST(CastShadows, MatchesTheRuleOnRandomSurfaces) {
    RandomLight t;
    int round = 0;
    for (float elevation : kElevations)
        for (int repeat = 0; repeat < 3; ++repeat) {
            SCOPED_TRACE(::testing::Message() << "elevation " << elevation);
            t.fill(round++);
            std::vector<uint16_t> expected = intensities(t);
            if (!(elevation >= 90.0f)) {  // NaN casts shadows as 0 degrees
                const int64_t slope = kelvaron::trunc_to_int(
                    256.0 * std::tan(static_cast<double>(elevation + elevation) * std::numbers::pi /
                                     -360.0));
                for (int y = 0; y < t.view->h; ++y) expected_trace(t, expected, 0, y, slope);
                for (int x = 1; x < t.view->w; ++x) expected_trace(t, expected, x, 0, slope);
            }
            expect_intensities(
                t, [&](Surface *s) { cast_shadows(s, elevation); }, expected);
        }
}

TEST(CastShadows, TraceMatchesTheRuleForAnySlope) {
    const int slopes[] = {0,
                          -1,
                          1,
                          -255,
                          255,
                          -14666,
                          14666,
                          -65536,
                          65536,
                          1 << 29,
                          1 << 30,
                          -(1 << 30),
                          INT_MAX,
                          INT_MIN,
                          777777,
                          -777777,
                          (1 << 30) - 1,
                          1 - (1 << 30),
                          (1 << 30) + 1};
    RandomLight t;
    int round = 0;
    for (int slope : slopes) {
        SCOPED_TRACE(::testing::Message() << "slope " << slope);
        t.fill(round++);
        const int x = static_cast<int>(t.rng() % 40), y = static_cast<int>(t.rng() % 30);
        std::vector<uint16_t> expected = intensities(t);
        expected_trace(t, expected, x, y, slope);
        expect_intensities(
            t, [&](Surface *s) { shadow_trace(s, x, y, slope); }, expected);
    }
}

}  // namespace
