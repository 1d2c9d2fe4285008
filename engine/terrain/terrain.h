/** @file
 * Fractal terrain and the passes that light and colour a height field: shadows, slope
 * shading, water and haze.
 *
 * Heights are a Pixel's z (256 steps per height unit); height arguments given in height units
 * say so. The lighting passes multiply into the existing intensities and the water and haze
 * passes mix into colours and intensities, so they are run on freshly prepared pixels: relight
 * from an unlit copy of the terrain (surface_copy), or after resetting the intensities to 256
 * (surface_fill with CHAN_I). No pass allocates or fails; a null pointer argument makes a pass
 * do nothing (terrain_height_at then returns null).
 */
#ifndef KELVARON_TERRAIN_H
#define KELVARON_TERRAIN_H

#include "../pixels/surface.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Fills every pixel of @p surface with the ground colour (r 160, g 128, b 96, a 255, i 256) and
 * generates its height field: terrain_generate.
 *
 * The demo builds with base 60, amplitude 220, roughness 0.42 and tile size 64. */
KELVARON_API void terrain_build(Surface *surface, float base, float amplitude, float roughness,
                                int tile_size);

/** Generates the height field of @p surface, leaving its other channels alone: heights are drawn
 * around @p base (height units) within ±@p amplitude (height units) on a grid of @p tile_size
 * pixels, then refined by midpoint displacement, the grid spacing halving and the range shrinking
 * by @p roughness at every level. Any surface size works.
 *
 * The grid spacing is a power of two, so that halving it meets the grid at every level: a
 * @p tile_size that is not one counts as the largest power of two below it (100 as 64, 3 as 2),
 * and one below 1 counts as 1. Every height is generated, whatever the surface held before.
 *
 * Every displacement makes one draw from the surface's context (random_below), in a fixed order,
 * so the same generator state (context_reseed) and arguments give the same landscape. Meant for
 * an amplitude of 0 or more and a roughness in 0..1; other values still give heights within
 * 0..65535. */
KELVARON_API void terrain_generate(Surface *surface, float base, float amplitude, float roughness,
                                   int tile_size);

/** The pixel at (@p x, @p y) of @p surface, the coordinates clamped to the surface. */
KELVARON_API Pixel *terrain_height_at(const Surface *surface, int x, int y);

/** The floor of the mean of four heights (the sum is formed in 64 bits). */
KELVARON_API int terrain_average4(int h1, int h2, int h3, int h4);

/** Sets @p pixel's z to @p v + random_below(@p context, 2 × @p range) - @p range, clamped to
 * 0..65535: @p v moved by -@p range .. @p range - 1 z steps. A @p range of 0 leaves @p v and
 * still makes one draw, so the sequence of draws stays aligned. */
KELVARON_API void terrain_displace(RenderContext *context, int v, int range, Pixel *pixel);

/** Displaces the pixels of row @p row of @p surface at columns 0, @p spacing, 2 × @p spacing ...
 * and then the last column once more, each from @p base within @p range z steps
 * (terrain_displace). A @p spacing below 1 counts as 1; a @p row outside the surface seeds nothing. */
KELVARON_API void terrain_seed_row(Surface *surface, int spacing, int base, int range, int row);

/** Darkens the intensities of the pixels that lie below the shadow line cast by higher ground
 * nearer the sun, which stands towards the top-left corner at @p elevation degrees; deeper shadow
 * is darker. An elevation of 90 or more shadows nothing; a negative one gives a rising shadow
 * line. */
KELVARON_API void cast_shadows(Surface *surface, float elevation);

/** Scales the intensity of every pixel but those of the last row and column by how squarely its
 * ground faces the sun at @p elevation degrees towards the top-left corner: by up to 1.5 for
 * ground facing it squarely, less the further from that, never below @p shade_floor (a fraction
 * of unity; 0.3 in the demo). An elevation below 1 counts as 1; surfaces smaller than 2 × 2
 * stay as they are. */
