// The relighting's row kernel in ARM assembly (relight_arm.cpp), for the ARMv4T class: the cells
// of a row far from facing the sun or near it, through falling shadows and one blend, each pixel
// as the plain walk's light_part takes it (relight.cpp), which tests hold it to. It is the plain
// walk's loop written out by hand for the handheld, on which the compiler's code for it takes a
// fifth as long again: the one loop of a relighting where nearly all of its time goes.
#ifndef KELVARON_TERRAIN_RELIGHT_ARM_H
#define KELVARON_TERRAIN_RELIGHT_ARM_H

#include <cstddef>
#include <cstdint>

#include "pixels/platform.h"
#include "pixels/surface.h"
#include "terrain/light_rules.h"

#if KELVARON_ARM_KERNELS
namespace kelvaron::light {

// What the kernel reads and writes for one run of columns, each field at the offset the kernel
// reads it by (checked below); the walk's numbers are copied onto the kernel's stack in one go.
struct FarCells {
    // The run's unlit pixels [from, from_end), the row below from the same column, lit from the
    // same column and the diagonals' levels from the same column.
    const Pixel *from, *from_end, *below;
    Pixel *to;
    int *levels;
    // The pixel computed but not yet stored (the walk's Pending): the kernel stores it first and
    // leaves its own last here.
    Pixel *pending_to;
    uint32_t pending_colour, pending_light;
    // The walk's numbers: CellLight::near_low, the shadow line's slope (at most 0), the common
    // intensity and its table's runs, the blend (its height, weight per step, weight at its
    // height, intensity, red and blue, green), the ground's colour and the blend of it by weight,
    // for the calls out of the kernel the cells, the shadows' table and the floor, and the
    // table's shallow depths.
    int near_low;
    int slope;
    uint32_t common;
    const int32_t *common_by_run;
    int blend_z;
    uint32_t per_step, weight, intensity, red_blue, green;
    uint32_t ground;
    const uint32_t *ground_by_weight;
    const CellLight *cells;
    const CommonShadow *common_table;
    int floor;
    const uint16_t *shallow;  // the common intensity's shallow depths (CommonShadow)
    uint32_t shallow_end;
};
static_assert(offsetof(FarCells, pending_to) == 20 && offsetof(FarCells, near_low) == 32 &&
              offsetof(FarCells, slope) == 36 && offsetof(FarCells, blend_z) == 48 &&
              offsetof(FarCells, ground) == 72 && offsetof(FarCells, floor) == 88 &&
              offsetof(FarCells, shallow_end) == 96 && sizeof(FarCells) == 100);
static_assert(CommonShadow::kShift == 6);  // the kernel's runs of 64 depths

extern "C" {
// The run (at least one column, each the top-left corner of a cell whose far cells get the
// floor, CellLight::far_is_floor).
void kelvaron_light_far_cells(FarCells *run);

// What the kernel calls for the rare pixels (relight.cpp): the factor of a cell near facing the
// sun, its corners at top and bottom, and a shadow the common intensity's runs do not hold.
int kelvaron_careful_factor(const CellLight *light, const Pixel *top, const Pixel *bottom);
uint32_t kelvaron_shadow_apart(const CommonShadow *common, uint32_t i, uint32_t depth);
}

}  // namespace kelvaron::light
#endif

#endif
