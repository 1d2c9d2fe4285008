// The terrain build's and the lighting passes' plain paths, which the handheld runs, held to the
// builds this processor chooses (vector lanes where it has them), and the shadows' quotients to
// the division they stand for: the handheld's arithmetic checked wherever the tests run.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "support/pixel.h"
#include "support/test_surface.h"
#include "terrain/light_rows.h"
#include "terrain/light_rules.h"
#include "terrain/terrain.h"
#include "terrain/terrain_paths.h"

namespace {

using namespace kelvaron::light;

#ifdef KELVARON_TESTS_EMULATED
constexpr uint32_t kStride = 17;
#else
constexpr uint32_t kStride = 1;
#endif

// Both shadow terms by the reciprocal tables against the division, for every depth below 65536
// (and some beyond, which divide) and intensities over the whole range.
TEST(TableQuotient, IsTheQuotientForEveryDepth) {
    const TableQuotient table;
    std::vector<uint32_t> intensities;
    for (uint32_t i = 0; i <= 65535; i += i < 600 ? 1 : 97) intensities.push_back(i);
    intensities.push_back(65535);
    for (uint32_t depth = 0; depth < 65536 + 300; depth += depth < 65536 ? kStride : 37)
        for (const uint32_t i : intensities) {
            ASSERT_EQ(table.slow(i, depth), i * 8192 / (8192 + depth)) << i << ", " << depth;
            ASSERT_EQ(table.fast(i, depth), i * 128 / (128 + depth)) << i << ", " << depth;
        }
}

// The common intensity's shadows from its runs, its shallow depths' table and the quotients,
// against the division at every depth: for the demo's intensity (76, the unlit 256 under its
// floor), the ends of the range the table is built for, and intensities whose runs and shallow
// depths end differently; and left untabulated (every depth to the quotients).
TEST(CommonShadow, IsTheShadowForEveryDepth) {
    const DividedQuotient divided;
    for (const uint32_t c : {76u, 0u, 1u, 2u, 128u, 163u, 255u, 256u}) {
        for (const bool worth : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "intensity " << c << (worth ? "" : ", untabulated"));
            auto common = std::make_unique<CommonShadow>(c);
            common->tabulate(worth);
            EXPECT_LE(common->shallow_end, CommonShadow::kShallowMost);
            for (uint32_t depth = 1; depth < 65536 + 100; ++depth) {
                const uint32_t expected = shadowed(c, depth, divided);
                ASSERT_EQ(common->shadow(c, depth, divided), expected) << depth;
                if (depth >= 65536) continue;
                // What the walk reads inline: the run, where it holds the depth.
                const int32_t e = CommonShadow::in_run(common->by_run, depth);
                if (e >= 0) {
                    ASSERT_EQ(static_cast<uint32_t>(e) >> CommonShadow::kShift, expected) << depth;
                }
            }
            // Another intensity is never taken for it.
            EXPECT_EQ(common->shadow(c + 1, 700, divided), shadowed(c + 1, 700u, divided));
        }
    }
    // For every intensity it is built for, the shallow depths' table holds every depth its runs
    // do not: the common intensity never needs the quotients.
    for (uint32_t c = 0; c <= CommonShadow::kMostIntensity; ++c) {
        auto common = std::make_unique<CommonShadow>(c);
        common->tabulate(true);
        for (uint32_t depth = common->shallow_end; depth < 65536; ++depth) {
            ASSERT_GE(CommonShadow::in_run(common->by_run, depth), 0) << c << ", " << depth;
        }
    }
}

// An intensity mixed by one multiplication and an arithmetic shift, against mix(), for every
// intensity and weight and references over the range.
TEST(MixedOne, MixesAsMixDoes) {
    Blend blend;
    for (const uint32_t theirs : {0u, 1u, 84u, 120u, 200u, 255u, 256u, 32768u, 65535u}) {
        blend.intensity = theirs;
        for (uint32_t ours = 0; ours < 65536; ours += kStride)
            for (uint32_t f = 0; f <= 256; ++f) {
                ASSERT_EQ(mixed_one(theirs, ours, f), mix<uint32_t>(0, ours, blend, f).intensity)
                    << theirs << ", " << ours << ", " << f;
            }
    }
}

// Rows of random pixels: heights over the whole range or near one another (so that cells lie near
// facing the sun and shadows are shallow), intensities over the whole range.
std::vector<Pixel> random_row(std::mt19937 &rng, int n, bool near) {
    std::vector<Pixel> row(static_cast<size_t>(n));
    for (Pixel &p : row) {
        const uint32_t r = rng();
        p = {static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16),
             static_cast<uint8_t>(r >> 24), static_cast<uint16_t>(rng()),
             static_cast<uint16_t>(near ? 20000 + rng() % 600 : rng())};
    }
    return row;
}

TEST(PlainLightRows, DoWhatTheChosenRowsDo) {
    std::mt19937 rng(3);
    const float elevations[] = {0.0f, 0.1f, 20.0f, 45.0f, 60.0f, 89.0f, 135.0f, -10.0f};
    for (int round = 0; round < 200; ++round) {
        const float elevation = elevations[round % 8];
        const bool near = round % 3 != 0;
        const int n = 1 + static_cast<int>(rng() % 70);
        SCOPED_TRACE(::testing::Message() << "elevation " << elevation << ", " << n);
        const std::vector<Pixel> row = random_row(rng, n + 1, near);
        const std::vector<Pixel> below = random_row(rng, n + 1, near);

        const CellLight light(elevation, round % 5 == 0 ? -9.0f : 0.3f);
        std::vector<Pixel> plain = row, chosen = row;
        plain::shade_row(plain.data(), below.data(), n, light);
        shade_row(chosen.data(), below.data(), n, light);
        ASSERT_EQ(plain, chosen) << "slopes";

        std::vector<int> plain_levels(static_cast<size_t>(n)), chosen_levels;
        for (int &level : plain_levels) level = static_cast<int>(rng() % 70000);
        chosen_levels = plain_levels;
        plain::shadow_row(plain.data(), plain_levels.data(), n, shadow_slope(elevation));
        shadow_row(chosen.data(), chosen_levels.data(), n, shadow_slope(elevation));
        ASSERT_EQ(plain, chosen) << "shadows";
        ASSERT_EQ(plain_levels, chosen_levels);

        const Blend blends[] = {water_blend(elevation, 80 + round % 50),
                                haze_blend(elevation, static_cast<float>(round % 257))};
        for (const Blend &blend : blends) {
            plain::blend_row(plain.data(), n, blend);
            blend_row(chosen.data(), n, blend);
            ASSERT_EQ(plain, chosen) << "blends";
        }
    }
}

TEST(PlainTerrainBuild, BuildsWhatTheChosenPathBuilds) {
    struct Case {
        int w, h, tile;
        float roughness;
    };
    const Case cases[] = {{321, 241, 64, 0.42f}, {40, 30, 8, 0.6f},  {9, 70, 4, 1.3f},
                          {2, 2, 2, 0.42f},      {100, 3, 100, 0.42f}, {65, 65, 16, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " tile " << c.tile);
        TestSurface chosen(c.w, c.h), plain(c.w, c.h);
        context_reseed(chosen.context, 0.3f);
        context_reseed(plain.context, 0.3f);
        terrain_build(chosen.surface, 60.0f, 220.0f, c.roughness, c.tile);
        kelvaron::plain::terrain_build(plain.surface, 60.0f, 220.0f, c.roughness, c.tile);
        ASSERT_EQ(plain.pixels(), chosen.pixels());
        EXPECT_EQ(plain.context->pm_state, chosen.context->pm_state);
    }
}

}  // namespace
