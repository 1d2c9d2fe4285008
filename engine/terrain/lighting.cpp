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
#include "terrain/pixel_words.h"
#include "terrain/terrain.h"

namespace {

using kelvaron::load_words;
using kelvaron::PixelWords;
using kelvaron::store_words;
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

// The facing slope, which may be any int, split so that a cell's distance from it takes three
// single-precision-exact steps: a multiple of 65536 (at most 16 significant bits, so exact in
// single precision) and the rest, 0 .. 65535. A rise (within ±65535) less the rest is exact in
// single precision, and subtracting the multiple then rounds once: the result is the exact
// distance rounded to single precision, as converting it from a wide int would give.
struct Facing {
    int rest;
    float multiple;

    explicit Facing(int facing)
        : rest(facing & 0xffff), multiple(static_cast<float>(facing - rest)) {}
    // |rise - facing| in single precision.
    float distance(int rise) const { return std::fabs(static_cast<float>(rise - rest) - multiple); }
};

// Light factor (256 = unchanged) of the 2 × 2 cell with these corner heights: up to 384 for
// ground that faces the sun squarely, falling with the distance from that, never below floor.
int slope_factor(int top_left, int top_right, int bottom_left, int bottom_right,
                 const Facing &facing, int floor) {
    const float across = static_cast<float>(std::abs(top_right - bottom_left));
    const float along = facing.distance(bottom_right - top_left);
    const float length = std::sqrt(along * along + across * across);
    // length stays below 2^32, so k stays far from the int limits and 384 - k cannot overflow.
    const int k = static_cast<int>(length * 0.5f);
    return std::max(384 - k, floor);
}

// An intensity scaled by factor / 256, kept to 16 bits: those are bits 8 to 23 of the product,
// which its low 32 bits hold whatever the factor's size or sign.
uint32_t scaled(uint32_t intensity, int factor) {
    return (intensity * static_cast<uint32_t>(factor)) >> 8;
}

// shade_slopes on one row of n pixels, with the row below it; the pixel after the last is read
// as the right-hand corner of the last cell.
__attribute__((target_clones("avx512f", "avx2", "default"))) void shade_row(Pixel *row,
                                                                            const Pixel *below,
                                                                            int n, Facing facing,
                                                                            int floor) {
    auto height = [](const Pixel &pixel) { return static_cast<int>(load_words(pixel).height()); };
    for (int x = 0; x < n; ++x) {
        PixelWords here = load_words(row[x]);
        const int factor = slope_factor(static_cast<int>(here.height()), height(row[x + 1]),
                                        height(below[x]), height(below[x + 1]), facing, floor);
        here.set_intensity(scaled(here.intensity(), factor));
        store_words(row[x], here);
    }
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
    const Facing facing(facing_slope(elevation));
    const int floor = trunc_to_int(static_cast<double>(shade_floor) * 256.0);
    // Each pixel is lit by the cell it is the top-left corner of: the last row and column have
    // none.
    for (int y = 0; y + 1 < surface->h; ++y) {
        shade_row(surface_pixel(surface, 0, y), surface_pixel(surface, 0, y + 1), surface->w - 1,
                  facing, floor);
    }
}

}  // extern "C"
