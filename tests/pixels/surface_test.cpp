// Contexts, surfaces, views, reference counting and rectangle clipping.
#include "pixels/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "support/failing_alloc.h"
#include "pipeline/pipeline.h"

namespace {

// Each test gets a fresh context, released in TearDown; a new context starts with spans of
// capacity 100 and one reference.
struct Contexts : ::testing::Test {
    RenderContext *context = context_create();
    void TearDown() override { context_release(context); }
};

// Each surface adds one reference to its context, so two surfaces raise the count from 1 to 3.
// Only a surface wider than the current capacity makes the spans grow.
TEST_F(Contexts, SpansGrowOnlyForWiderSurfaces) {
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->capacity, 100);
    EXPECT_EQ(context->refcount, 1);

    Surface *wide = surface_create(context, 321, 2);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(context->capacity, 321);
    // These pointers are kept so the narrower surface can be shown to leave both spans where they
    // were.
    const Pixel *a = context->span_a, *b = context->span_b;

    Surface *narrow = surface_create(context, 50, 2);
    EXPECT_EQ(context->capacity, 321);
    EXPECT_EQ(context->span_a, a);
    EXPECT_EQ(context->span_b, b);
    EXPECT_EQ(context->refcount, 3);
    surface_release(narrow);
    surface_release(wide);
    EXPECT_EQ(context->refcount, 1);
}

TEST_F(Contexts, ReserveKeepsSpansUntilItMustGrow) {
    // The marker shows that reserving the current capacity keeps the spans and their contents.
    // Reserving 101 grows capacity to exactly the amount asked for.
    context->span_a[0].z = 1234;
    Pixel *a = context->span_a;
    EXPECT_EQ(context_reserve(context, 100), 0);
    EXPECT_EQ(context->span_a, a);
    EXPECT_EQ(context->span_a[0].z, 1234);
    EXPECT_EQ(context_reserve(context, 101), 0);
    EXPECT_EQ(context->capacity, 101);
}

TEST_F(Contexts, FailedReserveReportsNoSpansAndCanBeRetried) {
    // fail_after(n) lets n allocations succeed before one fails. After either failure, both spans
    // are null and capacity is 0, even when span_a was allocated, and a later reserve of 200
    // starts again from that empty state.
    for (int allowed : {0, 1}) {  // the first span fails, or the second
        failing_alloc::fail_after(allowed);
        EXPECT_EQ(context_reserve(context, 500 + allowed), -1);
        failing_alloc::reset();
        EXPECT_EQ(context->capacity, 0);
        EXPECT_EQ(context->span_a, nullptr);
        EXPECT_EQ(context->span_b, nullptr);
        EXPECT_EQ(context_reserve(context, 200), 0);
        EXPECT_EQ(context->capacity, 200);
    }
}

// Spans regrown after a failure are never narrower than a new context's, however narrow the
// surface or the reserve that regrows them.
TEST_F(Contexts, SpansRegrownAfterAFailureHoldAtLeastAHundredPixels) {
    // These widths straddle the default of 100: a width of 1 or 99 regrows the spans to 100, and a
    // width of 101 regrows them to 101.
    for (const int regrow_to : {1, 99, 100, 101}) {
        failing_alloc::fail_after(0);
        EXPECT_EQ(context_reserve(context, 500), -1);
        failing_alloc::reset();
        ASSERT_EQ(context->capacity, 0);
        Surface *narrow = surface_create(context, regrow_to, 1);
        ASSERT_NE(narrow, nullptr);
        EXPECT_EQ(context->capacity, std::max(regrow_to, 100)) << regrow_to;
        surface_release(narrow);
    }
}

// Creating a context allows 0 to 2 allocations to succeed before the failure.
TEST(Allocation, EveryFailedCreateLeavesNothingAllocated) {
    // Each create is tried with every one of its allocations failing in turn; the sanitizer
    // run's leak check proves nothing is left behind, the reference counts prove no holder
    // was counted.
    for (int allowed = 0; allowed < 3; ++allowed) {  // record, span_a, span_b
        failing_alloc::fail_after(allowed);
        EXPECT_EQ(context_create(), nullptr) << allowed;
        failing_alloc::reset();
    }
    RenderContext *context = context_create();
    // Each width, 300 + allowed, is wider than the last, so every attempt has to grow the spans.
    // An attempt that survives its failure point is released, and one that fails must leave the
    // context's count at 1.
    for (int allowed = 0; allowed < 4; ++allowed) {
        failing_alloc::fail_after(allowed);
        Surface *s = surface_create(context, 300 + allowed, 2);
        failing_alloc::reset();
        if (s) {
            surface_release(s);
        } else {
            EXPECT_EQ(context->refcount, 1) << allowed;
        }
    }
    // The first allocation fails for both the view and the pipeline. The parent's count of 1 and
    // the context's count of 2 (itself plus the parent) show that neither failed create took a
    // reference.
    Surface *parent = surface_create(context, 4, 4);
    Rect r{0, 0, 2, 2};
    failing_alloc::fail_after(0);
    EXPECT_EQ(surface_create_view(parent, &r), nullptr);
    EXPECT_EQ(pipeline_create(context), nullptr);
    failing_alloc::reset();
    EXPECT_EQ(parent->refcount, 1);
    EXPECT_EQ(context->refcount, 2);
    surface_release(parent);
    context_release(context);
}

