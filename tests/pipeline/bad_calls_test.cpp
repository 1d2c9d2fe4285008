// Runs that the header allows but that a stage chain cannot take as they come: a pipeline whose
// context's spans moved after its last rebuild, runs longer than the spans, stage numbers outside
// the chain, stages called on their own. None may touch memory outside a buffer, and where the
// run makes sense it gives what a run within the spans gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pipeline/chains.h"
#include "pipeline_fixture.h"
#include "shapes/shapes.h"
#include "support/pixel.h"

namespace {

// A chain other than the one pipeline_create builds (red blended alone, intensity added): it
// goes through the stages and their working span.
void use_staged_chain(Pipeline *p) {
    pipeline_set_flags(p, PIPE_BLEND_R | PIPE_IW_ADD | PIPE_Z_WRITE);
}

std::vector<Pixel> ramp(int n, uint16_t z0) {
    std::vector<Pixel> pixels(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        pixels[j] = Pixel{static_cast<uint8_t>(j), static_cast<uint8_t>(j * 3), 9, 200,
                          static_cast<uint16_t>(j * 7), static_cast<uint16_t>(z0 + j % 50)};
    }
    return pixels;
}

// The destination after a run of the whole source through the chain, made in pieces of at most
// `piece` pixels.
std::vector<Pixel> run_in_pieces(Pipeline *p, const std::vector<Pixel> &source,
                                 std::vector<Pixel> destination, int piece) {
    const int n = static_cast<int>(source.size());
    for (int done = 0; done < n; done += piece) {
        run_stage(p, 0, source.data() + done, destination.data() + done, std::min(piece, n - done));
    }
    return destination;
}

TEST_F(PipelineTest, ARunUsesTheSpansAsTheyAreNowNotAsAtTheLastRebuild) {
    use_staged_chain(p);
    Surface *small = surface_create(context, 64, 64);
    Surface *wide = surface_create(context, 4000, 8);  // moves the spans: the cursor is stale
    ASSERT_NE(wide, nullptr);
    const std::vector<Pixel> source = ramp(3000, 100), destination = ramp(3000, 120);
    // With a fresh pipeline on the grown context the same run is the reference.
    Pipeline *fresh = pipeline_create(context);
    use_staged_chain(fresh);
    const std::vector<Pixel> expected = run_in_pieces(fresh, source, destination, 3000);
    EXPECT_EQ(run_in_pieces(p, source, destination, 3000), expected);
    Pixel colour = {90, 80, 70, 0, 0, 500};
    draw_box(p, wide, 0.0f, 0.0f, 3000.0f, 8.0f, &colour);  // the call that met the stale span
    pipeline_release(fresh);
    surface_release(wide);
    surface_release(small);
}

TEST_F(PipelineTest, RunsLongerThanTheSpansGoInPiecesWithTheSameResult) {
    use_staged_chain(p);
    ASSERT_EQ(context->capacity, 100);
    const std::vector<Pixel> source = ramp(350, 300), destination = ramp(350, 310);
    EXPECT_EQ(run_in_pieces(p, source, destination, 350),
              run_in_pieces(p, source, destination, 100));
}

// A rebuild to a shorter chain leaves the longer chain's stages in the entries past its end; a k
// there names no stage of the chain.
TEST_F(PipelineTest, StageNumbersPastAShorterChainDoNothing) {
    p->mode = PIPE_ZTEST_ABOVE | PIPE_A_DEST | PIPE_I_SOURCE | PIPE_BLEND_MASK | PIPE_AW_MUL |
              PIPE_IW_BLEND | PIPE_Z_WRITE;
    ASSERT_EQ(pipeline_rebuild(p), 0);
    ASSERT_EQ(p->stage_count, 9);
    p->mode = PIPE_A_MASK | PIPE_I_MASK;
    ASSERT_EQ(pipeline_rebuild(p), 0);
    ASSERT_EQ(p->stage_count, 3);
    const std::vector<Pixel> source = ramp(10, 1000), before = ramp(10, 0);
    for (int k = p->stage_count; k < PIPELINE_MAX_STAGES; ++k) {
        std::vector<Pixel> destination = before;
        run_stage(p, k, source.data(), destination.data(), 10);
        EXPECT_EQ(destination, before) << k;
    }
}

TEST_F(PipelineTest, StageNumbersOutsideTheTableAndNullPipelinesDoNothing) {
    use_staged_chain(p);
    const std::vector<Pixel> source = ramp(10, 1000), before = ramp(10, 0);
    std::vector<Pixel> destination = before;
    for (const int k : {-1, int{PIPELINE_MAX_STAGES}, PIPELINE_MAX_STAGES - 1, 1 << 20}) {
        run_stage(p, k, source.data(), destination.data(), 10);  // entries past the chain are empty
        EXPECT_EQ(destination, before) << k;
    }
    run_stage(nullptr, 0, source.data(), destination.data(), 10);
    EXPECT_EQ(pipeline_create(nullptr), nullptr);
    pipeline_release(nullptr);
    EXPECT_EQ(pipeline_rebuild(nullptr), -1);
    EXPECT_EQ(pipeline_set_flags(nullptr, 0), -1);
    EXPECT_EQ(pipeline_set_alpha(nullptr, 0, 1.0f), -1);
}

int next_stage_calls;
void count_call(Pipeline *, int, const Pixel *, Pixel *, int) {
    ++next_stage_calls;
}

// A stage that refuses a run touches no pixel and does not call the next stage.
TEST_F(PipelineTest, EveryStageCalledOnItsOwnStaysInsideTheWorkingSpan) {
#define LISTED(name) {#name, name},
    const struct {
        const char *name;
        SpanStage stage;
    } stages[] = {KELVARON_STAGE_LIST(LISTED)};
#undef LISTED
    use_staged_chain(p);
    p->stages[1] = count_call;
    const std::vector<Pixel> source = ramp(500, 1000), before = ramp(500, 0);
    // Too many pixels for the span, then a few with the spans moved under the cursor.
    for (const int n : {500, 10}) {
        Surface *wide = n == 10 ? surface_create(context, 1000, 1) : nullptr;
        for (const auto &s : stages) {
            std::vector<Pixel> destination = before;
            next_stage_calls = 0;
            s.stage(p, 0, source.data(), destination.data(), n);
            EXPECT_EQ(destination, before) << s.name << " " << n;
            EXPECT_EQ(next_stage_calls, 0) << s.name << " " << n;
        }
        surface_release(wide);
    }
}

}  // namespace
