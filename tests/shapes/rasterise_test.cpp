#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "shape_fixture.h"

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

Pixel colour_with_base(int z) {
    Pixel colour{};
    colour.r = 200;
    colour.g = 100;
    colour.b = 50;
    colour.z = static_cast<uint16_t>(z);
    return colour;
}

// The rows [first_row, first_row + rows) and columns [x0, x0 + n) a box is expected to cover.
struct BoxCase {
    float x, y, width, height;
    int first_row, rows, x0, n;
};

TEST_F(ShapeTest, BoxCoversTruncatedClippedExtent) {
    const BoxCase cases[] = {
        {-5.0f, -5.0f, 10.0f, 10.0f, 0, 5, 0, 5},     // clipped at the top-left corner
        {2.7f, 3.2f, 4.0f, 1.0f, 3, 1, 2, 4},         // trunc(4.2) = 4: one row; trunc(6.7) = 6
        {95.0f, 97.0f, 10.0f, 10.0f, 97, 3, 95, 5},   // clipped at the bottom-right corner
        {-1e30f, 10.0f, inf_f, 1.0f, 10, 1, 0, 100},  // saturated ends span the whole width
        {100.0f, 0.0f, 5.0f, 5.0f, 0, 0, 0, 0},       // wholly right of the surface
        {10.0f, 10.0f, -5.0f, 5.0f, 0, 0, 0, 0},      // negative width
        {nan_f, 10.0f, 5.0f, 5.0f, 0, 0, 0, 0},       // NaN corner: both column ends are 0
        {10.0f, 10.0f, 5.0f, nan_f, 0, 0, 0, 0},
    };
    const Pixel colour = colour_with_base(900);
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "box at " << c.x << ", " << c.y);
        runs.clear();
        draw_box(&recorder, surface, c.x, c.y, c.width, c.height, &colour);
        ASSERT_EQ(runs.size(), static_cast<size_t>(c.rows));
        for (int i = 0; i < c.rows; ++i) {
            EXPECT_EQ(runs[i].y, c.first_row + i);
            EXPECT_EQ(runs[i].x0, c.x0);
            ASSERT_EQ(runs[i].pixels.size(), static_cast<size_t>(c.n));
            for (const Pixel &p : runs[i].pixels) EXPECT_EQ(p.z, 900);
        }
    }
}

TEST_F(ShapeTest, RunCopiesColourAndLeavesAlphaAndIntensity) {
    Pixel marker{};
    marker.a = 0x5a;
    marker.i = 0x1234;
    for (int j = 0; j < context->capacity; ++j) context->span_a[j] = marker;
    const Pixel colour = colour_with_base(700);
    draw_box(&recorder, surface, 0.0f, 0.0f, 3.0f, 1.0f, &colour);
    draw_cone(&recorder, surface, 50.0f, 50.0f, 2.0f, 10.0f, &colour);
    ASSERT_FALSE(runs.empty());
    for (const RecordedRun &run : runs) {
        for (const Pixel &p : run.pixels) {
            EXPECT_EQ(p.r, 200);
            EXPECT_EQ(p.g, 100);
            EXPECT_EQ(p.b, 50);
            EXPECT_EQ(p.a, 0x5a);
            EXPECT_EQ(p.i, 0x1234);
        }
    }
}

TEST_F(ShapeTest, DiscRowsFollowTheChords) {
    const Pixel colour = colour_with_base(300);
    draw_disc(&recorder, surface, 50.0f, 50.0f, 10.0f, &colour);
    // Rows 40 to 59; row 40 has half-width 0 and no pixels, so its run never reaches the chain.
    ASSERT_EQ(runs.size(), 19u);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(runs[i].y, 41 + i);
    // Row 41: half-width sqrtf(19) = 4.359, columns trunc(45.64) = 45 to trunc(54.36) - 1 = 53.
    EXPECT_EQ(runs[0].x0, 45);
    EXPECT_EQ(runs[0].pixels.size(), 9u);
    // Row 50 runs through the centre: columns 40 to 59.
    EXPECT_EQ(runs[9].x0, 40);
    EXPECT_EQ(runs[9].pixels.size(), 20u);
    for (const RecordedRun &run : runs) {
        for (const Pixel &p : run.pixels) EXPECT_EQ(p.z, 300);
    }
}

