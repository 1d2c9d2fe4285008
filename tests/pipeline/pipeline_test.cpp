// The mode word, its setters and the stage table built from it.
#include <cmath>
#include <vector>

#include "pipeline_fixture.h"

namespace {

struct Pipelines : PipelineTest {
    std::vector<SpanStage> chain() const { return {p->stages, p->stages + p->stage_count}; }
};

// Programs compiled against the header hold these numbers, so they never change.
TEST(ModeWord, LayoutIsFixed) {
#define PINNED(name, number) \
    { #name, name, number }
    const struct {
        const char *name;
        uint32_t constant, number;
    } constants[] = {
        // clang-format off
        PINNED(PIPE_Z_OP_SHIFT, 0), PINNED(PIPE_Z_OP_MASK, 0x3),
            PINNED(PIPE_Z_COPY, 0x0), PINNED(PIPE_Z_ADD, 0x1), PINNED(PIPE_Z_SUB, 0x2),
            PINNED(PIPE_Z_MUL, 0x3),
        PINNED(PIPE_ZTEST_SHIFT, 2), PINNED(PIPE_ZTEST_MASK, 0xc),
            PINNED(PIPE_ZTEST_ABOVE, 0x4), PINNED(PIPE_ZTEST_BELOW, 0x8),
        PINNED(PIPE_AUX_SHIFT, 4), PINNED(PIPE_AUX_MASK, 0xf0),
        PINNED(PIPE_A_SHIFT, 8), PINNED(PIPE_A_MASK, 0x300),
            PINNED(PIPE_A_LEVEL, 0x000), PINNED(PIPE_A_SOURCE, 0x100), PINNED(PIPE_A_DEST, 0x200),
        PINNED(PIPE_I_SHIFT, 10), PINNED(PIPE_I_MASK, 0xc00),
            PINNED(PIPE_I_LEVEL, 0x000), PINNED(PIPE_I_SOURCE, 0x400), PINNED(PIPE_I_DEST, 0x800),
        PINNED(PIPE_BLEND_SHIFT, 12), PINNED(PIPE_BLEND_MASK, 0x7000),
            PINNED(PIPE_BLEND_R, 0x1000), PINNED(PIPE_BLEND_G, 0x2000),
            PINNED(PIPE_BLEND_B, 0x4000),
        PINNED(PIPE_AW_SHIFT, 16), PINNED(PIPE_AW_MASK, 0xf0000),
            PINNED(PIPE_AW_SET, 0x10000), PINNED(PIPE_AW_ADD, 0x20000),
            PINNED(PIPE_AW_SUB, 0x30000), PINNED(PIPE_AW_MUL, 0x40000),
        PINNED(PIPE_IW_SHIFT, 20), PINNED(PIPE_IW_MASK, 0xf00000),
            PINNED(PIPE_IW_SET, 0x100000), PINNED(PIPE_IW_ADD, 0x200000),
            PINNED(PIPE_IW_SUB, 0x300000), PINNED(PIPE_IW_MUL, 0x400000),
            PINNED(PIPE_IW_BLEND, 0x500000),
        PINNED(PIPE_Z_WRITE_SHIFT, 24), PINNED(PIPE_Z_WRITE_MASK, 0x1000000),
            PINNED(PIPE_Z_WRITE, 0x1000000),
        // clang-format on
    };
#undef PINNED
    for (const auto &c : constants) EXPECT_EQ(c.constant, c.number) << c.name;
}

TEST_F(Pipelines, DefaultConfiguration) {
    EXPECT_EQ(p->mode, 0x1007004u);
    EXPECT_EQ(p->alpha_level, 255);
    EXPECT_EQ(p->intensity_level, 256);
    EXPECT_EQ(p->cursor, context->span_b);
    EXPECT_EQ(context->refcount, 2);
    EXPECT_EQ(chain(), (std::vector<SpanStage>{stage_z_copy, stage_ztest_above, stage_rgb_copy,
                                               stage_a_level, stage_i_level, stage_blend_rgb,
                                               stage_z_write}));
}

// Each field of the mode word selects its stage at its fixed place in the chain.
TEST_F(Pipelines, EveryFieldSelectsItsStage) {
    const struct {
        uint32_t mode;
        std::vector<SpanStage> expect;
    } cases[] = {
        // The smallest chain: no test, no sources, no blend, no writes.
        {0xf00, {stage_z_copy, stage_rgb_copy, stage_end}},
        {0xf01, {stage_z_add, stage_rgb_copy, stage_end}},
        {0xf02, {stage_z_sub, stage_rgb_copy, stage_end}},
        {0xf03, {stage_z_mul, stage_rgb_copy, stage_end}},
        {0xf08, {stage_z_copy, stage_ztest_below, stage_rgb_copy, stage_end}},
        {0xf0c, {stage_z_copy, stage_rgb_copy, stage_end}},
        {0xd00, {stage_z_copy, stage_rgb_copy, stage_a_source, stage_end}},
        {0xe00, {stage_z_copy, stage_rgb_copy, stage_a_dest, stage_end}},
        {0x700, {stage_z_copy, stage_rgb_copy, stage_i_source, stage_end}},
        {0xb00, {stage_z_copy, stage_rgb_copy, stage_i_dest, stage_end}},
        {0x300, {stage_z_copy, stage_rgb_copy, stage_i_level, stage_end}},
        {0xc00, {stage_z_copy, stage_rgb_copy, stage_a_level, stage_end}},
        {0x1f00, {stage_z_copy, stage_rgb_copy, stage_blend_channels, stage_end}},
        {0x3f00, {stage_z_copy, stage_rgb_copy, stage_blend_channels, stage_end}},
        {0x7f00, {stage_z_copy, stage_rgb_copy, stage_blend_rgb, stage_end}},
        {0x10f00, {stage_z_copy, stage_rgb_copy, stage_aw_set, stage_end}},
        {0x20f00, {stage_z_copy, stage_rgb_copy, stage_aw_add, stage_end}},
        {0x30f00, {stage_z_copy, stage_rgb_copy, stage_aw_sub, stage_end}},
        {0x40f00, {stage_z_copy, stage_rgb_copy, stage_aw_mul, stage_end}},
        {0x50f00, {stage_z_copy, stage_rgb_copy, stage_end}},
        {0x100f00, {stage_z_copy, stage_rgb_copy, stage_iw_set, stage_end}},
        {0x200f00, {stage_z_copy, stage_rgb_copy, stage_iw_add, stage_end}},
        {0x300f00, {stage_z_copy, stage_rgb_copy, stage_iw_sub, stage_end}},
        {0x400f00, {stage_z_copy, stage_rgb_copy, stage_iw_mul, stage_end}},
        {0x500f00, {stage_z_copy, stage_rgb_copy, stage_iw_blend, stage_end}},
        {0x600f00, {stage_z_copy, stage_rgb_copy, stage_end}},
        {0x1000f00, {stage_z_copy, stage_rgb_copy, stage_z_write}},
        // The largest chain: nine stages.
        {0x1547604,
         {stage_z_copy, stage_ztest_above, stage_rgb_copy, stage_a_dest, stage_i_source,
          stage_blend_rgb, stage_aw_mul, stage_iw_blend, stage_z_write}},
    };
    for (const auto &c : cases) {
        p->mode = c.mode;
        EXPECT_EQ(pipeline_rebuild(p), 0);
        EXPECT_EQ(chain(), c.expect) << std::hex << c.mode;
    }
}

TEST_F(Pipelines, SettersChangeOnlyTheirField) {
    EXPECT_EQ(pipeline_set_alpha(p, 0x300, 1.0f), 0);
    EXPECT_EQ(p->stage_count, 6);
    EXPECT_EQ(p->alpha_level, 255);

    EXPECT_EQ(pipeline_set_z_mode(p, 0xc), 0);  // no test
    EXPECT_EQ(p->stages[1], stage_rgb_copy);
    EXPECT_EQ(pipeline_set_z_mode(p, 0x13), 0);  // takes 0x3: multiply, no test
    EXPECT_EQ(p->mode & 0xf, 0x3u);
    EXPECT_EQ(p->stages[0], stage_z_mul);

    EXPECT_EQ(pipeline_set_aux(p, 0x0f), 0);  // only bits 4-7 are taken
    EXPECT_EQ(p->mode & 0xf0, 0u);

    EXPECT_EQ(pipeline_set_flags(p, 0x8000), 0);
    EXPECT_EQ(p->mode & 0x1fff000, 0u);
    EXPECT_EQ(p->stages[p->stage_count - 1], stage_end);
    EXPECT_EQ(p->mode & 0xfe000000u, 0u);
}

TEST_F(Pipelines, LevelsAreTruncatedNotClamped) {
    const struct {
        float level;
        int alpha, intensity;
    } cases[] = {{1.0f, 255, 256},
                 {0.5f, 127, 128},
                 {0.7f, 178, 179},
                 {2.0f, 510, 512},
                 {-1.0f, -255, -256},
                 {NAN, 0, 0},
                 {INFINITY, INT32_MAX, INT32_MAX},
                 {-INFINITY, INT32_MIN, INT32_MIN}};
    for (auto c : cases) {
        pipeline_set_alpha(p, PIPE_A_LEVEL, c.level);
        pipeline_set_intensity(p, PIPE_I_LEVEL, c.level);
        EXPECT_EQ(p->alpha_level, c.alpha) << c.level;
        EXPECT_EQ(p->intensity_level, c.intensity) << c.level;
    }
}

TEST_F(Pipelines, AuxiliaryFieldBreaksTheChainUntilCleared) {
    EXPECT_EQ(pipeline_set_aux(p, 0x10), -1);
    EXPECT_EQ(p->mode & 0xf0, 0x10u);
    EXPECT_EQ(chain(), (std::vector<SpanStage>{stage_z_copy, stage_ztest_above}));

    // Running the broken chain writes no destination pixel.
    Surface *s = surface_create(context, 8, 1);
    pipeline_set_aux(p, 0x10);  // the surface grew the spans: rebuild
    for (int j = 0; j < 8; ++j) context->span_a[j] = Pixel{200, 100, 50, 0, 0, 900};
    run_stage(p, 0, context->span_a, surface_pixel(s, 0, 0), 8);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(surface_pixel(s, j, 0)->z, 0);
    EXPECT_EQ(p->cursor, context->span_b);

    EXPECT_EQ(pipeline_set_aux(p, 0), 0);
    EXPECT_EQ(p->stage_count, 7);
    run_stage(p, 0, context->span_a, surface_pixel(s, 0, 0), 8);
    EXPECT_EQ(surface_pixel(s, 7, 0)->z, 900);
    surface_release(s);
}

TEST_F(Pipelines, BrokenChainWithoutTestAlsoWritesNothing) {
    pipeline_set_z_mode(p, PIPE_Z_ADD);
    pipeline_set_flags(p, 0x1ff7000);  // every write selected
    EXPECT_EQ(pipeline_set_aux(p, 0xf0), -1);
    EXPECT_EQ(p->stage_count, 1);
    Pixel d[3] = {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}};
    for (int j = 0; j < 3; ++j) context->span_a[j] = Pixel{9, 9, 9, 9, 9, 9};
    run_stage(p, 0, context->span_a, d, 3);
    for (const Pixel &px : d) EXPECT_EQ(px.z + px.i + px.a + px.r, 6 + 5 + 4 + 1);
}

}  // namespace
