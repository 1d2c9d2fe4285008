// Sunlight on a height field: cast shadows and slope shading.
//
// The sun stands towards the top-left corner of the surface, so its light travels along the
// diagonal, one pixel right and one pixel down per step. Slopes are measured in z steps per such
// step. Both passes multiply into the existing intensities and leave colour, alpha and height
// alone.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "pixels/convert.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "pixels/roots.h"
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

// Shadow levels and slopes are kept within ±kLevelCap, so that every sum of the two fits an int.
// No result changes: a shadow line 2^29 or more above the ground darkens it to 0 however high it
// is, and only a rising line gets that high, which then never comes down to the ground again;
// a line falling kLevelCap or more in a step drops below every ground, however far it falls.
constexpr int kLevelCap = (1 << 30) - 1;

int capped_slope(int slope) {
    return std::clamp(slope, -kLevelCap, kLevelCap);
}

// Intensity in shadow of the given depth: the mean of a term that fades slowly with depth and one
// that fades fast, so shallow shadow darkens a little at once and deep shadow towards 0. Both
// terms are unsigned integer quotients, which quotient(n, base, depth) gives as
// n / (base + depth) (n below 2^29, base + depth below 2^32).
template <class Quotient>
KELVARON_INLINE uint32_t shadowed(uint32_t intensity, uint32_t depth, Quotient quotient) {
    return (quotient(intensity * 8192u, 8192u, depth) + quotient(intensity * 128u, 128u, depth)) >>
           1;
}

// Where the shadow line goes after a pixel at height z: ground at or above it starts the line
// again from itself; otherwise the line goes on from where it was (capped).
KELVARON_INLINE int next_level(int line, int z) {
    return line <= z ? z : std::min(line, kLevelCap);
}

// One row of a band of diagonals (see trace_band): n pixels from `pixels` on, the level of each
// one's diagonal at the same index of `levels`. At every pixel the shadow line moves on by the
// slope (both capped); ground below it is shadowed by its depth.
#if KELVARON_VECTOR_UNIT && KELVARON_FPU
// Each pixel of the row is on its own diagonal, so the steps are independent and run in vector
// lanes: lit ground counts as depth 0, which leaves the intensity as it is (i × 8192 / 8192 and
// i × 128 / 128 are both i), so every pixel takes the same steps. The quotients are truncated
// double quotients: for numerators below 2^53 the correctly rounded quotient never reaches the
// next integer, so they are exact, and unlike integer division they run in vector lanes. Both
// lie in 0 .. 65535, so the conversion to int (one vector instruction) holds them.
KELVARON_CLONES void shadow_row(Pixel *pixels, int *levels, int n, int slope) {
    const auto quotient = [](uint32_t numerator, uint32_t base,
                             uint32_t depth) KELVARON_INLINE_LAMBDA {
        // Every value here fits an int, whose conversion to double is one vector instruction.
        const auto to_double = [](uint32_t v) { return static_cast<double>(static_cast<int>(v)); };
        return static_cast<uint32_t>(
            static_cast<int>(to_double(numerator) / (to_double(base) + to_double(depth))));
    };
    for (int x = 0; x < n; ++x) {
        PixelWords pixel = load_words(pixels[x]);
        const int line = levels[x] + slope;
        const int z = static_cast<int>(pixel.height());
        pixel.set_intensity(
            shadowed(pixel.intensity(), static_cast<uint32_t>(std::max(line - z, 0)), quotient));
        levels[x] = next_level(line, z);
        store_words(pixels[x], pixel);
    }
}
#else
// Reciprocals of base + 64 j for j = 0 .. 1023, rounded up: 2^32 / (base + 64 j) for the depths
// j × 64 .. j × 64 + 63 the table serves.
template <uint32_t base>
constexpr std::array<uint32_t, 1024> reciprocals() {
    std::array<uint32_t, 1024> table{};
    for (uint32_t j = 0; j < 1024; ++j) {
        const uint64_t divisor = base + 64 * j;
        table[j] = static_cast<uint32_t>(((uint64_t{1} << 32) + divisor - 1) / divisor);
    }
    return table;
}
constexpr auto kSlowReciprocals = reciprocals<8192>();
constexpr auto kFastReciprocals = reciprocals<128>();

