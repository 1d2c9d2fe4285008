// Sizes that cannot be allocated: each create refuses them with null, takes no reference and
// leaves the context usable. The allocation hook plays a machine with 64 MiB for one
// allocation, so no test depends on how much memory the machine really has; the sanitizer
// run's leak check proves that nothing of a refused create stays allocated.
#include <gtest/gtest.h>

#include <climits>

#include "support/failing_alloc.h"
#include "pipeline/pipeline.h"
#include "pixels/surface.h"

namespace {

constexpr size_t kLargest = 64u << 20;

struct AllocationLimit : ::testing::Test {
    void SetUp() override {
        context = context_create();
        ASSERT_NE(context, nullptr);
        failing_alloc::fail_above(kLargest);
    }
    void TearDown() override {
        failing_alloc::reset();
        context_release(context);
    }

    // The context claims no room its spans do not have, and can still serve a new Surface.
    void expect_context_usable() {
        EXPECT_EQ(context->refcount, 1);
        if (context->capacity > 0) {
            EXPECT_NE(context->span_a, nullptr);
            EXPECT_NE(context->span_b, nullptr);
        }
        Surface *s = surface_create(context, 321, 241);
        ASSERT_NE(s, nullptr);
        EXPECT_GE(context->capacity, 321);
        surface_release(s);
    }

    RenderContext *context = nullptr;
};

TEST_F(AllocationLimit, SurfacesTooLargeToAllocateAreRefused) {
    const struct {
        int w, h;
    } cases[] = {
        {1 << 20, 1 << 20},  // 8 TiB of pixels: the spans fit, the pixels do not
        {46341, 46341},      // just over 2^31 pixels
        {INT_MAX, 1},        // spans of 16 GiB each
        {1, INT_MAX},        // a 16 GiB column
        {INT_MAX, INT_MAX},  // a byte count beyond size_t
        {1 << 23, 2},        // spans of exactly the limit fit, the pixels not
    };
    for (const auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(surface_create(context, c.w, c.h), nullptr);
        expect_context_usable();
    }
}

TEST_F(AllocationLimit, ReservingSpansTooLargeFailsAndLeavesNoSpans) {
    EXPECT_EQ(context_reserve(context, INT_MAX), -1);
    EXPECT_EQ(context->capacity, 0);
    EXPECT_EQ(context->span_a, nullptr);
    EXPECT_EQ(context->span_b, nullptr);
    expect_context_usable();
}

TEST_F(AllocationLimit, APipelineIsRebuiltOnceARefusedSurfaceHasMovedTheSpans) {
    // The refused Surface grows the spans before its pixels fail, so the working span moves;
    // any setter call points the pipeline at the new one.
    Pipeline *p = pipeline_create(context);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(surface_create(context, 1 << 20, 1 << 20), nullptr);
    EXPECT_EQ(pipeline_set_aux(p, 0), 0);
    EXPECT_EQ(p->cursor, context->span_b);
    EXPECT_EQ(context->refcount, 2);
    pipeline_release(p);
}

}  // namespace
