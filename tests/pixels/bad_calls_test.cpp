// Calls that the header allows but that ask for what a surface cannot give: rectangles outside
// their surfaces, copies reaching past the destination, null objects, long chains of views. None
// may touch memory outside a buffer; where the call makes sense in part, that part is done.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "pixels/surface.h"

namespace {

struct BadCalls : ::testing::Test {
    RenderContext *context = context_create();
    void TearDown() override { context_release(context); }

    // A surface whose every pixel has z = its index and r = tag.
    Surface *numbered(int w, int h, uint8_t tag) {
        Surface *s = surface_create(context, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Pixel *p = surface_pixel(s, x, y);
                p->z = static_cast<uint16_t>(y * w + x);
                p->r = tag;
            }
        return s;
    }
};

TEST_F(BadCalls, ViewsMustLieWhollyInsideTheirParent) {
    Surface *parent = surface_create(context, 10, 8);
    const Rect refused[] = {{-1, 0, 5, 5},      {0, -1, 5, 5},       {6, 0, 5, 5},
                            {0, 4, 5, 5},       {0, 0, 0, 5},        {0, 0, 5, 0},
                            {0, 0, -3, 5},      {INT_MAX, 0, 1, 1},  {1, 1, INT_MAX, 1},
                            {INT_MIN, 0, 4, 4}, {0, INT_MIN, 4, 4}, {5, 5, INT_MAX, INT_MAX}};
    for (const Rect &r : refused) {
        Rect rect = r;
        EXPECT_EQ(surface_create_view(parent, &rect), nullptr) << r.x << ", " << r.y << ", " << r.w
                                                               << ", " << r.h;
    }
    EXPECT_EQ(parent->refcount, 1);
    EXPECT_EQ(context->refcount, 2);
    EXPECT_EQ(surface_create_view(parent, nullptr), nullptr);
    EXPECT_EQ(surface_create_view(nullptr, &refused[0]), nullptr);

    const Rect whole = {0, 0, 10, 8}, corner = {9, 7, 1, 1};
    Surface *a = surface_create_view(parent, &whole);
    Surface *b = surface_create_view(parent, &corner);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(surface_pixel(b, 0, 0), surface_pixel(parent, 9, 7));
    surface_release(b);
    surface_release(a);
    surface_release(parent);
}

// The destination is a view into the middle of a larger surface, so a write past the view's
// edges would change the parent's pixels around it.
TEST_F(BadCalls, CopiesWriteOnlyTheDestinationAreaInsideTheDestination) {
    Surface *parent = numbered(20, 20, 1);
    const Rect middle = {5, 5, 10, 10};
    Surface *destination = surface_create_view(parent, &middle);
    Surface *source = numbered(6, 6, 2);
    struct Case {
        int dx, dy;
        int written;  // destination pixels that take source pixels
    };
    const Case cases[] = {{-3, 0, 18},      {7, 2, 18},       {0, 8, 12},        {-2, -2, 16},
                          {9, 9, 1},        {10, 0, 0},       {0, -6, 0},        {INT_MAX, 0, 0},
                          {INT_MIN, 0, 0},  {0, INT_MAX, 0},  {INT_MAX - 2, INT_MIN, 0}, {2, 2, 36}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        const Pixel background = {1, 0, 0, 0, 0, 7};
        surface_fill(CHAN_ALL, parent, nullptr, &background);
        for (const int mask : {int{CHAN_ALL}, CHAN_R | CHAN_Z}) {
            surface_copy(mask, source, nullptr, destination, c.dx, c.dy);
            int written = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) {
                    const Pixel *p = surface_pixel(parent, x, y);
                    const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
                    if (p->r == 2) {
                        ++written;
                        ASSERT_TRUE(inside) << x << ", " << y;
                        // destination (x, y) of the view takes source (x - dx, y - dy)
                        const int sx = x - 5 - c.dx, sy = y - 5 - c.dy;
                        ASSERT_EQ(p->z, sy * 6 + sx);
                    }
                }
            EXPECT_EQ(written, c.written);
        }
    }
    surface_release(source);
    surface_release(destination);
    surface_release(parent);
}

TEST_F(BadCalls, CopyFromAClippedSourceKeepsItsDestinationPosition) {
    // Source rect (-10, 0, 30, 5) clips to columns 0..19; they land at destination column 0 on.
    Surface *source = numbered(20, 5, 2);
    Surface *destination = numbered(12, 5, 1);
    Rect rect = {-10, 0, 30, 5};
    surface_copy(CHAN_ALL, source, &rect, destination, 0, 0);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(surface_pixel(destination, x, 4)->z, 4 * 20 + x) << x;
    surface_release(destination);
    surface_release(source);
}

TEST_F(BadCalls, ASurfaceCopiedOntoItselfStaysInItsBuffer) {
    Surface *s = numbered(8, 8, 1);
    surface_copy(CHAN_ALL, s, nullptr, s, 0, 3);
    EXPECT_EQ(surface_pixel(s, 5, 7)->z, 4 * 8 + 5);  // row 4 moved down by 3
    surface_copy(CHAN_ALL, s, nullptr, s, -2, 0);
    Rect part = {1, 1, 4, 4};
    surface_copy(CHAN_Z, s, &part, s, 2, 2);
    surface_release(s);
}

TEST_F(BadCalls, NullObjectsAreRefusedOrIgnored) {
    const Pixel value{};
    Rect rect = {0, 0, 1, 1};
    EXPECT_EQ(surface_create(nullptr, 4, 4), nullptr);
    EXPECT_EQ(context_reserve(nullptr, 10), -1);
    surface_release(nullptr);
    context_release(nullptr);
    surface_fill(CHAN_ALL, nullptr, &rect, &value);
    Surface *s = surface_create(context, 4, 4);
    surface_fill(CHAN_ALL, s, nullptr, nullptr);
    surface_copy(CHAN_ALL, nullptr, nullptr, s, 0, 0);
    surface_copy(CHAN_ALL, s, nullptr, nullptr, 0, 0);
    context_reseed(nullptr, 0.5f);
    EXPECT_EQ(random_below(nullptr, 10), 0u);
    EXPECT_EQ(lcg_next(nullptr), 0u);
    EXPECT_EQ(pm_next(nullptr), 0u);
    EXPECT_EQ(rect_clip(nullptr, 4, 4), 0);
    surface_release(s);
}

TEST_F(BadCalls, AnyDepthOfViewsOfViewsIsReleased) {
    // Far deeper than a stack of recursive releases would survive.
    Surface *s = surface_create(context, 2, 2);
    const Rect whole = {0, 0, 2, 2};
    for (int k = 0; k < 300000; ++k) {
        Surface *view = surface_create_view(s, &whole);
        ASSERT_NE(view, nullptr);
        surface_release(s);  // the view keeps it
        s = view;
    }
    surface_release(s);
    EXPECT_EQ(context->refcount, 1);
}

}  // namespace
