// The terrain tests' surface (support/test_surface.h) and the pixel every terrain build starts
// from.
#ifndef KELVARON_TESTS_TERRAIN_TEST_SURFACE_H
#define KELVARON_TESTS_TERRAIN_TEST_SURFACE_H

#include "support/test_surface.h"
#include "terrain/terrain.h"

// The ground colour every terrain build starts from, at intensity 256 and height 0.
constexpr Pixel kGroundPixel = {160, 128, 96, 255, 256, 0};

#endif
