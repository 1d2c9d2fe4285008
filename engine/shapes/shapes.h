/** @file
 * Shape rasterisers and the random scene. A shape never writes a surface itself: it builds
 * every row it covers as a run of source pixels in the context's span_a and hands the run to
 * a pipeline, which combines it with the destination row.
 *
 * Coordinates and sizes are floats in surface pixels; the pixel at column x, row y stands at the
 * point (x, y). Shapes partly or wholly outside the surface are clipped to it. The colour is a
 * Pixel whose r, g, b are copied into each run and whose z is the shape's base height (its flat
 * top, or its rim); its other channels are not read. A run's a and i are whatever span_a held.
 * A shape draws nothing when a pointer argument is null, or when the surface's context has no
 * span as wide as the surface (growing its spans failed since the surface was made). The
 * pipeline may belong to another context: the runs are built in the surface's context's span_a
 * and worked in the pipeline's context's span_b.
 */
#ifndef KELVARON_SHAPES_H
#define KELVARON_SHAPES_H

#include "../pipeline/pipeline.h"
#include "../pixels/surface.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Draws the box of columns trunc(@p x) .. trunc(@p x + @p width) - 1 and rows trunc(@p y) ..
 * trunc(@p y + @p height) - 1, all at the colour's height. */
KELVARON_API void draw_box(Pipeline *pipeline, Surface *surface, float x, float y, float width,
                           float height, const Pixel *colour);
/** Draws a flat disc of radius @p radius about (@p cx, @p cy) at the colour's height. */
KELVARON_API void draw_disc(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
                            const Pixel *colour);
/** Draws a cone of radius @p radius about (@p cx, @p cy), falling linearly from @p height z
 * steps above the colour's height at the centre to that height at the rim; heights are clamped
 * to 0..65535. */
KELVARON_API void draw_cone(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
                            float height, const Pixel *colour);
/** Draws a paraboloid of radius @p radius about (@p cx, @p cy), rising as 1 - d²/r² to
 * @p height height units (256 z steps each) above the colour's height at the centre; heights
 * are clamped to 0..65535. */
KELVARON_API void draw_paraboloid(Pipeline *pipeline, Surface *surface, float cx, float cy,
                                  float radius, float height, const Pixel *colour);
/** Draws a dome, a half-ellipsoid of radius @p radius about (@p cx, @p cy), @p height height
 * units (256 z steps each) above the colour's height at the centre: with @p height equal to
 * @p radius, a half-sphere. Where a row's truncated ends reach beyond the rim the height is 0,
 * not the base; heights are clamped to 0..65535. */
KELVARON_API void draw_dome(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
                            float height, const Pixel *colour);

/** @p v clamped to the heights a Pixel holds, 0..65535. */
KELVARON_API int clamp_height(int v);

/** Draws @p count / 5 shapes of each kind, in the order boxes, discs, cones, domes, paraboloids,
 * at random sizes, places and heights in muted colours (scene_colour), through @p pipeline onto
 * @p surface. All randomness comes from the surface's context (random_below), so the same
 * generator state (context_reseed) gives the same scene. Round shapes are placed to lie inside
 * the surface where it is large enough; on a smaller one they overhang and are clipped. A
 * @p count below 5 draws nothing. */
KELVARON_API void draw_random_scene(Pipeline *pipeline, Surface *surface, int count);

/** The colour of the @p k-th shape of each kind in draw_random_scene: r, g, b within 108..148,
 * every other channel 0. */
KELVARON_API Pixel scene_colour(int k);

#ifdef __cplusplus
}
#endif

#endif
