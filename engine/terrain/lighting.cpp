// Sunlight on a height field: cast shadows and slope shading, each a pass of its own. Their rules
// for one pixel are in light_rules.h; here are the walks over a surface, and the rows of each pass
// that a whole relighting in one walk (relight.cpp) takes too.
#include "terrain/light_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "terrain/light_rules.h"
#include "terrain/terrain.h"

namespace kelvaron::light {

// The reciprocal tables of TableQuotient: ceil(2^k / divisor) for the divisors base + 64 j.
template <uint32_t base, int k>
constexpr std::array<uint16_t, 1024> reciprocals() {
    std::array<uint16_t, 1024> table{};
    for (uint32_t j = 0; j < 1024; ++j) {
        const uint64_t divisor = base + 64 * j;
        table[j] = static_cast<uint16_t>(((uint64_t{1} << k) + divisor - 1) / divisor);
    }
    return table;
}
constexpr std::array<uint16_t, 1024> kSlowReciprocals = reciprocals<8192, 28>();
constexpr std::array<uint16_t, 1024> kFastReciprocals = reciprocals<128, 22>();
constexpr std::array<uint16_t, 512> kNearReciprocals = [] {
    std::array<uint16_t, 512> table{};
    for (uint32_t depth = 0; depth < 512; ++depth) {
        const uint64_t divisor = 128 + depth;
        table[depth] = static_cast<uint16_t>(((uint64_t{1} << 22) + divisor - 1) / divisor);
    }
    return table;
}();

namespace plain {

void shadow_row(Pixel *pixels, int *levels, int n, int slope) {
    const PlainQuotient quotient;
    for (int x = 0; x < n; ++x) {
        pixels[x].i = static_cast<uint16_t>(
            shadow_pixel(pixels[x].i, pixels[x].z, levels[x], slope, quotient));
    }
}

// Each cell's right-hand heights are the next cell's left-hand ones.
void shade_row(Pixel *row, const Pixel *below, int n, const CellLight &light) {
    int top = row[0].z, bottom = below[0].z;
    for (int x = 0; x < n; ++x) {
        const int top_right = row[x + 1].z, bottom_right = below[x + 1].z;
        const int factor = plain_factor(top, top_right, bottom, bottom_right, light);
        row[x].i = static_cast<uint16_t>(scaled(row[x].i, factor));
        top = top_right;
        bottom = bottom_right;
    }
}

}  // namespace plain

#if KELVARON_VECTOR_UNIT
namespace lanes {

// Each pixel of the row is on its own diagonal, so the steps are independent and run in vector
// lanes: lit ground counts as depth 0, which leaves the intensity as it is (i × 8192 / 8192 and
// i × 128 / 128 are both i), so every pixel takes the same steps. The quotients are truncated
// double quotients: for numerators below 2^53 the correctly rounded quotient never reaches the
// next integer, so they are exact, and unlike integer division they run in vector lanes. Both
// lie in 0 .. 65535, so the conversion to int (one vector instruction) holds them.
struct DoubleQuotient {
    // Every value here fits an int, whose conversion to double is one vector instruction.
    static KELVARON_INLINE double to_double(uint32_t v) {
        return static_cast<double>(static_cast<int>(v));
    }
    static KELVARON_INLINE uint32_t divide(uint32_t n, uint32_t divisor) {
        return static_cast<uint32_t>(static_cast<int>(to_double(n) / to_double(divisor)));
    }
    KELVARON_INLINE uint32_t slow(uint32_t i, uint32_t depth) const {
        return divide(i * 8192u, 8192u + depth);
    }
    KELVARON_INLINE uint32_t fast(uint32_t i, uint32_t depth) const {
        return divide(i * 128u, 128u + depth);
    }
};

KELVARON_INLINE void shadow_row(Pixel *pixels, int *levels, int n, int slope) {
    for (int x = 0; x < n; ++x) {
        PixelWords pixel = load_words(pixels[x]);
        const int line = levels[x] + slope;
        const int z = static_cast<int>(pixel.height());
        const auto depth = static_cast<uint32_t>(std::max(line - z, 0));
        pixel.set_intensity(shadowed(pixel.intensity(), depth, DoubleQuotient{}));
        levels[x] = next_level(line, z);
        store_words(pixels[x], pixel);
    }
}

// With vector square roots.
KELVARON_INLINE void shade_row(Pixel *row, const Pixel *below, int n, const CellLight &light) {
    auto height = [](const Pixel &pixel) KELVARON_INLINE_LAMBDA {
        return static_cast<int>(load_words(pixel).height());
    };
    for (int x = 0; x < n; ++x) {
        PixelWords here = load_words(row[x]);
        const int factor =
            slope_factor(static_cast<int>(here.height()), height(row[x + 1]), height(below[x]),
                         height(below[x + 1]), light.facing_split, light.floor);
        here.set_intensity(scaled(here.intensity(), factor));
        store_words(row[x], here);
    }
}

}  // namespace lanes
#endif

KELVARON_CHOOSE(void, shadow_row, (Pixel *pixels, int *levels, int n, int slope),
                (pixels, levels, n, slope), plain::shadow_row, lanes::shadow_row,
                lanes::shadow_row, lanes::shadow_row)

KELVARON_CHOOSE(void, shade_row, (Pixel *row, const Pixel *below, int n, const CellLight &light),
                (row, below, n, light), plain::shade_row, lanes::shade_row, lanes::shade_row,
                lanes::shade_row)

}  // namespace kelvaron::light

namespace {

using namespace kelvaron::light;

// Diagonals traced side by side: their levels live on the stack.
constexpr int kBand = 256;

// The diagonals x - y = first .. first + count - 1 (count at most kBand), traced row by row: in
// each row their pixels are neighbours, so a row of the band is one run of shadow_row. A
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

}  // namespace

extern "C" {

void cast_shadows(Surface *surface, float elevation) {
    if (surface == nullptr) return;
    if (elevation >= 90.0f) return;  // the sun overhead shadows nothing
    const int slope = shadow_slope(elevation);
    // Every pixel lies on exactly one diagonal, x - y = -(h - 1) .. w - 1, starting in the left
    // column or the top row. They do not meet, so any order of tracing them gives the same.
    for (int first = -(surface->h - 1); first < surface->w; first += kBand) {
        trace_band(surface, first, std::min(kBand, surface->w - first), slope);
    }
}

void shadow_trace(Surface *surface, int x, int y, int slope) {
    if (surface == nullptr || x < 0 || y < 0) return;  // a diagonal starts on the surface
    const int n = std::min(surface->w - x, surface->h - y);
    slope = std::clamp(slope, -kLevelCap, kLevelCap);
    int level = n > 0 ? surface_pixel(surface, x, y)->z : 0;
    for (int step = 0; step < n; ++step) {
        shadow_row(surface_pixel(surface, x + step, y + step), &level, 1, slope);
    }
}

void shade_slopes(Surface *surface, float elevation, float shade_floor) {
    if (surface == nullptr) return;
    const CellLight light(elevation, shade_floor);
    // Each pixel is lit by the cell it is the top-left corner of: the last row and column have
    // none.
    for (int y = 0; y + 1 < surface->h; ++y) {
        shade_row(surface_pixel(surface, 0, y), surface_pixel(surface, 0, y + 1), surface->w - 1,
                  light);
    }
}

}  // extern "C"
