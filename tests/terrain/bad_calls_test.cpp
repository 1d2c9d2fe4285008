// Terrain, lighting and atmosphere passes asked for what a surface cannot give: rows and
// diagonal starts outside it, null objects. Nothing may be touched outside a buffer.
#include <gtest/gtest.h>

#include <climits>

#include "ground.h"
#include "support/test_surface.h"
#include "terrain/terrain.h"

namespace {

TEST(TerrainBadCalls, RowsAndStartsOutsideTheSurfaceChangeNothing) {
    TestSurface t(6, 5);
    t.fill(kGroundPixel);
    const std::vector<Pixel> before = t.pixels();
    context_reseed(t.context, 0.5f);
    const uint32_t lcg = t.context->lcg_state;
    // The surface has rows 0 to 4; each row tried lies beyond them, and none may consume a random
    // draw.
    for (const int row : {-1, 5, INT_MIN, INT_MAX}) terrain_seed_row(t.surface, 2, 1000, 300, row);
    EXPECT_EQ(t.context->lcg_state, lcg) << "no row, no draws";
    const struct {
        int x, y;
    } starts[] = {{-1, 0}, {0, -1}, {-3, -3}, {INT_MIN, 2}, {2, INT_MIN}, {6, 0}, {0, 5}};
    for (const auto start : starts) shadow_trace(t.surface, start.x, start.y, 5000);
    EXPECT_EQ(t.pixels(), before);
}

// Passes as long as none of the calls crashes on a null surface, context, pixel or reference.
TEST(TerrainBadCalls, NullObjectsAreIgnored) {
    Pixel pixel = kGroundPixel;
    const Pixel reference = {1, 2, 3, 4, 5, 6};
    terrain_build(nullptr, 60.0f, 220.0f, 0.42f, 64);
    terrain_generate(nullptr, 60.0f, 220.0f, 0.42f, 64);
    EXPECT_EQ(terrain_height_at(nullptr, 0, 0), nullptr);
    terrain_displace(nullptr, 100, 10, &pixel);
    EXPECT_EQ(pixel.z, kGroundPixel.z);
    terrain_seed_row(nullptr, 2, 100, 10, 0);
    cast_shadows(nullptr, 30.0f);
    shade_slopes(nullptr, 30.0f, 0.3f);
    shadow_trace(nullptr, 0, 0, -100);
    flatten_water(nullptr, 10);
    tint_water(nullptr, 45.0f, 10);
    apply_haze(nullptr, 45.0f, 140.0f);
    raise_below(nullptr, nullptr, &reference, 96);
    blend_below(nullptr, nullptr, &reference, 100);
    // A real surface is paired with a null pixel or reference, so that the null argument alone is
    // what gets ignored.
    TestSurface t(3, 3);
    terrain_displace(t.context, 100, 10, nullptr);
    raise_below(t.surface, nullptr, nullptr, 96);
    blend_below(t.surface, nullptr, nullptr, 100);
}

}  // namespace