// ceil(2^32 / (128 + depth)) for each depth below 512, where the fast term's divisor is too small
// to share an entry with 63 others.
constexpr std::array<uint32_t, 512> kNearReciprocals = [] {
    std::array<uint32_t, 512> table{};
    for (uint32_t depth = 0; depth < 512; ++depth) {
        const uint64_t divisor = 128 + depth;
        table[depth] = static_cast<uint32_t>(((uint64_t{1} << 32) + divisor - 1) / divisor);
    }
    return table;
}();

// n / (base + depth) with, for depths below 65536, a multiplication in place of the division.
// The table entry r = ceil(2^32 / D') belongs to the divisor itself (fast term, depth below 512)
// or to the least divisor D' <= D of the depth's 64, so (n r) >> 32 is at least the quotient q,
// and more by at most q (D - D') / D' + 1 <= q / 10 + 1: for the intensities light leaves (q
// below a few hundred here), a step or two down finds it. Checked against the division for every
// intensity and every depth below 65536.
uint32_t quotient(uint32_t n, uint32_t base, uint32_t depth) {
    const uint32_t divisor = base + depth;
    if (base == 128 && n < divisor) return 0;  // the fast term of deep shadow
    if (depth >= 65536) return n / divisor;
    const uint32_t reciprocal = base == 8192  ? kSlowReciprocals[depth >> 6]
                                : depth < 512 ? kNearReciprocals[depth]
                                              : kFastReciprocals[depth >> 6];
    auto q = static_cast<uint32_t>((uint64_t{n} * reciprocal) >> 32);
    while (q * divisor > n) --q;  // q × divisor stays below 2^32: q is near n / divisor
    return q;
}

// One pixel at a time: lit ground costs a comparison, shadowed ground two integer quotients.
void shadow_row(Pixel *pixels, int *levels, int n, int slope) {
    for (int x = 0; x < n; ++x) {
        const int line = levels[x] + slope;
        const int z = pixels[x].z;
        if (line > z) {
            pixels[x].i = static_cast<uint16_t>(
                shadowed(pixels[x].i, static_cast<uint32_t>(line - z), ::quotient));
        }
        levels[x] = next_level(line, z);
    }
}
#endif

// Diagonals traced side by side: their levels live on the stack.
constexpr int kBand = 256;