// An owning surface's pitch equals its width, and every channel of every pixel starts at 0.
TEST_F(Contexts, NewSurfaceIsZeroedAndOwnsItsPixels) {
    Surface *s = surface_create(context, 7, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 7);
    EXPECT_EQ(s->h, 5);
    EXPECT_EQ(s->pitch, 7);
    EXPECT_EQ(s->flags, owns_pixels);
    EXPECT_EQ(s->parent, nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const Pixel *p = surface_pixel(s, x, y);
            EXPECT_EQ(p->r | p->g | p->b | p->a | p->i | p->z, 0);
        }
    surface_release(s);
}

// INT_MAX × INT_MAX cannot be multiplied in an int. A refused size takes no reference and grows no
// span.
TEST_F(Contexts, BadSizesCreateNothing) {
    const struct {
        int w, h;
    } cases[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {INT_MAX, INT_MAX}, {INT_MIN, 1}};
    for (auto c : cases) {
        EXPECT_EQ(surface_create(context, c.w, c.h), nullptr) << c.w << " x " << c.h;
        EXPECT_EQ(context->refcount, 1);
    }
    EXPECT_EQ(context->capacity, 100);  // nothing was reserved for a refused size
}

// Releasing the context drops only its creator's hold, from 3 to 2; the two surfaces keep it
// alive.
TEST(Lifetimes, ContextLivesUntilItsLastSurfaceGoes) {
    RenderContext *context = context_create();
    Surface *first = surface_create(context, 4, 4);
    Surface *second = surface_create(context, 4, 4);
    context_release(context);
    EXPECT_EQ(context->refcount, 2);
    surface_release(first);
    EXPECT_EQ(context->refcount, 1);
    surface_release(second);  // frees the context; the sanitizer run checks nothing leaks
}

// A view shares its parent's pitch of 100 and offsets by the rect's corner, so view (3, 2) is
// parent (13, 22).
TEST(Lifetimes, ViewKeepsItsParentAlive) {
    RenderContext *context = context_create();
    Surface *parent = surface_create(context, 100, 100);
    Rect r{10, 20, 30, 40};
    Surface *view = surface_create_view(parent, &r);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->w, 30);
    EXPECT_EQ(view->h, 40);
    EXPECT_EQ(view->pitch, 100);
    EXPECT_EQ(view->flags & owns_pixels, 0);
    EXPECT_EQ(surface_pixel(view, 0, 0), surface_pixel(parent, 10, 20));
    EXPECT_EQ(surface_pixel(view, 3, 2), surface_pixel(parent, 13, 22));

    // A view of a view looks into the same pixels.
    Rect inner{1, 1, 2, 2};
    // The offsets add up: inner (1, 1) inside (10, 20) lands on parent (11, 21).
    Surface *nested = surface_create_view(view, &inner);
    EXPECT_EQ(surface_pixel(nested, 0, 0), surface_pixel(parent, 11, 21));
    surface_release(nested);

    surface_release(parent);
    // Releasing the parent leaves the one reference held by the view, whose writes still land at
    // parent index 20 × 100 + 10.
    EXPECT_EQ(parent->refcount, 1);  // the view still holds it
    surface_pixel(view, 0, 0)->z = 7;
    EXPECT_EQ(parent->pixels[20 * 100 + 10].z, 7);
    context_release(context);
    surface_release(view);  // frees parent pixels, parent, view and the context
}

// One clipping case: the input rect, the expected return, and the rect as rect_clip leaves it.
struct ClipCase {
    Rect in;
    bool result;
    Rect out;
};

TEST(RectClip, ClipsAgainstTheSurface) {
    // Clipping {-10, -5, 30, 20} moves the corner to 0 and shortens it to 20 × 15. An empty result
    // still rewrites the size: x 150 gives width 100 - 150 = -50.
    const ClipCase cases[] = {
        {{-10, -5, 30, 20}, true, {0, 0, 20, 15}},    {{90, 0, 20, 10}, true, {90, 0, 10, 10}},
        {{0, 0, 100, 100}, true, {0, 0, 100, 100}},   {{100, 0, 10, 10}, false, {100, 0, 0, 10}},
        {{150, 0, 10, 10}, false, {150, 0, -50, 10}}, {{0, 0, 0, 10}, false, {0, 0, 0, 10}},
        {{0, 99, 10, 5}, true, {0, 99, 10, 1}},       {{0, 100, 10, 5}, false, {0, 100, 10, 0}},
    };
    for (const auto &c : cases) {
        Rect r = c.in;
        EXPECT_EQ(rect_clip(&r, 100, 100) != 0, c.result) << c.in.x << "," << c.in.y;
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
        EXPECT_EQ(r.w, c.out.w);
        EXPECT_EQ(r.h, c.out.h);
    }
}

// Adding INT_MAX - 5 and INT_MAX would overflow an int. INT_MIN + INT_MAX is -1, which ends before
// column 0, and {-5, -5} clips to the whole 100 × 100.
TEST(RectClip, ExtremeRectanglesDoNotOverflow) {
    Rect r{INT_MAX - 5, 0, INT_MAX, 10};
    EXPECT_FALSE(rect_clip(&r, 100, 100));
    Rect whole{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_FALSE(rect_clip(&whole, 100, 100));
    Rect big{-5, -5, INT_MAX, INT_MAX};
    EXPECT_TRUE(rect_clip(&big, 100, 100));
    EXPECT_EQ(big.w, 100);
    EXPECT_EQ(big.h, 100);
}

}  // namespace
