// The mode word, its setters and the stage table built from it.
#include <cmath>
#include <vector>

#include "pipeline/chains.h"
#include "pipeline_fixture.h"

namespace {

// Adds the built stage table as a vector, so a whole chain compares in one EXPECT_EQ.
struct Pipelines : PipelineTest {
    std::vector<SpanStage> chain() const { return {p->stages, p->stages + p->stage_count}; }
};

// Programs compiled against the header hold these numbers, so they never change.
TEST(ModeWord, LayoutIsFixed) {
// Pairs each constant with its pinned number and its spelled name, so a failure says which one
// moved.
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
    // COPY, LEVEL and the other zero-valued names add no bits, so the default word is 0x1007004:
    // the above-test, all three blend bits and the height write, with both write fields 0.
    EXPECT_EQ(p->mode, uint32_t{PIPE_Z_COPY | PIPE_ZTEST_ABOVE | PIPE_A_LEVEL | PIPE_I_LEVEL |
                                PIPE_BLEND_MASK | PIPE_Z_WRITE});
    // A level of 1.0 scales to 255 for alpha and 256 for intensity.
    EXPECT_EQ(p->alpha_level, 255);
    EXPECT_EQ(p->intensity_level, 256);
    EXPECT_EQ(p->cursor, context->span_b);
    // One reference is the fixture's and one is held by the pipeline.
    EXPECT_EQ(context->refcount, 2);
    // With all three blend bits set, the whole-colour blend is chosen rather than the per-channel
    // stage. Write fields of 0 add no stage.
    EXPECT_EQ(chain(), (std::vector<SpanStage>{stage_z_copy, stage_ztest_above, stage_rgb_copy,
                                               stage_a_level, stage_i_level, stage_blend_rgb,
                                               stage_z_write}));
}

// Runs of the default chain go through one loop in its place, and only a chain recognised as the
// default takes it. Where a stage has versions the loader chooses among, two ways of taking its
// address can give two addresses, and a miss here costs every default run its speed unseen.
TEST_F(Pipelines, TheDefaultChainIsRecognisedExactlyWhenItIsBuilt) {
    EXPECT_TRUE(kelvaron::is_default_chain(p));
    // Saves the flag fields so the default can be restored through the setter, which rebuilds.
    const uint32_t flags = p->mode & (PIPE_BLEND_MASK | PIPE_AW_MASK | PIPE_IW_MASK |
                                      PIPE_Z_WRITE_MASK);
    // Blending one channel swaps in the per-channel stage, so the table is no longer the default.
    pipeline_set_flags(p, PIPE_BLEND_R | PIPE_Z_WRITE);
    EXPECT_FALSE(kelvaron::is_default_chain(p));
    pipeline_set_flags(p, flags);
    EXPECT_TRUE(kelvaron::is_default_chain(p));
    // The mode word is unchanged here, so recognition must go by the stage table itself.
    p->stages[p->stage_count - 1] = stage_end;  // a stage put in by hand
    EXPECT_FALSE(kelvaron::is_default_chain(p));
}

// Each field of the mode word selects its stage at its fixed place in the chain.
TEST_F(Pipelines, EveryFieldSelectsItsStage) {
    // The smallest chain: no test, the source values that select no stage, no blend, no writes.
    constexpr uint32_t kBare = PIPE_A_MASK | PIPE_I_MASK;
    // In every case the stages keep one order: height op, height test, colour copy, alpha source,
    // intensity source, blend, alpha write, intensity write, and last either stage_z_write or
    // stage_end. The height op and the colour copy are in every chain.
    const struct {
        uint32_t mode;
        std::vector<SpanStage> expect;
    } cases[] = {
        {kBare, {stage_z_copy, stage_rgb_copy, stage_end}},
        {kBare | PIPE_Z_ADD, {stage_z_add, stage_rgb_copy, stage_end}},
        {kBare | PIPE_Z_SUB, {stage_z_sub, stage_rgb_copy, stage_end}},
        {kBare | PIPE_Z_MUL, {stage_z_mul, stage_rgb_copy, stage_end}},
        {kBare | PIPE_ZTEST_BELOW, {stage_z_copy, stage_ztest_below, stage_rgb_copy, stage_end}},
        {kBare | PIPE_ZTEST_MASK, {stage_z_copy, stage_rgb_copy, stage_end}},
        {PIPE_I_MASK | PIPE_A_LEVEL, {stage_z_copy, stage_rgb_copy, stage_a_level, stage_end}},
        {PIPE_I_MASK | PIPE_A_SOURCE, {stage_z_copy, stage_rgb_copy, stage_a_source, stage_end}},
        {PIPE_I_MASK | PIPE_A_DEST, {stage_z_copy, stage_rgb_copy, stage_a_dest, stage_end}},
        {PIPE_A_MASK | PIPE_I_LEVEL, {stage_z_copy, stage_rgb_copy, stage_i_level, stage_end}},
        {PIPE_A_MASK | PIPE_I_SOURCE, {stage_z_copy, stage_rgb_copy, stage_i_source, stage_end}},
        {PIPE_A_MASK | PIPE_I_DEST, {stage_z_copy, stage_rgb_copy, stage_i_dest, stage_end}},
        {kBare | PIPE_BLEND_R, {stage_z_copy, stage_rgb_copy, stage_blend_channels, stage_end}},
        {kBare | PIPE_BLEND_G, {stage_z_copy, stage_rgb_copy, stage_blend_channels, stage_end}},
        {kBare | PIPE_BLEND_B, {stage_z_copy, stage_rgb_copy, stage_blend_channels, stage_end}},
        {kBare | PIPE_BLEND_R | PIPE_BLEND_G,
         {stage_z_copy, stage_rgb_copy, stage_blend_channels, stage_end}},
        {kBare | PIPE_BLEND_R | PIPE_BLEND_B,
         {stage_z_copy, stage_rgb_copy, stage_blend_channels, stage_end}},
        {kBare | PIPE_BLEND_G | PIPE_BLEND_B,
         {stage_z_copy, stage_rgb_copy, stage_blend_channels, stage_end}},
        {kBare | PIPE_BLEND_MASK, {stage_z_copy, stage_rgb_copy, stage_blend_rgb, stage_end}},
        {kBare | PIPE_AW_SET, {stage_z_copy, stage_rgb_copy, stage_aw_set, stage_end}},
        {kBare | PIPE_AW_ADD, {stage_z_copy, stage_rgb_copy, stage_aw_add, stage_end}},
        {kBare | PIPE_AW_SUB, {stage_z_copy, stage_rgb_copy, stage_aw_sub, stage_end}},
        {kBare | PIPE_AW_MUL, {stage_z_copy, stage_rgb_copy, stage_aw_mul, stage_end}},
        {kBare | 5u << PIPE_AW_SHIFT, {stage_z_copy, stage_rgb_copy, stage_end}},  // no name
        {kBare | PIPE_AW_MASK, {stage_z_copy, stage_rgb_copy, stage_end}},
        {kBare | PIPE_IW_SET, {stage_z_copy, stage_rgb_copy, stage_iw_set, stage_end}},
        {kBare | PIPE_IW_ADD, {stage_z_copy, stage_rgb_copy, stage_iw_add, stage_end}},
        {kBare | PIPE_IW_SUB, {stage_z_copy, stage_rgb_copy, stage_iw_sub, stage_end}},
        {kBare | PIPE_IW_MUL, {stage_z_copy, stage_rgb_copy, stage_iw_mul, stage_end}},
        {kBare | PIPE_IW_BLEND, {stage_z_copy, stage_rgb_copy, stage_iw_blend, stage_end}},
        {kBare | 6u << PIPE_IW_SHIFT, {stage_z_copy, stage_rgb_copy, stage_end}},  // no name
        {kBare | PIPE_IW_MASK, {stage_z_copy, stage_rgb_copy, stage_end}},
        {kBare | PIPE_Z_WRITE, {stage_z_copy, stage_rgb_copy, stage_z_write}},
        // The largest chain: nine stages.
        {PIPE_ZTEST_ABOVE | PIPE_A_DEST | PIPE_I_SOURCE | PIPE_BLEND_MASK | PIPE_AW_MUL |
             PIPE_IW_BLEND | PIPE_Z_WRITE,
         {stage_z_copy, stage_ztest_above, stage_rgb_copy, stage_a_dest, stage_i_source,
          stage_blend_rgb, stage_aw_mul, stage_iw_blend, stage_z_write}},
    };
    // The mode is written directly and rebuilt without the setters. The aux field is 0 in every
    // case, so each rebuild returns 0.
    for (const auto &c : cases) {
        p->mode = c.mode;
        EXPECT_EQ(pipeline_rebuild(p), 0);
        EXPECT_EQ(chain(), c.expect) << std::hex << c.mode;
    }
}

// Each setter takes its own fields from its argument, whatever else the argument holds, and
// leaves every other bit of the mode word as it was.
TEST_F(Pipelines, SettersChangeOnlyTheirFields) {
    // Each setter comes with the mask of the fields it owns. The level setters are wrapped to the
    // common signature with a level of 1.0.
    const struct {
        const char *setter;
        int (*set)(Pipeline *, uint32_t);
        uint32_t fields;
    } setters[] = {
        {"z mode", pipeline_set_z_mode, PIPE_Z_OP_MASK | PIPE_ZTEST_MASK},
        {"aux", pipeline_set_aux, PIPE_AUX_MASK},
        {"alpha", [](Pipeline *p, uint32_t mode) { return pipeline_set_alpha(p, mode, 1.0f); },
         PIPE_A_MASK},
        {"intensity",
         [](Pipeline *p, uint32_t mode) { return pipeline_set_intensity(p, mode, 1.0f); },
         PIPE_I_MASK},
        {"flags", pipeline_set_flags,
         PIPE_BLEND_MASK | PIPE_AW_MASK | PIPE_IW_MASK | PIPE_Z_WRITE_MASK},
    };
    for (const auto &s : setters) {
        // Three probes per setter: from 0 with only other setters' bits, from 0 with all bits, and
        // from all ones with none.
        p->mode = 0;
        EXPECT_EQ(s.set(p, ~s.fields), 0) << s.setter;  // nothing of its own to take
        EXPECT_EQ(p->mode, 0u) << s.setter;
        // The result is not checked from here on, since these mode words can hold a nonzero aux
        // field.
        s.set(p, ~0u);
        EXPECT_EQ(p->mode, s.fields) << s.setter;
        p->mode = ~0u;
        s.set(p, 0);
        // Exactly the setter's own fields are cleared, and every other bit stays 1.
        EXPECT_EQ(p->mode, ~s.fields) << s.setter;
    }
}

TEST_F(Pipelines, AnAlphaSourceWithoutAStageStillSetsTheLevel) {
    // A field of 3 selects no alpha stage, which leaves six of the default's seven stages, yet the
    // level 1.0 is still stored as 255.
    EXPECT_EQ(pipeline_set_alpha(p, PIPE_A_MASK, 1.0f), 0);
    EXPECT_EQ(p->stage_count, 6);
    EXPECT_EQ(p->alpha_level, 255);
}

TEST_F(Pipelines, LevelsAreTruncatedNotClamped) {
    // The alpha level is level × 255 and the intensity level is level × 256, cut toward zero with
    // no clamp. So 0.7 gives 178 and 179, 2.0 gives 510 and 512, and negatives stay negative. NaN
    // is expected to give 0, and the infinities the int32_t limits.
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
    // Setting the lowest bit of the aux field is enough to break the chain.
    const uint32_t aux = 1u << PIPE_AUX_SHIFT;
    // The setter returns −1 but still stores the field.
    EXPECT_EQ(pipeline_set_aux(p, aux), -1);
    EXPECT_EQ(p->mode & PIPE_AUX_MASK, aux);
    // The broken chain keeps only the height stages, here the copy and the above-test, and nothing
    // after them.
    EXPECT_EQ(chain(), (std::vector<SpanStage>{stage_z_copy, stage_ztest_above}));

    // Running the broken chain writes no destination pixel.
    Surface *s = surface_create(context, 8, 1);
    pipeline_set_aux(p, aux);  // the surface grew the spans: rebuild
    for (int j = 0; j < 8; ++j) context->span_a[j] = Pixel{200, 100, 50, 0, 0, 900};
    run_stage(p, 0, context->span_a, surface_pixel(s, 0, 0), 8);
    // The destination heights stay 0 even though source heights of 900 pass the above-test,
    // because no stage after the test writes.
    for (int j = 0; j < 8; ++j) EXPECT_EQ(surface_pixel(s, j, 0)->z, 0);
    // Even in the broken chain, the test stage returns the cursor to the span's start.
    EXPECT_EQ(p->cursor, context->span_b);

    EXPECT_EQ(pipeline_set_aux(p, 0), 0);
    // Clearing aux restores the seven-stage default chain.
    EXPECT_EQ(p->stage_count, 7);
    run_stage(p, 0, context->span_a, surface_pixel(s, 0, 0), 8);
    // 900 ≥ 0 passes the test, and stage_z_write stores the height.
    EXPECT_EQ(surface_pixel(s, 7, 0)->z, 900);
    surface_release(s);
}

TEST_F(Pipelines, BrokenChainWithoutTestAlsoWritesNothing) {
    // ADD with no test bits, so the chain has no height test.
    pipeline_set_z_mode(p, PIPE_Z_ADD);
    // Every write selected.
    pipeline_set_flags(p, PIPE_BLEND_MASK | PIPE_AW_SET | PIPE_IW_SET | PIPE_Z_WRITE);
    EXPECT_EQ(pipeline_set_aux(p, PIPE_AUX_MASK), -1);
    // Only the height add remains, so the working height 6 + 9 is computed and then dropped.
    EXPECT_EQ(p->stage_count, 1);
    Pixel d[3] = {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}};
    for (int j = 0; j < 3; ++j) context->span_a[j] = Pixel{9, 9, 9, 9, 9, 9};
    run_stage(p, 0, context->span_a, d, 3);
    // In every destination pixel the sum of z, i, a and r is still 16.
    for (const Pixel &px : d) EXPECT_EQ(px.z + px.i + px.a + px.r, 6 + 5 + 4 + 1);
}

}  // namespace
