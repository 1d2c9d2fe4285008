/** @file
 * The span pipeline: a mode word decoded into a chain of span stages, through which shapes
 * combine a run of source pixels with a run of a destination row.
 *
 * A shape fills the context's span_a with n source pixels (S) and calls
 * run_stage(pipeline, 0, span_a, destination, n); each stage processes the whole run, with the
 * destination pixels (D) and the working pixels (W, from the pipeline's cursor in the context's
 * span_b), then calls the next stage, and a final stage ends the chain. Pixel j of S, D and W
 * belong together. All stage arithmetic is unsigned integer arithmetic; "saturated" results are
 * clamped to the channel's maximum, "floored" ones at 0, and other results are truncated to the
 * channel's width.
 */
#ifndef KELVARON_PIPELINE_H
#define KELVARON_PIPELINE_H

#include <stdint.h>

#include "../pixels/surface.h"

#ifdef __cplusplus
extern "C" {
#endif

/** A configurable chain of span stages; see struct Pipeline. */
typedef struct Pipeline Pipeline;

/** One stage of a chain: processes the @p n pixels of @p source, @p destination and the working
 * span at the pipeline's cursor, then calls run_stage with @p k + 1, except the final stages.
 * @p k is the stage's own index in Pipeline::stages. A count of 0 or less changes no pixel. */
typedef void (*SpanStage)(Pipeline *pipeline, int k, const Pixel *source, Pixel *destination,
                          int n);

/** The most entries of Pipeline::stages. */
enum { PIPELINE_MAX_STAGES = 10 };

/** A pipeline: its mode word, levels and the stage table built from them.
 *
 * Created by pipeline_create and released by pipeline_release by its owner alone (it has no
 * reference count); it holds a reference on its context. Only one run may be in progress per
 * context, whatever the number of pipelines on it. */
struct Pipeline {
    RenderContext *context;  /**< The context whose scratch spans the pipeline works in. */
    uint32_t mode;           /**< The mode word: an OR of one value of each PIPE_ field. */
    int32_t alpha_level;     /**< Constant alpha, or the scale of a source alpha; 255 = 1.0. */
    int32_t intensity_level; /**< Constant intensity, or the scale of a source one; 256 = 1.0. */
    Pixel *cursor;           /**< Working pixel 0 of the run being processed: the context's span_b
                                  as of the last rebuild, moved by the height tests during a run. */
    int32_t stage_count;     /**< Valid entries of stages. */
    SpanStage stages[PIPELINE_MAX_STAGES]; /**< The chain, in the order the mode fields list. */
};

/** The mode word's fields, in the order of the stages they select, which is the chain's order.
 * A field lies at its _SHIFT and covers the bits of its _MASK. Its values are already shifted
 * into place (PIPE_A_DEST is 2 << PIPE_A_SHIFT), so a mode word is an OR of one value of each
 * field. A value that no constant names selects no stage, unless its field says otherwise. After
 * the auxiliary field every chain has stage_rgb_copy, which sets W's r, g, b to S's. No setter
 * changes the bits outside the fields (15 and 25-31): they stay 0. */
enum {
    PIPE_Z_OP_SHIFT = 0, /**< Height operation: its first bit. */
    /** Height operation: always one stage, which gives the new height W.z. */
    PIPE_Z_OP_MASK = 0x3 << PIPE_Z_OP_SHIFT,
    PIPE_Z_COPY = 0 << PIPE_Z_OP_SHIFT, /**< Height: W.z = S.z (stage_z_copy). */
    PIPE_Z_ADD = 1 << PIPE_Z_OP_SHIFT,  /**< Height: W.z = D.z + S.z, saturated (stage_z_add). */
    PIPE_Z_SUB = 2 << PIPE_Z_OP_SHIFT,  /**< Height: W.z = D.z - S.z, floored (stage_z_sub). */
    PIPE_Z_MUL = 3 << PIPE_Z_OP_SHIFT,  /**< Height: W.z = D.z × S.z >> 12 (stage_z_mul). */

    PIPE_ZTEST_SHIFT = 2, /**< Height test: its first bit. */
    /** Height test: which pixels the rest of the chain sees. 0 and the whole mask select no
     * test. */
    PIPE_ZTEST_MASK = 0x3 << PIPE_ZTEST_SHIFT,
    /** Test: only pixels with W.z >= D.z go on (stage_ztest_above). */
    PIPE_ZTEST_ABOVE = 1 << PIPE_ZTEST_SHIFT,
    /** Test: only pixels with W.z <= D.z go on (stage_ztest_below). */
    PIPE_ZTEST_BELOW = 2 << PIPE_ZTEST_SHIFT,

    PIPE_AUX_SHIFT = 4, /**< Auxiliary field: its first bit. */
    /** Auxiliary field: no stages exist for it, and any value but 0 breaks the chain (see
     * pipeline_set_aux). */
    PIPE_AUX_MASK = 0xf << PIPE_AUX_SHIFT,

    PIPE_A_SHIFT = 8, /**< Alpha source: its first bit. */
    /** Alpha source: W.a. The whole mask selects no stage: W.a is then whatever the working
     * span holds. */
    PIPE_A_MASK = 0x3 << PIPE_A_SHIFT,
    PIPE_A_LEVEL = 0 << PIPE_A_SHIFT, /**< Alpha source: W.a = the alpha level (stage_a_level). */
    /** Alpha source: S.a scaled by the level (stage_a_source). */
    PIPE_A_SOURCE = 1 << PIPE_A_SHIFT,
    PIPE_A_DEST = 2 << PIPE_A_SHIFT, /**< Alpha source: D.a scaled by the level (stage_a_dest). */

    PIPE_I_SHIFT = 10, /**< Intensity source: its first bit. */
    /** Intensity source: W.i. The whole mask selects no stage: W.i is then whatever the working
     * span holds. */
    PIPE_I_MASK = 0x3 << PIPE_I_SHIFT,
    PIPE_I_LEVEL = 0 << PIPE_I_SHIFT, /**< Intensity source: W.i = the level (stage_i_level). */
    /** Intensity source: S.i scaled by the level (stage_i_source). */
    PIPE_I_SOURCE = 1 << PIPE_I_SHIFT,
    /** Intensity source: D.i scaled by the level (stage_i_dest). */
    PIPE_I_DEST = 2 << PIPE_I_SHIFT,

    PIPE_BLEND_SHIFT = 12, /**< Colour blend channels: its first bit. */
    /** Colour blend channels: which of D's colour channels take W's colour, in any combination.
     * All three select stage_blend_rgb, one or two stage_blend_channels. */
    PIPE_BLEND_MASK = 0x7 << PIPE_BLEND_SHIFT,
    PIPE_BLEND_R = 1 << PIPE_BLEND_SHIFT, /**< Blend W's red into D. */
    PIPE_BLEND_G = 2 << PIPE_BLEND_SHIFT, /**< Blend W's green into D. */
    PIPE_BLEND_B = 4 << PIPE_BLEND_SHIFT, /**< Blend W's blue into D. */

    PIPE_AW_SHIFT = 16, /**< Alpha write: its first bit. */
    /** Alpha write: how D.a changes; 0 leaves it. */
    PIPE_AW_MASK = 0xf << PIPE_AW_SHIFT,
    PIPE_AW_SET = 1 << PIPE_AW_SHIFT, /**< Alpha write: D.a = W.a (stage_aw_set). */
    PIPE_AW_ADD = 2 << PIPE_AW_SHIFT, /**< Alpha write: D.a + W.a, saturated (stage_aw_add). */
    PIPE_AW_SUB = 3 << PIPE_AW_SHIFT, /**< Alpha write: D.a - W.a, floored (stage_aw_sub). */
    PIPE_AW_MUL = 4 << PIPE_AW_SHIFT, /**< Alpha write: D.a × W.a >> 8 (stage_aw_mul). */

    PIPE_IW_SHIFT = 20, /**< Intensity write: its first bit. */
    /** Intensity write: how D.i changes; 0 leaves it. */
    PIPE_IW_MASK = 0xf << PIPE_IW_SHIFT,
    PIPE_IW_SET = 1 << PIPE_IW_SHIFT, /**< Intensity write: D.i = W.i (stage_iw_set). */
    /** Intensity write: D.i + W.i, saturated (stage_iw_add). */
    PIPE_IW_ADD = 2 << PIPE_IW_SHIFT,
    /** Intensity write: D.i - W.i, floored (stage_iw_sub). */
    PIPE_IW_SUB = 3 << PIPE_IW_SHIFT,
    /** Intensity write: D.i × W.i >> 8 (stage_iw_mul). */
    PIPE_IW_MUL = 4 << PIPE_IW_SHIFT,
    /** Intensity write: W.i weighed by W.a (stage_iw_blend). */
    PIPE_IW_BLEND = 5 << PIPE_IW_SHIFT,

    PIPE_Z_WRITE_SHIFT = 24, /**< Height write: its bit. */
    /** Height write: whether D.z takes W.z (stage_z_write) or not (stage_end); either stage ends
     * the chain. */
    PIPE_Z_WRITE_MASK = 0x1 << PIPE_Z_WRITE_SHIFT,
    PIPE_Z_WRITE = 1 << PIPE_Z_WRITE_SHIFT /**< Height write: D.z = W.z (stage_z_write). */
};

/** Creates a pipeline on @p context, taking a reference on it, in the default configuration:
 * PIPE_Z_COPY with PIPE_ZTEST_ABOVE, PIPE_A_LEVEL and PIPE_I_LEVEL at 1.0, all three blend
 * channels and PIPE_Z_WRITE. It draws a shape's colour and height wherever the shape is at or
 * above the height already there, and leaves alpha and intensity alone.
 *
 * A run works in the context's spans as they are when it starts, so surfaces may be created
 * before or after the pipeline.
 * @return the pipeline, owned by the caller; null when memory runs out or @p context is null. */
KELVARON_API Pipeline *pipeline_create(RenderContext *context);

/** Releases the pipeline's reference on its context and frees @p pipeline, which must not be
 * used afterwards. A null @p pipeline is ignored. */
KELVARON_API void pipeline_release(Pipeline *pipeline);

/** Builds the stage table from the mode word and takes the context's span_b as the working span
 * again. The setters call it.
 * @return 0; -1 when the auxiliary field (PIPE_AUX_MASK) is not 0, or for a null @p pipeline
 * (which every pipeline_set_ call also answers with -1). The chain then has no final stage
 * and a run of it writes no destination pixel, until a later rebuild succeeds. */
KELVARON_API int pipeline_rebuild(Pipeline *pipeline);

/** Sets the height operation and height test (PIPE_Z_OP_MASK, PIPE_ZTEST_MASK) from @p mode,
 * ignoring its other bits, and rebuilds.
 * @return pipeline_rebuild's result. */
KELVARON_API int pipeline_set_z_mode(Pipeline *pipeline, uint32_t mode);

/** Sets the auxiliary field (PIPE_AUX_MASK) from @p bits, ignoring its other bits, and
 * rebuilds. No stages exist for this field: any value but 0 leaves a chain that writes nothing.
 * @return pipeline_rebuild's result: -1 for a non-zero field. */
KELVARON_API int pipeline_set_aux(Pipeline *pipeline, uint32_t bits);

/** Sets the alpha source (PIPE_A_MASK) from @p mode and the alpha level to
 * trunc(@p level × 255), and rebuilds. The level is meant to lie in 0..1 and is not clamped.
 * @return pipeline_rebuild's result. */
KELVARON_API int pipeline_set_alpha(Pipeline *pipeline, uint32_t mode, float level);

/** Sets the intensity source (PIPE_I_MASK) from @p mode and the intensity level to
 * trunc(@p level × 256), and rebuilds. The level is meant to lie in 0..1 and is not clamped.
 * @return pipeline_rebuild's result. */
KELVARON_API int pipeline_set_intensity(Pipeline *pipeline, uint32_t mode, float level);

/** Sets the blend channels, the alpha and intensity writes and the height write
 * (PIPE_BLEND_MASK, PIPE_AW_MASK, PIPE_IW_MASK, PIPE_Z_WRITE_MASK) from @p flags, ignoring its
 * other bits, and rebuilds.
 * @return pipeline_rebuild's result. */
KELVARON_API int pipeline_set_flags(Pipeline *pipeline, uint32_t flags);

/** Calls stage @p k of the chain. A shape starts a run with
 * run_stage(pipeline, 0, context->span_a, surface_pixel(surface, x0, y), n).
 * A run (@p k 0) works in the context's current span_b, whatever has grown the spans since the
 * last rebuild, and a run longer than the spans is made in pieces they hold, with the same
 * result. A stage called on its own (@p k above 0) does nothing when the working span from the
 * pipeline's cursor on does not hold @p n pixels. A null @p pipeline, a @p k outside the chain
 * (below 0 or at stage_count and beyond, whatever those entries still hold from a longer chain
 * built before) or naming no stage, and an @p n below 1 do nothing. @p source and @p destination
 * holding @p n pixels each is the caller's duty: the engine cannot see the size of a caller's
 * array. */
KELVARON_API void run_stage(Pipeline *pipeline, int k, const Pixel *source, Pixel *destination,
                            int n);

/** Declares one SpanStage. */
#define KELVARON_STAGE(name)                                                                   \
    KELVARON_API void name(Pipeline *pipeline, int k, const Pixel *source, Pixel *destination, \
                           int n);
/** @name Stages
 * The stages a mode word chooses from (see the PIPE_ values). A chain can also be assembled by
 * hand in Pipeline::stages, as long as it ends with a final stage and Pipeline::stage_count
 * counts its stages.
 * @{ */
/** Height operation: W.z = S.z. */
KELVARON_STAGE(stage_z_copy)
/** Height operation: W.z = D.z + S.z, saturated at 65535. */
KELVARON_STAGE(stage_z_add)
/** Height operation: W.z = D.z - S.z, floored at 0. */
KELVARON_STAGE(stage_z_sub)
/** Height operation: W.z = D.z × S.z >> 12 (4096 is unity), truncated to 16 bits. */
KELVARON_STAGE(stage_z_mul)
/** Height test: runs the rest of the chain once for each maximal run of pixels with
 * W.z >= D.z, the cursor moved to the run's first pixel, and puts the cursor back. */
KELVARON_STAGE(stage_ztest_above)
/** Height test: as stage_ztest_above for the pixels with W.z <= D.z. */
KELVARON_STAGE(stage_ztest_below)
/** Colour copy: W's r, g, b = S's. */
KELVARON_STAGE(stage_rgb_copy)
/** Alpha source: W.a = the alpha level, truncated to 8 bits. */
KELVARON_STAGE(stage_a_level)
/** Alpha source: W.a = S.a × alpha level >> 8. */
KELVARON_STAGE(stage_a_source)
/** Alpha source: W.a = D.a × alpha level >> 8. */
KELVARON_STAGE(stage_a_dest)
/** Intensity source: W.i = the intensity level, truncated to 16 bits. */
KELVARON_STAGE(stage_i_level)
/** Intensity source: W.i = S.i × intensity level >> 8. */
KELVARON_STAGE(stage_i_source)
/** Intensity source: W.i = D.i × intensity level >> 8. */
KELVARON_STAGE(stage_i_dest)
/** Colour blend of the channels whose PIPE_BLEND_ bits the mode word holds when it runs: each
 * D.c = min(65535, (W.c × W.i × W.a >> 8) + (255 - W.a) × D.c) >> 8. */
KELVARON_STAGE(stage_blend_channels)
/** Colour blend of all three channels, as stage_blend_channels. */
KELVARON_STAGE(stage_blend_rgb)
/** Alpha write: D.a = W.a. */
KELVARON_STAGE(stage_aw_set)
/** Alpha write: D.a = D.a + W.a, saturated at 255. */
KELVARON_STAGE(stage_aw_add)
/** Alpha write: D.a = D.a - W.a, floored at 0. */
KELVARON_STAGE(stage_aw_sub)
/** Alpha write: D.a = D.a × W.a >> 8. */
KELVARON_STAGE(stage_aw_mul)
/** Intensity write: D.i = W.i. */
KELVARON_STAGE(stage_iw_set)
/** Intensity write: D.i = D.i + W.i, saturated at 65535. */
KELVARON_STAGE(stage_iw_add)
/** Intensity write: D.i = D.i - W.i, floored at 0. */
KELVARON_STAGE(stage_iw_sub)
/** Intensity write: D.i = D.i × W.i >> 8, truncated to 16 bits. */
KELVARON_STAGE(stage_iw_mul)
/** Intensity write: D.i = (W.i × W.a + D.i × (255 - W.a)) >> 8, truncated to 16 bits. */
KELVARON_STAGE(stage_iw_blend)
/** Final stage: ends the chain, writing nothing. */
KELVARON_STAGE(stage_end)
/** Final stage: D.z = W.z, and the chain ends. */
KELVARON_STAGE(stage_z_write)
/** @} */
#undef KELVARON_STAGE

#ifdef __cplusplus
}
#endif

#endif
