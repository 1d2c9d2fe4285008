// Sunlight on a height field: cast shadows and slope shading.
//
// The sun stands towards the top-left corner of the surface, so its light travels along the
// diagonal, one pixel right and one pixel down per step. Slopes are measured in z steps per such
// step. Both passes multiply into the existing intensities and leave colour, alpha and height
// alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "pixels/convert.h"
#include "terrain/terrain.h"

namespace {

using kelvaron::trunc_to_int;

// 256 × tan(doubled_angle × π / divisor), truncated: the doubled angle is single precision, the
// rest double. Truncation decides the result where the product lies close to an integer (at 45
// degrees it is 255.99999999999997).
int slope_steps(float doubled_angle, double divisor) {
    return trunc_to_int(256.0 *
                        std::tan(static_cast<double>(doubled_angle) * std::numbers::pi / divisor));
}

// How far the shadow line falls per diagonal step: negative for a sun above the horizon.
int shadow_slope(float elevation) {
    return slope_steps(elevation + elevation, -360.0);
}

// The rise per diagonal step of ground facing the sun squarely; a sun below 1 degree counts as 1.
int facing_slope(float elevation) {
    const float away = 90.0f - std::max(elevation, 1.0f);
    return slope_steps(away + away, 360.0);
}

// Intensity in shadow of the given depth: the mean of a term that fades slowly with depth and one
// that fades fast, so shallow shadow darkens a little at once and deep shadow towards 0. Both
// terms are unsigned integer quotients, computed as truncated double quotients: for numerators
// below 2^53 the correctly rounded quotient never reaches the next integer, so this is exact,
// and it is faster than integer division. (A depth too large for a double to hold exactly gives
// quotients below 1 either way.)
uint16_t shadowed(uint32_t intensity, int64_t depth) {
    const double d = static_cast<double>(depth);
    const double i = intensity;
    const uint32_t slow = kelvaron::trunc_to_u32(i * 8192.0 / (8192.0 + d));
    const uint32_t fast = kelvaron::trunc_to_u32(i * 128.0 / (128.0 + d));
    return static_cast<uint16_t>((slow + fast) >> 1);
}

// Light factor (256 = unchanged) of the 2 × 2 cell with these corner heights: up to 384 for
// ground that faces the sun squarely, falling with the distance from that, never below floor.
int slope_factor(int top_left, int top_right, int bottom_left, int bottom_right, int facing,
                 int floor) {
    const float across = static_cast<float>(std::abs(top_right - bottom_left));
    // 64-bit: facing may be any int when the elevation is far out of range.
    const float along = static_cast<float>(std::llabs(int64_t{bottom_right} - top_left - facing));
    const float length = std::sqrt(along * along + across * across);
    // length stays below 2^32, so k stays far from the int limits and 384 - k cannot overflow.
    const int k = trunc_to_int(length * 0.5f);
    return std::max(384 - k, floor);
}

}  // namespace

extern "C" {

void cast_shadows(Surface *surface, float elevation) {
    if (elevation >= 90.0f) return;  // the sun overhead shadows nothing
    const int slope = shadow_slope(elevation);
    // Every pixel lies on exactly one diagonal starting in the left column or the top row.
    for (int y = 0; y < surface->h; ++y) shadow_trace(surface, 0, y, slope);
    for (int x = 1; x < surface->w; ++x) shadow_trace(surface, x, 0, slope);
}

void shadow_trace(Surface *surface, int x, int y, int slope) {
    const int n = std::min(surface->w - x, surface->h - y);
    if (n <= 0) return;
    // 64-bit: a steep slope summed along a long diagonal leaves the int range.
    int64_t level = surface_pixel(surface, x, y)->z;
    for (int step = 0; step < n; ++step) {
        Pixel &pixel = *surface_pixel(surface, x + step, y + step);
        level += slope;
        if (level <= pixel.z) {
            level = pixel.z;  // lit: the shadow line starts again from this ground
        } else {
            pixel.i = shadowed(pixel.i, level - pixel.z);
        }
    }
}

void shade_slopes(Surface *surface, float elevation, float shade_floor) {
    const int facing = facing_slope(elevation);
    const int floor = trunc_to_int(static_cast<double>(shade_floor) * 256.0);
    // Each pixel is lit by the cell it is the top-left corner of: the last row and column have
    // none.
    for (int y = 0; y + 1 < surface->h; ++y) {
        Pixel *row = surface_pixel(surface, 0, y);
        const Pixel *below = surface_pixel(surface, 0, y + 1);
        for (int x = 0; x + 1 < surface->w; ++x) {
            const int factor =
                slope_factor(row[x].z, row[x + 1].z, below[x].z, below[x + 1].z, facing, floor);
            // 64-bit: a floor far above 1 would overflow the product in int.
            row[x].i = static_cast<uint16_t>((int64_t{row[x].i} * factor) >> 8);
        }
    }
}

}  // extern "C"
