// Channel fill and copy: the examples, and every mask checked against the per-channel rule on
// random surfaces and rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pixels/surface.h"
#include "support/pixel.h"

namespace {

// The rule as written: every selected channel from the value, one channel at a time.
void take_channels(Pixel &to, const Pixel &from, int mask) {
    if (mask & CHAN_R) to.r = from.r;
    if (mask & CHAN_G) to.g = from.g;
    if (mask & CHAN_B) to.b = from.b;
    if (mask & CHAN_A) to.a = from.a;
    if (mask & CHAN_I) to.i = from.i;
    if (mask & CHAN_Z) to.z = from.z;
}

Pixel random_pixel(std::mt19937 &rng) {
    return Pixel{static_cast<uint8_t>(rng()),  static_cast<uint8_t>(rng()),
                 static_cast<uint8_t>(rng()),  static_cast<uint8_t>(rng()),
                 static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng())};
}

struct FillCopy : ::testing::Test {
    std::mt19937 rng{12345};
    RenderContext *context = context_create();
    Surface *a = surface_create(context, 37, 23);
    Surface *b = surface_create(context, 37, 23);

    void SetUp() override { randomise(a), randomise(b); }
    void TearDown() override {
        surface_release(a);
        surface_release(b);
        context_release(context);
    }
    void randomise(Surface *s) {
        for (int i = 0; i < s->w * s->h; ++i) s->pixels[i] = random_pixel(rng);
    }
    Rect random_rect() {
        std::uniform_int_distribution<int> pos(-10, 45), size(-3, 50);
        return Rect{pos(rng), pos(rng), size(rng), size(rng)};
    }
};

TEST_F(FillCopy, FillMatchesThePerChannelRuleForEveryMask) {
    for (int mask = 0; mask < 0x80; ++mask) {
        for (int trial = 0; trial < 4; ++trial) {
            randomise(a);
            std::memcpy(b->pixels, a->pixels, sizeof(Pixel) * 37 * 23);
            const Pixel value = random_pixel(rng);
            Rect r = random_rect();
            Rect clipped = r;
            const bool any = rect_clip(&clipped, a->w, a->h);
            surface_fill(mask, a, trial == 0 ? nullptr : &r, &value);
            if (trial == 0) clipped = Rect{0, 0, a->w, a->h};
            for (int y = 0; y < a->h; ++y)
                for (int x = 0; x < a->w; ++x) {
                    Pixel expect = *surface_pixel(b, x, y);
                    const bool inside = (trial == 0 || any) && x >= clipped.x &&
                                        x < clipped.x + clipped.w && y >= clipped.y &&
                                        y < clipped.y + clipped.h;
                    if (inside) take_channels(expect, value, mask);
                    ASSERT_EQ(*surface_pixel(a, x, y), expect)
                        << "mask " << mask << " at " << x << "," << y;
                }
            if (trial > 0) {  // the caller's rect holds the clipped one
                EXPECT_EQ(r.x, clipped.x);
                EXPECT_EQ(r.w, clipped.w);
            }
        }
    }
}

TEST_F(FillCopy, CopyMatchesThePerChannelRuleForEveryMask) {
    Surface *expect = surface_create(context, 37, 23);
    for (int mask = 0; mask < 0x80; ++mask) {
        randomise(a);
        randomise(b);
        std::memcpy(expect->pixels, b->pixels, sizeof(Pixel) * 37 * 23);
        Rect r = random_rect();
        Rect clipped = r;
        if (!rect_clip(&clipped, a->w, a->h)) continue;
        // The destination origin must keep the clipped area inside the destination.
        const int dx = (a->w - clipped.w) / 2, dy = (a->h - clipped.h) / 2;
        surface_copy(mask, a, &r, b, dx, dy);
        for (int i = 0; i < clipped.h; ++i)
            for (int j = 0; j < clipped.w; ++j)
                take_channels(*surface_pixel(expect, dx + j, dy + i),
                              *surface_pixel(a, clipped.x + j, clipped.y + i), mask);
        ASSERT_EQ(std::memcmp(b->pixels, expect->pixels, sizeof(Pixel) * 37 * 23), 0)
            << "mask " << mask;
    }
    surface_release(expect);
}

TEST_F(FillCopy, IntensityResetLeavesOtherChannels) {
    const Pixel before = *surface_pixel(a, 36, 22);
    Pixel value{};
    value.i = 256;
    surface_fill(CHAN_I, a, nullptr, &value);
    const Pixel *last = surface_pixel(a, 36, 22);  // the fill covers the last row and column
    EXPECT_EQ(last->i, 256);
    EXPECT_EQ(last->z, before.z);
    EXPECT_EQ(last->r, before.r);
    EXPECT_EQ(last->a, before.a);
}

TEST_F(FillCopy, HighMaskBitsAreIgnored) {
    const Pixel value = random_pixel(rng);
    std::memcpy(b->pixels, a->pixels, sizeof(Pixel) * 37 * 23);
    surface_fill(0x40, a, nullptr, &value);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, sizeof(Pixel) * 37 * 23), 0);
    surface_fill(0x7f, a, nullptr, &value);
    EXPECT_EQ(*surface_pixel(a, 5, 5), value);
}

TEST_F(FillCopy, WholeCopyAndHeightCopy) {
    surface_copy(CHAN_Z, a, nullptr, b, 0, 0);
    EXPECT_EQ(surface_pixel(b, 3, 4)->z, surface_pixel(a, 3, 4)->z);
    EXPECT_NE(std::memcmp(a->pixels, b->pixels, sizeof(Pixel) * 37 * 23), 0);
    surface_copy(CHAN_ALL, a, nullptr, b, 0, 0);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, sizeof(Pixel) * 37 * 23), 0);
}

TEST_F(FillCopy, ClippedSourceLandsAtTheUnmovedDestination) {
    std::memcpy(b->pixels, a->pixels, sizeof(Pixel) * 37 * 23);
    Surface *dest = surface_create(context, 37, 23);
    Rect r{-10, 0, 30, 5};
    surface_copy(CHAN_ALL, a, &r, dest, 0, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.w, 20);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(*surface_pixel(dest, x, 2), *surface_pixel(a, x, 2));
    EXPECT_EQ(surface_pixel(dest, 20, 2)->z, 0);
    surface_release(dest);
}

}  // namespace
