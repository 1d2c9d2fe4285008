// Water and haze: raise_below and blend_below, and the passes built on them.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>

#include "test_surface.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Pixel ground_at(int z) {
    Pixel p = kGroundPixel;
    p.z = static_cast<uint16_t>(z);
    return p;
}

// The result of one pass on a single ground-coloured pixel at height z.
Pixel after(const std::function<void(Surface *)> &pass, int z) {
    TestSurface t(1, 1);
    t.fill(ground_at(z));
    pass(t.surface);
    return t.at(0, 0);
}

TEST(FlattenWater, RaisesHeightsBelowTheLevelPartWayUp) {
    struct Case {
        int z, raised;
    };
    const Case cases[] = {{0, 960},     {1000, 1585}, {2559, 2559},
                          {2560, 2560}, {2561, 2561}, {65535, 65535}};
    for (const Case &c : cases)
        EXPECT_EQ(after([](Surface *s) { flatten_water(s, 10); }, c.z), ground_at(c.raised)) << c.z;
}

TEST(FlattenWater, LevelIsKeptToSixteenBits) {
    struct Case {
        int level, raised_from_0;  // reference z = level × 256, low 16 bits
    };
    const Case cases[] = {{256, 0}, {-1, 24480}, {INT_MAX, 24480}, {INT_MIN, 0}, {257, 96}};
    for (const Case &c : cases)
        EXPECT_EQ(after([&](Surface *s) { flatten_water(s, c.level); }, 0).z, c.raised_from_0)
            << c.level;
}

TEST(WaterAndHaze, ColourGroundPixelsByDepth) {
    auto water = [](Surface *s) { tint_water(s, 45.0f, 10); };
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
    auto water = [](float elevation, int level) {
        return [=](Surface *s) { tint_water(s, elevation, level); };
    };
    auto haze = [](float elevation, float amount) {
        return [=](Surface *s) { apply_haze(s, elevation, amount); };
    };
    auto water_ref = [](int i, int z) {
        return Pixel{80, 112, 160, 80, static_cast<uint16_t>(i), static_cast<uint16_t>(z)};
    };
    auto haze_ref = [](int i) { return Pixel{255, 192, 255, 0, static_cast<uint16_t>(i), 38400}; };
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
        TestSurface passed(256, 256), blended(256, 256);
        for (TestSurface *t : {&passed, &blended}) {
            t->fill(kGroundPixel);
            t->set_heights([](int x, int y) { return y * 256 + x; });
        }
        c.pass(passed.surface);
        blend_below(blended.surface, nullptr, &c.reference, c.k);
        EXPECT_EQ(passed.pixels(), blended.pixels());
    }
}

TEST(BlendBelow, WeightGrowsWithDepthUpToTheReference) {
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
                    EXPECT_EQ(t.at(x, y) == ground_at(0), !inside) << x << ", " << y;
                }
        }
}

}  // namespace
