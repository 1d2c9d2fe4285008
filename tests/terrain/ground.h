// The pixel every terrain build starts from.
#ifndef KELVARON_TESTS_TERRAIN_GROUND_H
#define KELVARON_TESTS_TERRAIN_GROUND_H

#include "pixels/surface.h"

// The ground colour every terrain build starts from, at intensity 256 and height 0.
constexpr Pixel kGroundPixel = {160, 128, 96, 255, 256, 0};

#endif
