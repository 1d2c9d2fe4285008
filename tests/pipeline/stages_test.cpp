// The stages' arithmetic, one pixel at a time, and the height test's splitting of a run.
#include <cstring>
#include <vector>

#include "pipeline_fixture.h"

namespace {

// Records one call to the recorder: the stage index it got, the run length, and where its cursor,
// source and destination pointers sat.
struct Call {
    int k, n;
    ptrdiff_t cursor, source, destination;  // offsets from the run's start
};
// Shared by run and record, and cleared before each run.
std::vector<Call> calls;
const Pixel *run_source;
Pixel *run_destination;

void record(Pipeline *p, int k, const Pixel *s, Pixel *d, int n) {
    // The cursor offset is measured within span_b. The source and destination offsets are measured
    // from the pointers run was given.
    calls.push_back({k, n, p->cursor - p->context->span_b, s - run_source, d - run_destination});
}

struct Stages : PipelineTest {
    // Runs one stage on pixel arrays with a recorder as the next stage.
    void run(SpanStage stage, const Pixel *s, Pixel *d, int n) {
        // Puts the stage under test in slot 0 and the recorder in slot 1, so whatever the stage
        // passes on lands in calls.
        p->stages[0] = stage;
        p->stages[1] = record;
        calls.clear();
        run_source = s;
        run_destination = d;
        // The stage is called directly with index 0, and the tests expect it to hand on index 1.
        stage(p, 0, s, d, n);
    }
    // Working pixel j, which the stages read and write through the context's span_b.
    Pixel &w(int j) { return context->span_b[j]; }
};

Pixel px(int r, int g, int b, int a, int i, int z) {
    // The narrowing casts make out-of-range arguments wrap.
    return Pixel{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a), uint16_t(i), uint16_t(z)};
}

// 4096 stands for one in the multiply, so 4096 × 8192 >> 12 = 8192. The add saturates 70000 to
// 65535, and the sub stops at 0.
TEST_F(Stages, HeightOperations) {
    const struct {
        SpanStage stage;
        int s, d, expect;
    } cases[] = {
        {stage_z_copy, 900, 800, 900},
        {stage_z_add, 10000, 60000, 65535},
        {stage_z_add, 1, 2, 3},
        {stage_z_sub, 200, 100, 0},
        {stage_z_sub, 100, 300, 200},
        {stage_z_mul, 4096, 8192, 8192},
        {stage_z_mul, 8192, 65535, 65534},  // wraps, no saturation
    };
    for (auto c : cases) {
        Pixel s = px(0, 0, 0, 0, 0, c.s), d = px(0, 0, 0, 0, 0, c.d);
        run(c.stage, &s, &d, 1);
        EXPECT_EQ(w(0).z, c.expect) << c.s << " " << c.d;
        EXPECT_EQ(d.z, c.d);  // only the working pixel changes
        ASSERT_EQ(calls.size(), 1u);
        // Each stage hands the run on to the next index in the table.
        EXPECT_EQ(calls[0].k, 1);
    }
}

