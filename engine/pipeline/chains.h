// Whole chains in one loop, for the configurations that are common enough to deserve it. A run
// of such a chain gives every destination pixel exactly what the chain's stages give it; only the
// working span, which is scratch, is left as it was.
#ifndef KELVARON_PIPELINE_CHAINS_H
#define KELVARON_PIPELINE_CHAINS_H

#include "pipeline/pipeline.h"

namespace kelvaron {

// Whether the pipeline's table is the chain pipeline_create builds: stage_z_copy,
// stage_ztest_above, stage_rgb_copy, stage_a_level, stage_i_level, stage_blend_rgb, stage_z_write.
bool is_default_chain(const Pipeline *pipeline);

// That chain over a run: where the source's height is at or above the destination's, the
// destination takes the source colour blended with the pipeline's levels, and its height.
void run_default_chain(Pipeline *pipeline, const Pixel *source, Pixel *destination, int n);

}  // namespace kelvaron

#endif
