#include <cstring>
#include <utility>

#include "shape_fixture.h"

namespace {

// Both generator states after `draws` calls of random_below on a context reseeded with `seed`.
// Each call steps both generators once whatever its bound, so equal states mean equal counts.
std::pair<uint32_t, uint32_t> generators_after(float seed, int draws) {
    RenderContext *reference = context_create();
    context_reseed(reference, seed);
    for (int i = 0; i < draws; ++i) random_below(reference, 1);
    const std::pair<uint32_t, uint32_t> states{reference->lcg_state, reference->pm_state};
    context_release(reference);
    return states;
}

std::pair<uint32_t, uint32_t> generators(const RenderContext *context) {
    return {context->lcg_state, context->pm_state};
}

TEST(SceneColour, TurnsSlowlyAroundGrey) {
    const int expected[][3] = {{128, 145, 110}, {144, 129, 110}, {146, 111, 125}};
    for (int k = 0; k < 3; ++k) {
        const Pixel colour = scene_colour(k);
        EXPECT_EQ(colour.r, expected[k][0]) << k;
        EXPECT_EQ(colour.g, expected[k][1]) << k;
        EXPECT_EQ(colour.b, expected[k][2]) << k;
        EXPECT_EQ(colour.a + colour.i + colour.z, 0) << k;
    }
}

TEST_F(ShapeTest, SceneDrawsFivePerBoxConeParaboloidAndFourPerDiscDome) {
    const struct {
        int count, draws;
    } cases[] = {{30, 138}, {7, 23}, {5, 23}, {4, 0}, {0, 0}, {-7, 0}};
    use_surface(321, 241);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        runs.clear();
        context_reseed(context, 0.5f);
        draw_random_scene(&recorder, surface, c.count);
        EXPECT_EQ(generators(context), generators_after(0.5f, c.draws));
        EXPECT_EQ(runs.empty(), c.draws == 0);
    }
}

// One shape of each kind, drawn by hand with the draws in the documented order, gives the same
// runs as the scene.
TEST_F(ShapeTest, SceneOfSevenDrawsOneShapeOfEachKindInOrder) {
    use_surface(200, 160);
    context_reseed(context, 0.25f);
    draw_random_scene(&recorder, surface, 7);
    const std::vector<RecordedRun> scene_runs = std::move(runs);

    runs.clear();
    context_reseed(context, 0.25f);
    auto rb = [this](uint32_t n) { return static_cast<int>(random_below(context, n)); };
    const int w = surface->w, h = surface->h;
    Pixel colour = scene_colour(0);
    {
        const int width = rb(80) + 10, height = rb(80) + 10;
        const int x = rb(w - width), y = rb(h - height);
        colour.z = rb(25600) + 7680;
        draw_box(&recorder, surface, x, y, width, height, &colour);
    }
    {
        const int r = rb(40) + 10;
        colour.z = rb(25600) + 12800;
        const int cx = rb(w - 2 * r) + r, cy = rb(h - 2 * r) + r;
        draw_disc(&recorder, surface, cx, cy, r, &colour);
    }
    {
        const int r = rb(60) + 10, height = rb(25600) + 7680;
        colour.z = rb(12800) + 256;
        const int cx = rb(w - 2 * r) + r, cy = rb(h - 2 * r) + r;
        draw_cone(&recorder, surface, cx, cy, r, height, &colour);
    }
    {
        const int r = rb(60) + 10;
        colour.z = rb(25600) + 5120;
        const int cx = rb(w - 2 * r) + r, cy = rb(h - 2 * r) + r;
        draw_dome(&recorder, surface, cx, cy, r, r, &colour);
    }
    {
        const int r = rb(40) + 10, height = rb(100) + 20;
        colour.z = rb(12800) + 256;
        const int cx = rb(w - 2 * r) + r, cy = rb(h - 2 * r) + r;
        draw_paraboloid(&recorder, surface, cx, cy, r, height, &colour);
    }
    EXPECT_EQ(scene_runs, runs);
}

TEST_F(ShapeTest, EqualReseedsDrawEqualScenes) {
    use_surface(321, 241);
    Surface *second = surface_create(context, 321, 241);
    Pipeline *pipeline = pipeline_create(context);  // after the surfaces: the spans stay put
    for (Surface *target : {surface, second}) {
        context_reseed(context, 0.7f);
        draw_random_scene(pipeline, target, 30);
    }
    const size_t bytes = sizeof(Pixel) * 321 * 241;
    EXPECT_EQ(std::memcmp(surface->pixels, second->pixels, bytes), 0);
    const std::vector<Pixel> untouched(321 * 241);
    EXPECT_NE(std::memcmp(surface->pixels, untouched.data(), bytes), 0);
    pipeline_release(pipeline);
    surface_release(second);
}

// Surfaces too small for the placement ranges: every shape is still drawn from the same number
// of draws, and what overhangs is clipped.
TEST_F(ShapeTest, SceneOnSmallSurfacesStaysInsideAndAligned) {
    const int sizes[][2] = {{1, 1},   {2, 3},   {10, 10},   {138, 138}, {139, 139},
                            {1, 300}, {300, 1}, {138, 241}, {321, 138}, {60, 400}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        use_surface(size[0], size[1]);
        context_reseed(context, 0.5f);
        draw_random_scene(&recorder, surface, 30);
        expect_runs_inside();
        EXPECT_EQ(generators(context), generators_after(0.5f, 138));
    }
}

// With no room to place them, shapes go against the top-left corner: on a 1 x 1 surface the
// box covers the one pixel, and the round shapes, centred one radius in, miss it.
TEST_F(ShapeTest, ShapesWithoutRoomGoToTheTopLeftCorner) {
    use_surface(1, 1);
    context_reseed(context, 0.5f);
    draw_random_scene(&recorder, surface, 5);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].x0, 0);
    EXPECT_EQ(runs[0].y, 0);
    ASSERT_EQ(runs[0].pixels.size(), 1u);
    EXPECT_GE(runs[0].pixels[0].z, 7680);
    EXPECT_LT(runs[0].pixels[0].z, 7680 + 25600);
}

}  // namespace
