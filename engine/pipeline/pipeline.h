/* The span pipeline: a mode word decoded into a chain of span stages, through which shapes
 * combine a run of source pixels with a run of a destination row. */
#ifndef KELVARON_PIPELINE_H
#define KELVARON_PIPELINE_H

#include <stdint.h>

#include "pixels/surface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Pipeline Pipeline;

/* One stage: processes n pixels (source S, destination D, working span at the pipeline's
 * cursor), then calls run_stage with k + 1, except the final stages. */
typedef void (*SpanStage)(Pipeline *pipeline, int k, const Pixel *source, Pixel *destination,
                          int n);

enum { PIPELINE_MAX_STAGES = 10 };

struct Pipeline {
    RenderContext *context;
    uint32_t mode;
    int32_t alpha_level;     /* 255 = 1.0 */
    int32_t intensity_level; /* 256 = 1.0 */
    Pixel *cursor;           /* working pixel 0 of the run being processed */
    int32_t stage_count;
    SpanStage stages[PIPELINE_MAX_STAGES];
};

/* Mode word fields, each already shifted to its bit position. */
enum {
    PIPE_Z_COPY = 0x0,
    PIPE_Z_ADD = 0x1,
    PIPE_Z_SUB = 0x2,
    PIPE_Z_MUL = 0x3,
    PIPE_ZTEST_ABOVE = 0x4,
    PIPE_ZTEST_BELOW = 0x8,
    PIPE_A_LEVEL = 0x000,
    PIPE_A_SOURCE = 0x100,
    PIPE_A_DEST = 0x200,
    PIPE_I_LEVEL = 0x000,
    PIPE_I_SOURCE = 0x400,
    PIPE_I_DEST = 0x800,
    PIPE_BLEND_R = 0x1000,
    PIPE_BLEND_G = 0x2000,
    PIPE_BLEND_B = 0x4000,
    PIPE_AW_SET = 0x10000,
    PIPE_AW_ADD = 0x20000,
    PIPE_AW_SUB = 0x30000,
    PIPE_AW_MUL = 0x40000,
    PIPE_IW_SET = 0x100000,
    PIPE_IW_ADD = 0x200000,
    PIPE_IW_SUB = 0x300000,
    PIPE_IW_MUL = 0x400000,
    PIPE_IW_BLEND = 0x500000,
    PIPE_Z_WRITE = 0x1000000
};

Pipeline *pipeline_create(RenderContext *context);
void pipeline_release(Pipeline *pipeline);
int pipeline_rebuild(Pipeline *pipeline);

int pipeline_set_z_mode(Pipeline *pipeline, uint32_t mode);
int pipeline_set_aux(Pipeline *pipeline, uint32_t bits);
int pipeline_set_alpha(Pipeline *pipeline, uint32_t mode, float level);
int pipeline_set_intensity(Pipeline *pipeline, uint32_t mode, float level);
int pipeline_set_flags(Pipeline *pipeline, uint32_t flags);

/* Calls stage k of the chain. Starting a run: the shape fills the context's span_a and calls
 * run_stage(pipeline, 0, span_a, surface_pixel(surface, x0, y), n). */
void run_stage(Pipeline *pipeline, int k, const Pixel *source, Pixel *destination, int n);

#define KELVARON_STAGE(name) \
    void name(Pipeline *pipeline, int k, const Pixel *source, Pixel *destination, int n);
KELVARON_STAGE(stage_z_copy)
KELVARON_STAGE(stage_z_add)
KELVARON_STAGE(stage_z_sub)
KELVARON_STAGE(stage_z_mul)
KELVARON_STAGE(stage_ztest_above)
KELVARON_STAGE(stage_ztest_below)
KELVARON_STAGE(stage_rgb_copy)
KELVARON_STAGE(stage_a_level)
KELVARON_STAGE(stage_a_source)
KELVARON_STAGE(stage_a_dest)
KELVARON_STAGE(stage_i_level)
KELVARON_STAGE(stage_i_source)
KELVARON_STAGE(stage_i_dest)
KELVARON_STAGE(stage_blend_channels)
KELVARON_STAGE(stage_blend_rgb)
KELVARON_STAGE(stage_aw_set)
KELVARON_STAGE(stage_aw_add)
KELVARON_STAGE(stage_aw_sub)
KELVARON_STAGE(stage_aw_mul)
KELVARON_STAGE(stage_iw_set)
KELVARON_STAGE(stage_iw_add)
KELVARON_STAGE(stage_iw_sub)
KELVARON_STAGE(stage_iw_mul)
KELVARON_STAGE(stage_iw_blend)
KELVARON_STAGE(stage_end)
KELVARON_STAGE(stage_z_write)
#undef KELVARON_STAGE

#ifdef __cplusplus
}
#endif

#endif
