// Water and haze: raise_below and blend_below, and the passes built on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

#include "floats.h"
#include "ground.h"
#include "support/test_surface.h"
#include "terrain/terrain.h"

namespace {

// Copies the ground pixel with only its height replaced; a z outside 0..65535 keeps its low 16
// bits.
Pixel ground_at(int z) {
    Pixel p = kGroundPixel;
    p.z = static_cast<uint16_t>(z);
    return p;
}

// The result of one pass on a single ground-coloured pixel at height z.
Pixel after(const std::function<void(Surface *)> &pass, int z) {
    // A 1 x 1 surface, so the returned pixel is the only one the pass can have touched.
    TestSurface t(1, 1);
    t.fill(ground_at(z));
    pass(t.surface);
    return t.at(0, 0);
}

// Level 10 puts the water surface at 2560, and each lower height rises by 96/256 of its depth: 0
// becomes 2560 × 96 >> 8 = 960, and 1000 becomes 1000 + (1560 × 96 >> 8) = 1585. Heights at or
// above 2560 stay as they were.
TEST(FlattenWater, RaisesHeightsBelowTheLevelPartWayUp) {
    struct Case {
        int z, raised;
    };
    const Case cases[] = {{0, 960},     {1000, 1585}, {2559, 2559},
                          {2560, 2560}, {2561, 2561}, {65535, 65535}};
    for (const Case &c : cases)
        EXPECT_EQ(after([](Surface *s) { flatten_water(s, 10); }, c.z), ground_at(c.raised)) << c.z;
}

// With the same weight of 96, a level of 257 gives a reference of 65792, whose low 16 bits are
// 256, so 0 rises to 96. Levels of -1 and INT_MAX both leave 65280, and 65280 × 96 >> 8 = 24480.
TEST(FlattenWater, LevelIsKeptToSixteenBits) {
    struct Case {
        int level, raised_from_0;  // reference z = level × 256, low 16 bits
    };
    const Case cases[] = {{256, 0}, {-1, 24480}, {INT_MAX, 24480}, {INT_MIN, 0}, {257, 96}};
    for (const Case &c : cases)
        EXPECT_EQ(after([&](Surface *s) { flatten_water(s, c.level); }, 0).z, c.raised_from_0)
            << c.level;
}

// Water colours heights up to its level of 2560, and haze up to 38400. At 2559 and 2560 the water
// colours match because the depth gain is 0 for depths below 32, so only the reference alpha
// weighs in. Haze at 38400 or above is the ground unchanged, because its reference alpha is 0.
TEST(WaterAndHaze, ColourGroundPixelsByDepth) {
    auto water = [](Surface *s) { tint_water(s, 45.0f, 10); };
    // Builds a haze pass for a given amount, so several amounts can share the sun elevation of 45.
    auto haze = [](float amount) { return [amount](Surface *s) { apply_haze(s, 45.0f, amount); }; };
    struct Case {
        const char *what;
        std::function<void(Surface *)> pass;
        int z;
        Pixel expected;  // z -1: the ground pixel unchanged
    };
    const Case cases[] = {
        {"water", water, 0, {109, 117, 136, 255, 161, 0}},
        {"water", water, 2000, {129, 121, 120, 255, 198, 2000}},
        {"water", water, 2559, {135, 123, 116, 255, 209, 2559}},
        {"water", water, 2560, {135, 123, 116, 255, 209, 2560}},
        {"water", water, 2561, ground_at(2561)},
        {"haze 140", haze(140), 0, {255, 192, 255, 255, 84, 0}},
        {"haze 140", haze(140), 20000, {208, 160, 176, 255, 168, 20000}},
        {"haze 140", haze(140), 38400, ground_at(38400)},
        {"haze 140", haze(140), 38401, ground_at(38401)},
        {"haze 0", haze(0), 25600, {168, 133, 110, 255, 240, 25600}},
        {"haze 140", haze(140), 25600, {193, 150, 151, 255, 195, 25600}},
        {"haze 256", haze(256), 25600, {255, 192, 255, 255, 84, 25600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(after(c.pass, c.z), c.expected) << c.what << " at " << c.z;
}

// Each pass is blend_below of its reference pixel with its depth factor k: checked over every
// height 0..65535 against the stated reference and k. Out-of-range arguments convert as NaN to 0
// and beyond the range to the nearest int limit.
TEST(WaterAndHaze, PassesBlendTheirReferenceWithTheirDepthFactor) {
    struct Case {
        const char *what;
        std::function<void(Surface *)> pass;
        Pixel reference;
        int k;
    };
    // Returns a water pass with its elevation and level fixed, so one case can vary either of
    // them.
    auto water = [](float elevation, int level) {
        return [=](Surface *s) { tint_water(s, elevation, level); };
    };
    auto haze = [](float elevation, float amount) {
        return [=](Surface *s) { apply_haze(s, elevation, amount); };
    };
    // The water reference has alpha 80 as its starting weight, an intensity that varies with
    // elevation, and its height at the water level.
    auto water_ref = [](int i, int z) {
        return Pixel{80, 112, 160, 80, static_cast<uint16_t>(i), static_cast<uint16_t>(z)};
    };
    // The haze reference starts from alpha 0 and always stands at height 38400.
    auto haze_ref = [](int i) { return Pixel{255, 192, 255, 0, static_cast<uint16_t>(i), 38400}; };
    // Each k is the divisor blend_below uses: the weight gained per unit of depth is 65536 / k.
    // For example, haze 45/140 uses 141, while a NaN argument gives a k of 0, which counts as 1.
    const Case cases[] = {
        {"water 45", water(45, 10), water_ref(106, 2560), 31},
        {"water 0", water(0, 10), water_ref(0, 2560), 48},
        {"water 90", water(90, 10), water_ref(200, 2560), 24},
        {"water level 300", water(45, 300), water_ref(106, 11264), 31},  // 76800 wraps
        {"water level -1", water(45, -1), water_ref(106, 65280), 31},
        {"water NaN", water(kNaN, 10), water_ref(0, 2560), 0},
        {"water inf", water(kInf, 10), water_ref(0, 2560), 0},
        {"haze 45/140", haze(45, 140), haze_ref(84), 141},
        {"haze 45/0", haze(45, 0), haze_ref(84), 548},
        {"haze 45/256", haze(45, 256), haze_ref(84), 36},
        {"haze 90/140", haze(90, 140), haze_ref(120), 115},
        {"haze -90/140", haze(-90, 140), haze_ref(0), 295},  // negative intensity gives 0
        {"haze NaN", haze(45, kNaN), haze_ref(84), 0},
        {"haze inf", haze(45, kInf), haze_ref(84), INT_MAX},
        {"haze -inf", haze(45, -kInf), haze_ref(84), INT_MAX},
        {"haze sun NaN", haze(kNaN, 140), haze_ref(0), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // 256 × 256 pixels with heights y × 256 + x hold every height from 0 to 65535 exactly
        // once.
        TestSurface passed(256, 256), blended(256, 256);
        for (TestSurface *t : {&passed, &blended}) {
            t->fill(kGroundPixel);
            t->set_heights([](int x, int y) { return y * 256 + x; });
        }
        c.pass(passed.surface);
        // The same surface blended directly with the stated reference and k must come out
        // identical, pixel for pixel.
        blend_below(blended.surface, nullptr, &c.reference, c.k);
        EXPECT_EQ(passed.pixels(), blended.pixels());
    }
}

TEST(BlendBelow, WeightGrowsWithDepthUpToTheReference) {
    // The reference has height 65535 and alpha 0, so a pixel's weight comes from depth alone.
    const Pixel violet = {255, 192, 255, 0, 84, 65535};
    struct Case {
        int k, z;
        Pixel expected;
    };
    const Case cases[] = {
        {512, 0, {207, 159, 174, 255, 170, 0}},  // f = 65535 × 128 >> 16 = 127
        {INT_MAX, 0, ground_at(0)},              // no gain with depth: f stays at alpha 0
        {1, 65535 - 256, {255, 192, 255, 255, 84, 65279}},  // f reaches 256 at depth 256
        {1, 65535 - 200, {234, 178, 220, 255, 121, 65335}},
        {1, 0, {255, 192, 255, 255, 84, 0}},  // depth × 65536 beyond int: still f 256
        {0, 0, {255, 192, 255, 255, 84, 0}},  // k of 0 or below counts as 1
        {INT_MIN, 0, {255, 192, 255, 255, 84, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(after([&](Surface *s) { blend_below(s, nullptr, &violet, c.k); }, c.z),
                  c.expected)
            << "k " << c.k << " at " << c.z;
}

TEST(RaiseBelow, WeightIsAFractionOfTheDepthInWideArithmetic) {
    // Only z matters here: a pixel at 0 moves by 1000 × weight >> 8. That gives 375 at weight 96,
    // and at 512 it overshoots to 2000.
    const Pixel reference = {0, 0, 0, 0, 0, 1000};
    struct Case {
        int weight, z;
    };
    const Case cases[] = {
        {96, 375},
        {256, 1000},
        {512, 2000},
        {0, 0},
        {-256, static_cast<uint16_t>(-1000)},
        {INT_MAX, static_cast<uint16_t>((1000LL * INT_MAX) >> 8)},
        {INT_MIN, static_cast<uint16_t>((1000LL * INT_MIN) >> 8)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(after([&](Surface *s) { raise_below(s, nullptr, &reference, c.weight); }, 0).z,
                  c.z)
            << c.weight;
}

// Both internal operations take a rectangle as surface_fill does: clipped in place, null for the
// whole surface, nothing at all when the clipped rectangle is empty.
TEST(BelowOperations, RectangleIsClippedInPlaceAndNullIsTheWholeSurface) {
    const Pixel reference = {255, 255, 255, 255, 0, 1000};
    struct Operation {
        const char *name;
        void (*apply)(Surface *, Rect *, const Pixel *);
    };
    // Raise with weight 256 lifts every pixel from 0 exactly to 1000. Blend with k 10 and a white
    // reference of alpha 255 changes the colour. Either way, every pixel it touches differs from
    // the ground.
    const Operation operations[] = {
        {"raise", [](Surface *s, Rect *r, const Pixel *p) { raise_below(s, r, p, 256); }},
        {"blend", [](Surface *s, Rect *r, const Pixel *p) { blend_below(s, r, p, 10); }},
    };
    struct Case {
        bool null_rect;
        Rect given, clipped;
        bool inside_changes;
    };
    const Case cases[] = {
        {true, {}, {0, 0, 6, 5}, true},
        {false, {-2, 1, 4, 10}, {0, 1, 2, 4}, true},
        {false, {6, 0, 3, 3}, {}, false},  // wholly to the right
        {false, {1, 1, 0, 2}, {}, false},  // no width
    };
    for (const Operation &op : operations)
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << op.name << " rect " << c.given.x << ", " << c.given.y << ", "
                         << c.given.w << ", " << c.given.h);
            TestSurface t(6, 5);
            t.fill(ground_at(0));
            Rect rect = c.given;
            op.apply(t.surface, c.null_rect ? nullptr : &rect, &reference);
            // The rectangle is checked only when something was drawn; what an empty clip leaves in
            // it is not asserted.
            if (!c.null_rect && c.inside_changes) {
                EXPECT_EQ(rect.x, c.clipped.x);
                EXPECT_EQ(rect.y, c.clipped.y);
                EXPECT_EQ(rect.w, c.clipped.w);
                EXPECT_EQ(rect.h, c.clipped.h);
            }
            const Rect &area = c.clipped;
            for (int y = 0; y < t.h(); ++y)
                for (int x = 0; x < t.w(); ++x) {
                    const bool inside = c.inside_changes && x >= area.x && x < area.x + area.w &&
                                        y >= area.y && y < area.y + area.h;
                    // A pixel must differ from the ground exactly when it lies in the clipped
                    // area.
                    EXPECT_EQ(t.at(x, y) == ground_at(0), !inside) << x << ", " << y;
                }
        }
}

// The two operations as stated, one pixel and one channel at a time, in wide arithmetic.
Pixel raised(Pixel p, const Pixel &reference, int weight) {
    // Heights above the reference are left alone; the product is taken in 64 bits and the sum is
    // cut to 16 bits.
    if (reference.z >= p.z)
        p.z = static_cast<uint16_t>(p.z + ((int64_t{reference.z - p.z} * weight) >> 8));
    return p;
}

Pixel blended(Pixel p, const Pixel &reference, int k) {
    // Only pixels strictly above the reference are skipped; a pixel at its height still takes the
    // reference alpha as its weight.
    if (reference.z < p.z) return p;
    // A k of 0 or below gives the same gain as k 1.
    const int64_t d = k > 0 ? 65536 / k : 65536;
    // The reference alpha, which can be up to 255, plus the depth gain is capped at 256, the point
    // where the reference colour replaces the pixel's.
    const int64_t f = std::min<int64_t>(reference.a + (((reference.z - p.z) * d) >> 16), 256);
    auto mix = [f](int64_t theirs, int64_t ours) { return (theirs * f + ours * (256 - f)) >> 8; };
    p.r = static_cast<uint8_t>(mix(reference.r, p.r));
    p.g = static_cast<uint8_t>(mix(reference.g, p.g));
    p.b = static_cast<uint8_t>(mix(reference.b, p.b));
    // Intensity is mixed like the colours, while alpha and height are kept.
    p.i = static_cast<uint16_t>(mix(reference.i, p.i));
    return p;
}

// Both operations on random pixels, in random rectangles of a view (so rows are not contiguous)
// with random references and weights, against the rule applied pixel by pixel.
TEST(BelowOperations, MatchTheRuleOnRandomPixels) {
    // A fixed seed makes every round repeat exactly from run to run.
    std::mt19937 rng(7);
    // One draw supplies the four bytes r, g, b and a; a second supplies i and z.
    auto random_pixel = [&] {
        const uint32_t a = rng(), b = rng();
        return Pixel{static_cast<uint8_t>(a),       static_cast<uint8_t>(a >> 8),
                     static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 24),
                     static_cast<uint16_t>(b),      static_cast<uint16_t>(b >> 16)};
    };
    const int weights[] = {0, 1, 10, 31, 96, 141, 256, 548, 65536, -256, INT_MAX, INT_MIN};
    // The view is 61 x 33 at an offset of 0 to 4 each way, so it always lies inside the 70 x 40
    // parent and its rows have gaps between them.
    TestSurface parent(70, 40);
    for (int round = 0; round < 60; ++round) {
        Rect inside = {static_cast<int>(rng() % 5), static_cast<int>(rng() % 5), 61, 33};
        Surface *view = surface_create_view(parent.surface, &inside);
        // The whole parent is refilled each round, so a write outside the view would show against
        // its own fresh value.
        for (int y = 0; y < parent.h(); ++y)
            for (int x = 0; x < parent.w(); ++x) parent.at(x, y) = random_pixel();
        const std::vector<Pixel> before = parent.pixels();
        const Pixel reference = random_pixel();
        const int weight = weights[round % std::size(weights)];
        const bool blend = round % 2 == 0;
        // The rectangle may start up to 5 before the view, reach past it, or have zero size, so it
        // exercises both clipping and empty areas.
        Rect rect = {static_cast<int>(rng() % 70) - 5, static_cast<int>(rng() % 40) - 5,
                     static_cast<int>(rng() % 70), static_cast<int>(rng() % 40)};
        Rect area = rect;
        // Clipping a copy predicts the area, and the return value tells whether anything at all
        // should change.
        const bool any = rect_clip(&area, view->w, view->h);
        if (blend) {
            blend_below(view, &rect, &reference, weight);
        } else {
            raise_below(view, &rect, &reference, weight);
        }
        for (int y = 0; y < parent.h(); ++y)
            for (int x = 0; x < parent.w(); ++x) {
                // Converts a parent position into view coordinates, so it can be tested against
                // the clipped area.
                const int vx = x - inside.x, vy = y - inside.y;
                const bool in = any && vx >= area.x && vx < area.x + area.w && vy >= area.y &&
                                vy < area.y + area.h;
                const Pixel was = before[static_cast<size_t>(y * parent.w() + x)];
                const Pixel expected = !in     ? was
                                       : blend ? blended(was, reference, weight)
                                               : raised(was, reference, weight);
                ASSERT_EQ(parent.at(x, y), expected) << (blend ? "blend" : "raise") << " weight "
                                                     << weight << " at " << x << ", " << y;
            }
        surface_release(view);
    }
}

}  // namespace
