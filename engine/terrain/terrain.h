/* Fractal terrain and the passes that light and colour a height field: shadows, slope
 * shading, water and haze. */
#ifndef KELVARON_TERRAIN_H
#define KELVARON_TERRAIN_H

#include "pixels/surface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fills the surface with the ground colour and generates its height field. base and amplitude
 * are in height units (256 z steps); tile_size is the spacing of the seed grid. */
void terrain_build(Surface *surface, float base, float amplitude, float roughness,
                   int tile_size);

/* Steps of the build, exposed for tests. */
void terrain_generate(Surface *surface, float base, float amplitude, float roughness,
                      int tile_size);
Pixel *terrain_height_at(const Surface *surface, int x, int y);
int terrain_average4(int h1, int h2, int h3, int h4);
void terrain_displace(RenderContext *context, int v, int range, Pixel *pixel);
void terrain_seed_row(Surface *surface, int spacing, int base, int range, int row);

/* Lighting: the sun stands towards the top-left corner at the given elevation in degrees. */
void cast_shadows(Surface *surface, float elevation);
void shade_slopes(Surface *surface, float elevation, float shade_floor);
void shadow_trace(Surface *surface, int x, int y, int slope);

/* Water and haze. Levels are in height units. */
void flatten_water(Surface *surface, int level);
void tint_water(Surface *surface, float elevation, int level);
void apply_haze(Surface *surface, float elevation, float haze);
void raise_below(Surface *surface, Rect *rect, const Pixel *reference, int weight);
void blend_below(Surface *surface, Rect *rect, const Pixel *reference, int k);

#ifdef __cplusplus
}
#endif

#endif