using RoundShape = void (*)(Pipeline *, Surface *, float cx, float cy, float r, float height,
                            const Pixel *);

void disc(Pipeline *p, Surface *s, float cx, float cy, float r, float, const Pixel *c) {
    draw_disc(p, s, cx, cy, r, c);
}

// A pixel of a round shape and the height it must get.
struct HeightCase {
    const char *what;
    RoundShape shape;
    float cx, cy, radius, height;
    int base, x, y, z;
};

TEST_F(ShapeTest, RoundShapeHeights) {
    const HeightCase cases[] = {
        {"cone centre", draw_cone, 50, 50, 10, 1000, 500, 50, 50, 1500},
        {"cone 5 away", draw_cone, 50, 50, 10, 1000, 500, 55, 50, 1000},
        // sqrtf(106) = 10.2956 from the centre: just outside the rim, a little below base.
        {"cone outside the rim", draw_cone, 50, 50, 10, 1000, 500, 45, 41, 470},
        {"cone flattened", draw_cone, 50, 50, 10, 10000, 60000, 50, 50, 65535},
        {"paraboloid centre", draw_paraboloid, 50, 50, 10, 20, 256, 50, 50, 20 * 256 + 256},
        {"paraboloid 5 away", draw_paraboloid, 50, 50, 10, 20, 256, 55, 50, 15 * 256 + 256},
        {"paraboloid flattened", draw_paraboloid, 50, 50, 10, 300, 0, 50, 50, 65535},
        {"dome centre", draw_dome, 50, 50, 10, 10, 0, 50, 50, 2560},
        {"dome 5 away", draw_dome, 50, 50, 10, 10, 0, 55, 50, 2217},  // sqrtf(75) × 256
        {"dome outside the rim", draw_dome, 50, 50, 10, 10, 1000, 45, 41, 0},
        {"dome flattened", draw_dome, 50, 50, 10, 300, 0, 50, 50, 65535},
        {"disc", disc, 50, 50, 10, 0, 4321, 55, 55, 4321},
        // A centre above or left of the surface: the float counters start at the clipped row
        // and column 0, five from the centre.
        {"cone above the surface", draw_cone, 50, -5, 10, 1000, 500, 50, 0, 1000},
        {"cone left of the surface", draw_cone, -5, 50, 10, 1000, 500, 0, 50, 1000},
    };
    for (const HeightCase &c : cases) {
        SCOPED_TRACE(c.what);
        runs.clear();
        const Pixel colour = colour_with_base(c.base);
        c.shape(&recorder, surface, c.cx, c.cy, c.radius, c.height, &colour);
        EXPECT_EQ(z_at(c.x, c.y), c.z);
    }
}

TEST(ClampHeight, SaturatesToSixteenBits) {
    const int cases[][2] = {{INT_MIN, 0},   {-1, 0},        {0, 0},          {1234, 1234},
                            {65535, 65535}, {65536, 65535}, {INT_MAX, 65535}};
    for (const auto &c : cases) EXPECT_EQ(clamp_height(c[0]), c[1]) << c[0];
}

// Round shapes with arguments that leave nothing, or everything, to draw.
struct BadArgumentCase {
    const char *what;
    float cx, cy, radius, height;
    bool draws;
};

