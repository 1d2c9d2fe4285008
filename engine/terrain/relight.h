// The walks behind light_landscape, for the engine and its tests: both are compiled on every
// processor, the plain one (each pixel through every pass in registers: the handheld's) and the
// lanes one, which runs each pass's row as this processor takes it (light_rows.h: in vector lanes
// where it has them), so that tests can hold each to the passes run one after another wherever
// they run. relight is the one this processor takes, chosen as the rows are.
#ifndef KELVARON_TERRAIN_RELIGHT_H
#define KELVARON_TERRAIN_RELIGHT_H

#include "pixels/platform.h"
#include "pixels/surface.h"
#include "terrain/light_rules.h"
#include "terrain/terrain.h"

namespace kelvaron::light {

// What one relighting does, worked out once: the slope shading's cells, the shadow line's slope
// (no shadows for a sun at 90 degrees or more) and the blends, water before haze.
struct Relighting {
    bool slopes;
    CellLight cells;
    bool shadows;
    int slope;
    int blend_count = 0;
    Blend blends[2];

    explicit Relighting(const Lighting &lighting);
};

// Sets the levels of the diagonals that start in row y (of width w, pixels at row): every
// column's in row 0, column 0's below, in the slot `first` of the ring of levels.
void start_diagonals(int *levels, int first, const Pixel *row, int w, int y);

// The walk over lit (unlit null: reset to intensity 256) with w ints of scratch at levels, for
// surfaces the walk can take (light_landscape checks): lit at least 1 x 1, unlit null, lit itself
// or as large as lit and sharing none of its pixels.
void relight(const Relighting &r, Surface *lit, const Surface *unlit, int *levels);
namespace plain {
void relight(const Relighting &r, Surface *lit, const Surface *unlit, int *levels);
}  // namespace plain
#if KELVARON_ARM_KERNELS
namespace arm {  // the plain walk with its far cells by the ARM kernel (relight_arm.h)
void relight(const Relighting &r, Surface *lit, const Surface *unlit, int *levels);
}  // namespace arm
#endif
namespace lanes {
void relight(const Relighting &r, Surface *lit, const Surface *unlit, int *levels);
}  // namespace lanes

}  // namespace kelvaron::light

#endif