// The diagonals x - y = first .. first + count - 1 (count at most kBand), traced row by row: in
// each row their pixels are neighbours, so a row of the band is one run of vector steps. A
// diagonal's level starts as the height of its first pixel, in row 0 or in column 0.
void trace_band(Surface *surface, int first, int count, int slope) {
    int levels[kBand];  // the level of diagonal first + j at levels[j]
    const int w = surface->w;
    const int top = std::max(0, -(first + count - 1));
    const int bottom = std::min(surface->h - 1, w - 1 - first);
    for (int y = top; y <= bottom; ++y) {
        const int left = std::max(0, first + y), right = std::min(w, first + count + y);
        Pixel *row = surface_pixel(surface, 0, y);
        int *level = levels + (left - y - first);  // column x's diagonal at level[x - left]
        if (y == 0) {
            for (int x = left; x < right; ++x) level[x - left] = row[x].z;
        } else if (left == 0) {
            level[0] = row[0].z;
        }
        shadow_row(row + left, level, right - left, slope);
    }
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

// What every cell of one shade_slopes call is measured against.
struct CellLight {
    int facing;  // the facing slope
    int floor;
    Facing facing_split;
    // Cells whose squared length over 4 reaches this get the floor: their k is at least
    // 384 - floor. 2^22 (never reached by the cells it is compared with) for a floor far below.
    uint32_t floor_from;
    // Whether a rise less the facing slope fits an int: rises lie within ±65535.
    bool facing_near;

    CellLight(int facing_slope, int light_floor)
        : facing(facing_slope),
          floor(light_floor),
          facing_split(facing_slope),
          facing_near(facing_slope > -(1 << 30) && facing_slope < (1 << 30)) {
        const int64_t limit = 384 - int64_t{floor};
        floor_from = limit <= 0      ? 0
                     : limit >= 2048 ? 1u << 22
                                     : static_cast<uint32_t>(limit * limit);
    }
};

#if KELVARON_VECTOR_UNIT && KELVARON_FPU
// shade_slopes on one row of n pixels, with the row below it, in vector lanes with vector square
// roots; the pixel after the last is read as the right-hand corner of the last cell.
KELVARON_CLONES void shade_row(Pixel *row, const Pixel *below, int n, CellLight light) {
    auto height = [](const Pixel &pixel) { return static_cast<int>(load_words(pixel).height()); };
    for (int x = 0; x < n; ++x) {
        PixelWords here = load_words(row[x]);
        const int factor =
            slope_factor(static_cast<int>(here.height()), height(row[x + 1]), height(below[x]),
                         height(below[x + 1]), light.facing_split, light.floor);
        here.set_intensity(scaled(here.intensity(), factor));
        store_words(row[x], here);
    }
}
#else
// slope_factor in integer arithmetic, where it gives the same:
//   While A and B are below 4096, s = B² + A² is an integer below 2^25. If it is below 2^24, B²,
//   A² and their sum are exact in single precision, only the root rounds, and k is
//   floor(RN(sqrt s) / 2). That rounding cannot carry the root up to an even integer 2m that it
//   lies below: then s <= 4m² - 1 and 2m - sqrt(s) = 1 / (2m + sqrt(s)) > 1 / (4m) >= 2^-13, while
//   half a unit in the last place below 2m <= 4096 is at most 2^-13. So k = floor(sqrt(s) / 2),
//   which is isqrt(s / 4).
//   Otherwise the single-precision sum is at least 2^24, its root at least 4096 and k at least
//   2048: the factor is the floor whenever the floor lies above 384 - 2048.
//   Only a floor of -1664 or below with such a cell takes the float steps.
// The rise along the light is checked first: away from a low sun nearly every cell is far from
// facing it, and needs no more.
int plain_factor(int top_left, int top_right, int bottom_left, int bottom_right,
                 const CellLight &light) {
    const int along = light.facing_near ? bottom_right - top_left - light.facing : 1 << 30;
    if (along > -4096 && along < 4096) {
        const auto across = static_cast<uint32_t>(std::abs(top_right - bottom_left));
        const auto b = static_cast<uint32_t>(along < 0 ? -along : along);
        const uint32_t s = b * b + across * across;
        if (across < 4096 && s < (1u << 24)) {
            if ((s >> 2) >= light.floor_from) return light.floor;
            return std::max(384 - static_cast<int>(kelvaron::isqrt(s >> 2)), light.floor);
        }
    }
    if (light.floor > 384 - 2048) return light.floor;
    return slope_factor(top_left, top_right, bottom_left, bottom_right, light.facing_split,
                        light.floor);
}

// shade_slopes on one row of n pixels, with the row below it; the pixel after the last is read
// as the right-hand corner of the last cell. Each cell's right-hand heights are the next cell's
// left-hand ones.
void shade_row(Pixel *row, const Pixel *below, int n, CellLight light) {
    int top = row[0].z, bottom = below[0].z;
    for (int x = 0; x < n; ++x) {
        const int top_right = row[x + 1].z, bottom_right = below[x + 1].z;
        const int factor = plain_factor(top, top_right, bottom, bottom_right, light);
        row[x].i = static_cast<uint16_t>(scaled(row[x].i, factor));
        top = top_right;
        bottom = bottom_right;
    }
}
#endif

}  // namespace

extern "C" {

void cast_shadows(Surface *surface, float elevation) {
    if (surface == nullptr) return;
    if (elevation >= 90.0f) return;  // the sun overhead shadows nothing
    const int slope = capped_slope(shadow_slope(elevation));
    // Every pixel lies on exactly one diagonal, x - y = -(h - 1) .. w - 1, starting in the left
    // column or the top row. They do not meet, so any order of tracing them gives the same.
    for (int first = -(surface->h - 1); first < surface->w; first += kBand) {
        trace_band(surface, first, std::min(kBand, surface->w - first), slope);
    }
}

void shadow_trace(Surface *surface, int x, int y, int slope) {
    if (surface == nullptr || x < 0 || y < 0) return;  // a diagonal starts on the surface
    const int n = std::min(surface->w - x, surface->h - y);
    slope = capped_slope(slope);
    int level = n > 0 ? surface_pixel(surface, x, y)->z : 0;
    for (int step = 0; step < n; ++step) {
        shadow_row(surface_pixel(surface, x + step, y + step), &level, 1, slope);
    }
}

void shade_slopes(Surface *surface, float elevation, float shade_floor) {
    if (surface == nullptr) return;
    const CellLight light(facing_slope(elevation),
                          trunc_to_int(static_cast<double>(shade_floor) * 256.0));
    // Each pixel is lit by the cell it is the top-left corner of: the last row and column have
    // none.
    for (int y = 0; y + 1 < surface->h; ++y) {
        shade_row(surface_pixel(surface, 0, y), surface_pixel(surface, 0, y + 1), surface->w - 1,
                  light);
    }
}

}  // extern "C"
