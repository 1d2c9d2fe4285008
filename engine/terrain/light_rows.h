// The lighting passes row by row: shadows, slope shading and blends applied to one run of a
// surface row. The passes on their own walk their surface with these, and so does a whole
// relighting on a processor with a vector unit, one row after another while the row is in the
// cache. Each comes as the plain build, which every processor compiles (and the tests call by
// name everywhere), and where the processor has vector lanes and floating point, a build for them;
// the unqualified name is the one this processor takes.
#ifndef KELVARON_TERRAIN_LIGHT_ROWS_H
#define KELVARON_TERRAIN_LIGHT_ROWS_H

#include "pixels/platform.h"
#include "pixels/surface.h"
#include "terrain/light_rules.h"

namespace kelvaron::light {

// Shadows on n pixels of a row, each on its own diagonal, whose level (the shadow line's height
// at the pixel before) is at the same index of levels and is left there for the next pixel.
void shadow_row(Pixel *pixels, int *levels, int n, int slope);

// Slope shading of n pixels of a row, with the row below it; the pixel after the last is read as
// the right-hand corner of the last cell.
void shade_row(Pixel *row, const Pixel *below, int n, const CellLight &light);

// The blend mixed into the n pixels of a row that lie at or below its height.
void blend_row(Pixel *row, int n, const Blend &blend);

namespace plain {
void shadow_row(Pixel *pixels, int *levels, int n, int slope);
void shade_row(Pixel *row, const Pixel *below, int n, const CellLight &light);
void blend_row(Pixel *row, int n, const Blend &blend);
}  // namespace plain

}  // namespace kelvaron::light

#endif
