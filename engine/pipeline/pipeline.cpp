// Pipeline configuration: the mode word, its setters, and the stage table built from it.
// The table is rebuilt only when the mode changes; a run just calls through it.
#include "pipeline/pipeline.h"

#include <algorithm>
#include <cstdlib>

#include "pipeline/chains.h"
#include "pixels/convert.h"
#include "pixels/memory.h"

namespace {

using kelvaron::kDefaultMode;

void take_fields(Pipeline *pipeline, uint32_t fields, uint32_t value) {
    pipeline->mode = (pipeline->mode & ~fields) | (value & fields);
}

int set_fields(Pipeline *pipeline, uint32_t fields, uint32_t value) {
    if (pipeline == nullptr) return -1;
    take_fields(pipeline, fields, value);
    return pipeline_rebuild(pipeline);
}

}  // namespace

namespace kelvaron {

SpanStage function_of(Stage stage) {
    static constexpr SpanStage kFunctions[] = {
#define KELVARON_STAGE_FUNCTION(name) name,
        KELVARON_STAGE_LIST(KELVARON_STAGE_FUNCTION)
#undef KELVARON_STAGE_FUNCTION
    };
    return kFunctions[static_cast<int>(stage)];
}

}  // namespace kelvaron

extern "C" {

Pipeline *pipeline_create(RenderContext *context) {
    if (context == nullptr) return nullptr;
    auto *pipeline = static_cast<Pipeline *>(engine_calloc(1, sizeof(Pipeline)));
    if (!pipeline) return nullptr;
    pipeline->context = context;
    context->refcount++;
    pipeline_set_z_mode(pipeline, kDefaultMode);
    pipeline_set_aux(pipeline, kDefaultMode);
    pipeline_set_alpha(pipeline, kDefaultMode, 1.0f);
    pipeline_set_intensity(pipeline, kDefaultMode, 1.0f);
    pipeline_set_flags(pipeline, kDefaultMode);
    return pipeline;
}

void pipeline_release(Pipeline *pipeline) {
    if (pipeline == nullptr) return;
    context_release(pipeline->context);
    std::free(pipeline);
}

int pipeline_rebuild(Pipeline *pipeline) {
    if (pipeline == nullptr) return -1;
    const kelvaron::Chain chain = kelvaron::chain_for(pipeline->mode);
    for (int k = 0; k < chain.count; ++k)
        pipeline->stages[k] = kelvaron::function_of(chain.stages[k]);
    pipeline->stage_count = chain.count;
    pipeline->cursor = pipeline->context->span_b;
    // A broken chain stays as far as it was built: its last stage calls a k that names no stage,
    // which does nothing (run_stage), so a run of it writes no destination pixel.
    return chain.broken ? -1 : 0;
}

int pipeline_set_z_mode(Pipeline *pipeline, uint32_t mode) {
    return set_fields(pipeline, PIPE_Z_OP_MASK | PIPE_ZTEST_MASK, mode);
}

int pipeline_set_aux(Pipeline *pipeline, uint32_t bits) {
    return set_fields(pipeline, PIPE_AUX_MASK, bits);
}

int pipeline_set_alpha(Pipeline *pipeline, uint32_t mode, float level) {
    if (pipeline == nullptr) return -1;
    take_fields(pipeline, PIPE_A_MASK, mode);
    pipeline->alpha_level = kelvaron::trunc_to_int(static_cast<double>(level) * 255.0);
    return pipeline_rebuild(pipeline);
}

int pipeline_set_intensity(Pipeline *pipeline, uint32_t mode, float level) {
    if (pipeline == nullptr) return -1;
    take_fields(pipeline, PIPE_I_MASK, mode);
    pipeline->intensity_level = kelvaron::trunc_to_int(static_cast<double>(level) * 256.0);
    return pipeline_rebuild(pipeline);
}

int pipeline_set_flags(Pipeline *pipeline, uint32_t flags) {
    return set_fields(pipeline, PIPE_BLEND_MASK | PIPE_AW_MASK | PIPE_IW_MASK | PIPE_Z_WRITE_MASK,
                      flags);
}

// A run (k = 0) always works in the context's current working span, however the spans have moved
// since the last rebuild, and in pieces that the span holds: every stage works pixel by pixel, so
// the pieces give what the whole run would. The chain pipeline_create builds runs as one loop that
// needs no working span.
void run_stage(Pipeline *pipeline, int k, const Pixel *source, Pixel *destination, int n) {
    // The entries past stage_count may still hold the stages of a longer chain built before.
    if (pipeline == nullptr || k < 0 || k >= pipeline->stage_count || k >= PIPELINE_MAX_STAGES ||
        !pipeline->stages[k]) {
        return;
    }
    if (k != 0) {
        pipeline->stages[k](pipeline, k, source, destination, n);
        return;
    }
    if (kelvaron::is_default_chain(pipeline)) {
        kelvaron::run_default_chain(pipeline, source, destination, n);
        return;
    }
    const RenderContext *context = pipeline->context;
    pipeline->cursor = context->span_b;
    const int room = context->capacity;
    if (n <= room) {
        pipeline->stages[0](pipeline, 0, source, destination, n);
        return;
    }
    if (room <= 0) return;  // no working span at all: its allocation failed
    for (int done = 0; done < n; done += room) {
        pipeline->stages[0](pipeline, 0, source + done, destination + done,
                            std::min(room, n - done));
    }
}

}  // extern "C"
