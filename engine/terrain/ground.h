// The ground a built landscape starts from: its colour and alpha, unlit intensity and height 0.
// Built landscapes are mostly of it, so the relighting keeps its blends ready for it.
#ifndef KELVARON_TERRAIN_GROUND_H
#define KELVARON_TERRAIN_GROUND_H

#include <cstdint>

#include "pixels/surface.h"

namespace kelvaron {

constexpr Pixel kGround = {160, 128, 96, 255, 256, 0};

// Its colour word: r, g, b and a from the low byte up.
constexpr uint32_t kGroundColour = kGround.r | kGround.g << 8 | kGround.b << 16 |
                                   uint32_t{kGround.a} << 24;

}  // namespace kelvaron

#endif