TEST_F(Stages, HeightTestSplitsTheRunIntoPassingRuns) {
    // With working heights of 3, the above-test passes where the destination height is 1 (pixels
    // 1, 2 and 4), giving a run of two and a run of one.
    const int dz[5] = {5, 1, 1, 5, 1};
    Pixel s[5], d[5];
    for (int j = 0; j < 5; ++j) {
        w(j).z = 3;
        d[j] = px(0, 0, 0, 0, 0, dz[j]);
    }
    run(stage_ztest_above, s, d, 5);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].n, 2);
    // The passing run starts at pixel 1, so the cursor, source and destination are all advanced by
    // 1.
    EXPECT_EQ(calls[0].cursor, 1);
    EXPECT_EQ(calls[0].source, 1);
    EXPECT_EQ(calls[0].destination, 1);
    EXPECT_EQ(calls[1].n, 1);
    EXPECT_EQ(calls[1].cursor, 4);
    // After splitting, the stage leaves the cursor at the span's start.
    EXPECT_EQ(p->cursor, context->span_b);

    // The below-test passes where 3 ≤ 5, at pixels 0 and 3, each a run of one.
    run(stage_ztest_below, s, d, 5);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].cursor, 0);
    EXPECT_EQ(calls[0].n, 1);
    EXPECT_EQ(calls[1].cursor, 3);
    EXPECT_EQ(calls[1].n, 1);

    for (int j = 0; j < 5; ++j) d[j].z = 3;  // equal heights pass both tests
    run(stage_ztest_above, s, d, 5);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].n, 5);
    // Nothing passes, so the next stage is never called. A run of 0 pixels does not call it
    // either.
    for (int j = 0; j < 5; ++j) d[j].z = 9;
    run(stage_ztest_above, s, d, 5);
    EXPECT_TRUE(calls.empty());
    run(stage_ztest_above, s, d, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Stages, SourcesAndWrites) {
    struct Case {
        SpanStage stage;
        int level;  // alpha_level or intensity_level
        Pixel s, d, w;
        Pixel expect_w, expect_d;
    };
    // a_level 300 keeps the low byte, 44. a_source gives 255 × 255 >> 8 = 254. i_dest gives 40000
    // × 512 >> 8 = 80000, which is cut to 14464. aw_mul gives 255 × 255 >> 8 = 254. iw_mul gives
    // 65535 × 512 >> 8 = 131070, stored as 65534.
    const Case cases[] = {
        {stage_rgb_copy,
         0,
         px(1, 2, 3, 4, 5, 6),
         {},
         px(0, 0, 0, 7, 8, 9),
         px(1, 2, 3, 7, 8, 9),
         {}},
        {stage_a_level, 255, {}, {}, {}, px(0, 0, 0, 255, 0, 0), {}},
        {stage_a_level, 300, {}, {}, {}, px(0, 0, 0, 44, 0, 0), {}},  // truncated to 8 bits
        {stage_a_source, 255, px(0, 0, 0, 255, 0, 0), {}, {}, px(0, 0, 0, 254, 0, 0), {}},
        {stage_a_dest,
         128,
         {},
         px(0, 0, 0, 200, 0, 0),
         {},
         px(0, 0, 0, 100, 0, 0),
         px(0, 0, 0, 200, 0, 0)},
        {stage_i_level, 256, {}, {}, {}, px(0, 0, 0, 0, 256, 0), {}},
        {stage_i_source, 256, px(0, 0, 0, 0, 1234, 0), {}, {}, px(0, 0, 0, 0, 1234, 0), {}},
        {stage_i_dest,
         512,
         {},
         px(0, 0, 0, 0, 40000, 0),
         {},
         px(0, 0, 0, 0, 14464, 0),
         px(0, 0, 0, 0, 40000, 0)},
        {stage_aw_set,
         0,
         {},
         px(0, 0, 0, 9, 0, 0),
         px(0, 0, 0, 77, 0, 0),
         px(0, 0, 0, 77, 0, 0),
         px(0, 0, 0, 77, 0, 0)},
        {stage_aw_add,
         0,
         {},
         px(0, 0, 0, 200, 0, 0),
         px(0, 0, 0, 100, 0, 0),
         px(0, 0, 0, 100, 0, 0),
         px(0, 0, 0, 255, 0, 0)},
        {stage_aw_sub,
         0,
         {},
         px(0, 0, 0, 50, 0, 0),
         px(0, 0, 0, 100, 0, 0),
         px(0, 0, 0, 100, 0, 0),
         px(0, 0, 0, 0, 0, 0)},
        {stage_aw_mul,
         0,
         {},
         px(0, 0, 0, 255, 0, 0),
         px(0, 0, 0, 255, 0, 0),
         px(0, 0, 0, 255, 0, 0),
         px(0, 0, 0, 254, 0, 0)},
        {stage_iw_set,
         0,
         {},
         px(0, 0, 0, 0, 9, 0),
         px(0, 0, 0, 0, 700, 0),
         px(0, 0, 0, 0, 700, 0),
         px(0, 0, 0, 0, 700, 0)},
        {stage_iw_add,
         0,
         {},
         px(0, 0, 0, 0, 65000, 0),
         px(0, 0, 0, 0, 700, 0),
         px(0, 0, 0, 0, 700, 0),
         px(0, 0, 0, 0, 65535, 0)},
        {stage_iw_sub,
         0,
         {},
         px(0, 0, 0, 0, 100, 0),
         px(0, 0, 0, 0, 700, 0),
         px(0, 0, 0, 0, 700, 0),
         px(0, 0, 0, 0, 0, 0)},
        {stage_iw_mul,
         0,
         {},
         px(0, 0, 0, 0, 65535, 0),
         px(0, 0, 0, 0, 512, 0),
         px(0, 0, 0, 0, 512, 0),
         px(0, 0, 0, 0, 65534, 0)},
        {stage_iw_blend,
         0,
         {},
         px(0, 0, 0, 0, 9999, 0),
         px(0, 0, 0, 255, 256, 0),
         px(0, 0, 0, 255, 256, 0),
         px(0, 0, 0, 0, 255, 0)},
        {stage_iw_blend,
         0,
         {},
         px(0, 0, 0, 0, 1000, 0),
         px(0, 0, 0, 128, 512, 0),
         px(0, 0, 0, 128, 512, 0),
         px(0, 0, 0, 0, 752, 0)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        // Both levels take the case's value, and each stage reads only the one it needs.
        p->alpha_level = p->intensity_level = c.level;
        Pixel s = c.s, d = c.d;
        w(0) = c.w;
        run(c.stage, &s, &d, 1);
        // Whole-pixel compares also check the fields a stage must leave alone. The source stages
        // keep the destination as it was, and the writes keep the working pixel.
        EXPECT_EQ(std::memcmp(&w(0), &c.expect_w, sizeof(Pixel)), 0) << "case " << i;
        EXPECT_EQ(std::memcmp(&d, &c.expect_d, sizeof(Pixel)), 0) << "case " << i;
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST_F(Stages, ColourBlend) {
    const struct {
        // wc 200, wi 256, wa 128 and dc 100 give 25600 + 127 × 100 = 38300, and >> 8 gives 149. wi
        // 512 at full alpha reaches 102000, which saturates to 255. Full white at wi 256 gives
        // only 254.
        int wc, wi, wa, dc, expect;
    } cases[] = {
        {200, 256, 255, 17, 199}, {255, 256, 255, 0, 254},     {0, 256, 255, 255, 0},
        {0, 0, 0, 1, 0},          {0, 0, 0, 255, 254},         {200, 256, 128, 100, 149},
        {200, 512, 255, 0, 255},  {255, 65535, 255, 255, 255},
    };
    for (auto c : cases) {
        // Using the same value in all three channels lets one expectation hold for r, g and b.
        Pixel s{}, d = px(c.dc, c.dc, c.dc, 0, 0, 0);
        w(0) = px(c.wc, c.wc, c.wc, c.wa, c.wi, 0);
        run(stage_blend_rgb, &s, &d, 1);
        EXPECT_EQ(d.r, c.expect) << c.wc << " " << c.wi << " " << c.wa << " " << c.dc;
        EXPECT_EQ(d.g, c.expect);
        EXPECT_EQ(d.b, c.expect);
    }
}

TEST_F(Stages, BlendChannelsTouchesOnlyTheSelectedChannels) {
    const struct {
        uint32_t bits;
        bool r, g, b;
    } cases[] = {{PIPE_BLEND_R, true, false, false},
                 {PIPE_BLEND_G, false, true, false},
                 {PIPE_BLEND_B, false, false, true},
                 {PIPE_BLEND_R | PIPE_BLEND_B, true, false, true}};
    for (auto c : cases) {
        // Only the blend bits change, and no rebuild follows, so the per-channel stage must read
        // them from the mode word when it runs.
        p->mode = (p->mode & ~PIPE_BLEND_MASK) | c.bits;
        Pixel s{}, d[2] = {px(100, 100, 100, 0, 0, 0), px(100, 100, 100, 0, 0, 0)};
        w(0) = w(1) = px(200, 200, 200, 128, 256, 0);
        run(stage_blend_channels, &s, d, 2);
        for (const Pixel &x : d) {
            // 149 is 200 blended over 100 at alpha 128 and intensity 256. Unselected channels keep
            // 100.
            EXPECT_EQ(x.r, c.r ? 149 : 100);
            EXPECT_EQ(x.g, c.g ? 149 : 100);
            EXPECT_EQ(x.b, c.b ? 149 : 100);
        }
    }
}

TEST_F(Stages, FinalStagesEndTheChain) {
    Pixel s{}, d = px(0, 0, 0, 0, 0, 5);
    w(0).z = 777;
    // stage_end writes nothing and calls no further stage.
    run(stage_end, &s, &d, 1);
    EXPECT_EQ(d.z, 5);
    EXPECT_TRUE(calls.empty());
    // stage_z_write stores the working height and also ends the chain.
    run(stage_z_write, &s, &d, 1);
    EXPECT_EQ(d.z, 777);
    EXPECT_TRUE(calls.empty());
}

// The whole default chain on the worked example: colour and height drawn where the shape is
// at or above the ground, alpha and intensity untouched.
TEST_F(Stages, DefaultChainWorkedExample) {
    Surface *row = surface_create(context, 2, 1);
    pipeline_set_flags(p, PIPE_BLEND_MASK | PIPE_Z_WRITE);  // rebuild after the spans grew
    Pixel *d = surface_pixel(row, 0, 0);
    d[0] = px(1, 2, 3, 40, 50, 800);
    d[1] = px(1, 2, 3, 40, 50, 950);
    // For pixel 0, 900 ≥ 800 passes. Red blends to 200 × 256 × 255 >> 8 >> 8 = 199 and green to 99
    // at the default levels, height 900 is written, and a and i keep 40 and 50. For pixel 1, 900 <
    // 950 fails, so it stays as it was.
    context->span_a[0] = context->span_a[1] = px(200, 100, 0, 0, 0, 900);
    run_stage(p, 0, context->span_a, d, 2);
    EXPECT_EQ(std::memcmp(&d[0], &(const Pixel &)px(199, 99, 0, 40, 50, 900), 8), 0);
    EXPECT_EQ(std::memcmp(&d[1], &(const Pixel &)px(1, 2, 3, 40, 50, 950), 8), 0);
    surface_release(row);
}

}  // namespace
