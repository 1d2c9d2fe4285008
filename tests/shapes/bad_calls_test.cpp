// Shapes and scenes asked for what they cannot draw: null objects, a surface whose context lost
// its spans (growing them for a wider surface failed), a pipeline on another context with
// narrower spans. Nothing may be touched outside a buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "shapes/shapes.h"
#include "support/failing_alloc.h"

namespace {

void draw_every_shape(Pipeline *p, Surface *s, const Pixel *colour) {
    draw_box(p, s, 1.0f, 1.0f, 300.0f, 5.0f, colour);
    draw_disc(p, s, 20.0f, 5.0f, 30.0f, colour);
    draw_cone(p, s, 20.0f, 5.0f, 30.0f, 4000.0f, colour);
    draw_paraboloid(p, s, 20.0f, 5.0f, 30.0f, 20.0f, colour);
    draw_dome(p, s, 20.0f, 5.0f, 30.0f, 30.0f, colour);
}

TEST(ShapeBadCalls, NullObjectsDrawNothing) {
    RenderContext *context = context_create();
    Surface *s = surface_create(context, 64, 16);
    Pipeline *p = pipeline_create(context);
    const Pixel colour = {10, 20, 30, 0, 0, 40000};
    draw_every_shape(nullptr, s, &colour);
    draw_every_shape(p, nullptr, &colour);
    draw_every_shape(p, s, nullptr);
    draw_random_scene(nullptr, s, 30);
    draw_random_scene(p, nullptr, 30);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(surface_pixel(s, 63, y)->z, 0);
    pipeline_release(p);
    surface_release(s);
    context_release(context);
}

TEST(ShapeBadCalls, ASurfaceWhoseContextLostItsSpansDrawsNothing) {
    RenderContext *context = context_create();
    Surface *s = surface_create(context, 200, 16);
    Pipeline *p = pipeline_create(context);
    failing_alloc::fail_after(1);  // the record, then not the wider spans
    EXPECT_EQ(surface_create(context, 400, 1), nullptr);
    failing_alloc::reset();
    ASSERT_EQ(context->capacity, 0);
    const Pixel colour = {10, 20, 30, 0, 0, 40000};
    draw_every_shape(p, s, &colour);
    draw_random_scene(p, s, 30);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(surface_pixel(s, 5, y)->z, 0);
    pipeline_release(p);
    surface_release(s);
    context_release(context);
}

TEST(ShapeBadCalls, APipelineOnNarrowerSpansDrawsWhatItsOwnContextWould) {
    // The surface's context holds runs of 300 pixels, the pipeline's only 100.
    RenderContext *wide = context_create(), *narrow = context_create();
    Surface *a = surface_create(wide, 300, 40), *b = surface_create(wide, 300, 40);
    Pipeline *on_narrow = pipeline_create(narrow), *on_wide = pipeline_create(wide);
    for (Pipeline *p : {on_narrow, on_wide}) pipeline_set_flags(p, PIPE_BLEND_R | PIPE_Z_WRITE);
    const Pixel colour = {200, 20, 30, 0, 0, 30000};
    draw_every_shape(on_narrow, a, &colour);
    draw_every_shape(on_wide, b, &colour);
    context_reseed(wide, 0.3f);
    draw_random_scene(on_narrow, a, 30);
    context_reseed(wide, 0.3f);
    draw_random_scene(on_wide, b, 30);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, sizeof(Pixel) * 300 * 40), 0);
    pipeline_release(on_wide);
    pipeline_release(on_narrow);
    surface_release(b);
    surface_release(a);
    context_release(narrow);
    context_release(wide);
}

}  // namespace