KELVARON_API void shade_slopes(Surface *surface, float elevation, float shade_floor);

/** One diagonal of cast_shadows: from (@p x, @p y) one pixel right and down per step to the
 * surface's edge, the shadow line moving by @p slope z steps per step (negative: falling).
 * A start (@p x, @p y) outside the surface traces nothing. */
KELVARON_API void shadow_trace(Surface *surface, int x, int y, int slope);

/** Flattens lake and sea beds: every height at or below @p level height units (as z, kept to 16
 * bits) moves 96/256 of the way up to it. */
KELVARON_API void flatten_water(Surface *surface, int level);

/** Colours and lights every pixel at or below @p level height units with water, more strongly
 * the deeper it lies; a higher sun (@p elevation, degrees) makes the water brighter. Alpha and
 * height stay. */
KELVARON_API void tint_water(Surface *surface, float elevation, int level);

/** Lays a pale violet haze over the ground at or below z 38400 (height 150), thickest at the
 * bottom. A larger @p haze (nominally 0..256; 140 in the demo) makes it thicker, a higher sun
 * (@p elevation, degrees) thicker and brighter. Alpha and height stay. */
KELVARON_API void apply_haze(Surface *surface, float elevation, float haze);

/** The lighting passes light_landscape runs, each where this asks for it, in this order:
 * shade_slopes, cast_shadows, tint_water, apply_haze. */
typedef struct Lighting {
    float elevation;   /**< The sun's elevation in degrees, for every pass. */
    int slopes;        /**< Non-zero: shade_slopes with shade_floor. */
    float shade_floor; /**< shade_slopes' floor, a fraction of unity. */
    int shadows;       /**< Non-zero: cast_shadows. */
    int water;         /**< Non-zero: tint_water at water_level. */
    int water_level;   /**< tint_water's level, in height units. */
    float haze;        /**< apply_haze with this haze, unless it is 0. */
} Lighting;

/** Lights @p lit afresh: leaves it exactly as resetting it and then running the passes that
 * @p lighting asks for, one after another, would. The reset copies every channel of @p unlit into
 * @p lit (surface_copy with CHAN_ALL, the whole of @p unlit, to 0, 0), or for a null @p unlit sets
 * the intensities of @p lit to 256 (surface_fill with CHAN_I), keeping its colours and heights.
 *
 * The work is done in one walk over the rows, reading each row of @p unlit and writing each row
 * of @p lit once, where the passes one after another would walk the surface five times: on a
 * processor with a small data cache that is most of their cost. The walk keeps its shadow levels
 * in the second scratch span of @p lit's context (span_b, the working span of a Pipeline on it),
 * overwriting what it held; it runs when that span holds a row of @p lit (its capacity is at least
 * @p lit's width, as after every successful surface_create) and @p unlit is null, @p lit itself or
 * a surface of its size that lies apart from @p lit in memory. Otherwise the passes run one after
 * another, with the same result, and leave the spans alone: so they do for surfaces whose rows
 * take turns in memory, such as two views side by side in one parent, even though they share no
 * pixel. A null @p lit or @p lighting does nothing. */
KELVARON_API void light_landscape(Surface *lit, const Surface *unlit, const Lighting *lighting);

/** Raises every height at or below @p reference's z by (reference z - z) × @p weight >> 8, kept
 * to 16 bits, over @p rect of @p surface: null for the whole surface, a given one clipped in
 * place (nothing happens when nothing of it remains). */
KELVARON_API void raise_below(Surface *surface, Rect *rect, const Pixel *reference, int weight);

/** Mixes @p reference's colour and intensity into every pixel at or below its z, over @p rect as
 * raise_below takes it, with the weight f of 256 that the reference gets growing with depth:
 * reference a at the reference height, about 1 more for every @p k z steps below it, at most
 * 256. A @p k of 0 or below counts as 1. Alpha and height stay. */
KELVARON_API void blend_below(Surface *surface, Rect *rect, const Pixel *reference, int k);

#ifdef __cplusplus
}
#endif

#endif
