/* Shape rasterisers and the random scene. A shape never writes a surface itself: it builds
 * every row it covers as a run of source pixels in the context's span_a and hands the run to
 * a pipeline, which combines it with the destination row. */
#ifndef KELVARON_SHAPES_H
#define KELVARON_SHAPES_H

#include "pipeline/pipeline.h"
#include "pixels/surface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The colour's r, g, b are copied into each run; its z is the base height. */
void draw_box(Pipeline *pipeline, Surface *surface, float x, float y, float width, float height,
              const Pixel *colour);
void draw_disc(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
               const Pixel *colour);
/* Cone height in z steps; paraboloid and dome heights in height units of 256 z steps. */
void draw_cone(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
               float height, const Pixel *colour);
void draw_paraboloid(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
                     float height, const Pixel *colour);
void draw_dome(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
               float height, const Pixel *colour);

int clamp_height(int v);

/* count / 5 shapes of each kind: boxes, discs, cones, domes, paraboloids. */
void draw_random_scene(Pipeline *pipeline, Surface *surface, int count);
/* Colour of the k-th shape of a kind: r, g, b set, every other channel 0. */
Pixel scene_colour(int k);

#ifdef __cplusplus
}
#endif

#endif