TEST_F(ShapeTest, RoundShapesWithBadArgumentsStayInside) {
    const BadArgumentCase cases[] = {
        {"wholly right", 150, 50, 10, 10, false},
        {"wholly below", 50, 150, 10, 10, false},
        {"zero radius", 50, 50, 0, 10, false},
        {"negative radius", 50, 50, -10, 10, false},
        {"NaN radius", 50, 50, nan_f, 10, false},
        {"NaN centre x", nan_f, 50, 10, 10, false},
        {"NaN centre y", 50, nan_f, 10, 10, false},
        {"minus infinite radius", 50, 50, -inf_f, 10, false},
        {"infinite centre", inf_f, -inf_f, 10, 10, false},
        {"infinite radius", 50, 50, inf_f, 10, true},
        {"huge radius", 50, 50, 1e30f, 10, true},
        {"NaN height", 50, 50, 10, nan_f, true},
        {"infinite height", 50, 50, 10, inf_f, true},
        {"huge centre and radius", 3e9f, -3e9f, 5e9f, 10, true},
    };
    const RoundShape shapes[] = {disc, draw_cone, draw_paraboloid, draw_dome};
    const Pixel colour = colour_with_base(1000);
    for (const BadArgumentCase &c : cases) {
        for (RoundShape shape : shapes) {
            SCOPED_TRACE(c.what);
            runs.clear();
            shape(&recorder, surface, c.cx, c.cy, c.radius, c.height, &colour);
            EXPECT_EQ(!runs.empty(), c.draws);
            expect_runs_inside();
        }
    }
}

// stage_z_copy under another name: a table holding it is not the chain pipeline_create builds,
// so the shapes hand every run of theirs to the stages.
void z_copy_by_another_name(Pipeline *p, int k, const Pixel *s, Pixel *d, int n) {
    stage_z_copy(p, k, s, d, n);
}

// At full alpha through the default chain the shapes write the surface themselves, with no run;
// the stages must draw the same. Shapes on the grid (as the scene draws them) and off it, some
// partly outside the surface, over ground of random colours, alphas, intensities and heights.
TEST(ShapesAtFullAlpha, DrawWhatTheStagesDraw) {
    RenderContext *context = context_create();
    Surface *direct = surface_create(context, 200, 150),
            *staged = surface_create(context, 200, 150);
    Pipeline *pipeline = pipeline_create(context);
    Pipeline stages = *pipeline;
    stages.stages[0] = z_copy_by_another_name;
    std::mt19937 rng(1234);
    for (int j = 0; j < 200 * 150; ++j) {
        direct->pixels[j] = Pixel{uint8_t(rng()), uint8_t(rng()),  uint8_t(rng()),
                                  uint8_t(rng()), uint16_t(rng()), uint16_t(rng() % 40000)};
    }
    std::copy(direct->pixels, direct->pixels + 200 * 150, staged->pixels);
    const auto between = [&](int low, int high) {
        return float(low + int(rng() % (high - low + 1)));
    };
    for (int k = 0; k < 200; ++k) {
        const bool whole = k % 3 != 0;
        const float cx = between(-20, 220) + (whole ? 0.0f : 0.37f);
        const float cy = between(-20, 170) + (whole ? 0.0f : 0.61f);
        const float r = between(1, 85);
        const Pixel colour = {uint8_t(rng()),         uint8_t(rng()), uint8_t(rng()), 0, 0,
                              uint16_t(rng() % 40000)};
        for (Pipeline *p : {pipeline, &stages}) {
            Surface *s = p == pipeline ? direct : staged;
            switch (k % 5) {
                case 0:
                    draw_box(p, s, cx, cy, r, r / 2, &colour);
                    break;
                case 1:
                    draw_disc(p, s, cx, cy, r, &colour);
                    break;
                case 2:
                    draw_cone(p, s, cx, cy, r, 7680.0f + float(k * 97), &colour);
                    break;
                case 3:
                    draw_paraboloid(p, s, cx, cy, r, 20.0f + float(k % 100), &colour);
                    break;
                case 4:
                    draw_dome(p, s, cx, cy, r, r, &colour);
                    break;
            }
        }
        ASSERT_EQ(std::memcmp(direct->pixels, staged->pixels, sizeof(Pixel) * 200 * 150), 0) << k;
    }
    for (Pipeline *p : {pipeline, &stages}) {
        context_reseed(context, 0.75f);
        draw_random_scene(p, p == pipeline ? direct : staged, 30);
    }
    EXPECT_EQ(std::memcmp(direct->pixels, staged->pixels, sizeof(Pixel) * 200 * 150), 0);
    pipeline_release(pipeline);
    surface_release(staged);
    surface_release(direct);
    context_release(context);
}

}  // namespace
