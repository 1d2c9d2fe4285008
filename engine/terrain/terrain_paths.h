// The terrain build's plain path by name, for tests: terrain_build as the handheld builds it,
// without the vector lanes that work the finest level's interior where the processor has them,
// over a plane of 16-bit heights with each level's centres and grid lines worked row by row
// together for its small cache, the draws of clear runs by random_fill_clear's plain build.
#ifndef KELVARON_TERRAIN_TERRAIN_PATHS_H
#define KELVARON_TERRAIN_TERRAIN_PATHS_H

#include "pixels/surface.h"

namespace kelvaron::plain {

void terrain_build(Surface *surface, float base, float amplitude, float roughness, int tile_size);

}  // namespace kelvaron::plain

#endif
