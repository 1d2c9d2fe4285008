// Channel fill and copy: the examples, and every mask checked against the per-channel rule on
// random surfaces and rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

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

// The pixels of `block` after a copy of `area` of `from` to (dx, dy) of `to`, both surfaces
// lying in `block`, made through a buffer: every source pixel read as it was before the copy.
// Destination pixels outside the destination are not written.
std::vector<Pixel> buffered_copy(const std::vector<Pixel> &block, const Pixel *origin,
                                 const Surface *from, const Rect &area, const Surface *to, int dx,
                                 int dy, int mask) {
    std::vector<Pixel> after = block;
    for (int i = 0; i < area.h; ++i)
        for (int j = 0; j < area.w; ++j) {
            if (dx + j < 0 || dx + j >= to->w || dy + i < 0 || dy + i >= to->h) continue;
            const Pixel *source = surface_pixel(from, area.x + j, area.y + i);
            take_channels(after[surface_pixel(to, dx + j, dy + i) - origin], block[source - origin],
                          mask);
        }
    return after;
}

// Copies within one surface whose areas overlap, moved a little in every direction: each gives
// what a copy through a buffer gives, for rectangles of whole rows or not, every channel or some,
// within the surface itself or between two views of it.
TEST_F(FillCopy, OverlappingCopiesActAsThroughABuffer) {
    const Rect whole = {0, 0, 37, 23};
    const struct {
        Rect source, destination;  // views of `a`; the whole of it means `a` itself
    } views[] = {
        {whole, whole}, {{2, 1, 30, 18}, {3, 2, 30, 18}}, {{5, 4, 20, 12}, {1, 3, 34, 15}}};
    const Rect areas[] = {{0, 0, 0, 0},   // a null rect: the whole source
                          {0, 3, 37, 9},  // whole rows of `a`
                          {2, 3, 10, 7}};
    const int masks[] = {CHAN_ALL, CHAN_Z, CHAN_R | CHAN_I | CHAN_Z};
    for (const auto &v : views) {
        const bool itself = v.source.w == whole.w;
        Surface *from = itself ? a : surface_create_view(a, &v.source);
        Surface *to = itself ? a : surface_create_view(a, &v.destination);
        for (const Rect &given : areas) {
            const bool null_rect = given.w == 0;
            Rect area = null_rect ? Rect{0, 0, from->w, from->h} : given;
            rect_clip(&area, from->w, from->h);  // the rows of `a` are longer than a view's
            for (const int mask : masks)
                for (int moved = 0; moved < 25; ++moved) {
                    const int dx = area.x + moved % 5 - 2, dy = area.y + moved / 5 - 2;
                    SCOPED_TRACE(::testing::Message()
                                 << "source view at " << v.source.x << ", " << v.source.y
                                 << ", rect " << area.x << ", " << area.y << ", " << area.w << " x "
                                 << area.h << " to " << dx << ", " << dy << ", mask " << mask);
                    randomise(a);
                    const std::vector<Pixel> before(a->pixels, a->pixels + 37 * 23);
                    Rect r = area;
                    surface_copy(mask, from, null_rect ? nullptr : &r, to, dx, dy);
                    ASSERT_EQ(std::vector<Pixel>(a->pixels, a->pixels + 37 * 23),
                              buffered_copy(before, a->pixels, from, area, to, dx, dy, mask));
                }
        }
        if (!itself) surface_release(from), surface_release(to);
    }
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
