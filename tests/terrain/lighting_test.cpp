// Shadows and slope shading.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <utility>

#include "test_surface.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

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

}  // namespace
