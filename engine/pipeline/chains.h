// Whole chains in one loop, for the configurations that are common enough to deserve it. A run
// of such a chain gives every destination pixel exactly what the chain's stages give it; only the
// working span, which is scratch, is left as it was.
#ifndef KELVARON_PIPELINE_CHAINS_H
#define KELVARON_PIPELINE_CHAINS_H

#include "pipeline/pipeline.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"

namespace kelvaron {

// Whether the pipeline's table is the chain pipeline_create builds: stage_z_copy,
// stage_ztest_above, stage_rgb_copy, stage_a_level, stage_i_level, stage_blend_rgb, stage_z_write.
bool is_default_chain(const Pipeline *pipeline);

// That chain over a run: where the source's height is at or above the destination's, the
// destination takes the source colour blended with the pipeline's levels, and its height.
void run_default_chain(Pipeline *pipeline, const Pixel *source, Pixel *destination, int n);

// Whether the pipeline is that chain at full alpha (the default): the destination's colour then
// has no weight in the blend.
bool is_full_alpha_default_chain(const Pipeline *pipeline);

// The colour (r, g, b as in a Pixel's first word, alpha 0) that such a chain gives a destination
// pixel for a source pixel of the given colour.
uint32_t full_alpha_blend(const Pipeline *pipeline, uint32_t source_colour);

// That chain for source pixels of one colour, a pixel at a time: a shape that makes its source
// pixels itself can hand them over without building a run.
class FullAlphaChain {
   public:
    FullAlphaChain(const Pipeline *pipeline, uint32_t source_colour)
        : rgb_(full_alpha_blend(pipeline, source_colour)) {}

    // The destination pixel after a source pixel of height z.
    KELVARON_INLINE void put(Pixel &destination, uint32_t z) const {
        if (z < destination.z) return;
        store_colour(destination, (load_colour(destination) & 0xff000000u) | rgb_);
        destination.z = static_cast<uint16_t>(z);
    }

   private:
    uint32_t rgb_;
};

}  // namespace kelvaron

#endif
