// The rules the lighting passes apply to one pixel, written once for every path that applies
// them: each pass on its own (lighting.cpp, atmosphere.cpp) and a whole relighting in one walk
// over the rows (relight.cpp), on the plain path and in vector lanes.
//
// The sun stands towards the top-left corner of the surface, so its light travels along the
// diagonal, one pixel right and one pixel down per step; slopes are measured in z steps per such
// step. Shadows and slope shading multiply into a pixel's intensity; the blends (water, haze) mix
// a reference colour and intensity into the pixels at or below a reference height.
#ifndef KELVARON_TERRAIN_LIGHT_RULES_H
#define KELVARON_TERRAIN_LIGHT_RULES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>

#include "pixels/convert.h"
#include "pixels/platform.h"
#include "pixels/roots.h"
#include "pixels/surface.h"

namespace kelvaron::light {

// ---- Slopes of the light ----

// 256 × tan(doubled_angle × π / divisor), truncated: the doubled angle is single precision, the
// rest double. Truncation decides the result where the product lies close to an integer (at 45
// degrees it is 255.99999999999997).
inline int slope_steps(float doubled_angle, double divisor) {
    return trunc_to_int(256.0 *
                        std::tan(static_cast<double>(doubled_angle) * std::numbers::pi / divisor));
}

// Shadow levels and slopes are kept within ±kLevelCap, so that every sum of the two fits an int.
// No result changes: a shadow line 2^29 or more above the ground darkens it to 0 however high it
// is, and only a rising line gets that high, which then never comes down to the ground again;
// a line falling kLevelCap or more in a step drops below every ground, however far it falls.
constexpr int kLevelCap = (1 << 30) - 1;

// How far the shadow line falls per diagonal step (negative for a sun above the horizon), capped.
inline int shadow_slope(float elevation) {
    return std::clamp(slope_steps(elevation + elevation, -360.0), -kLevelCap, kLevelCap);
}

// The rise per diagonal step of ground facing the sun squarely; a sun below 1 degree counts as 1.
inline int facing_slope(float elevation) {
    const float away = 90.0f - std::max(elevation, 1.0f);
    return slope_steps(away + away, 360.0);
}

// ---- Shadows ----

// Intensity in shadow of the given depth: the mean of a term that fades slowly with depth and one
// that fades fast, so shallow shadow darkens a little at once and deep shadow towards 0. Both
// terms are unsigned integer quotients, which the Quotient gives: quotient.slow(i, depth) =
// i × 8192 / (8192 + depth) and quotient.fast(i, depth) = i × 128 / (128 + depth).
template <class T, class Quotient>
KELVARON_INLINE T shadowed(T intensity, T depth, const Quotient &quotient) {
    return (quotient.slow(intensity, depth) + quotient.fast(intensity, depth)) >> 1;
}

// Where the shadow line goes after a pixel at height z: ground at or above it starts the line
// again from itself; otherwise the line goes on from where it was (capped).
KELVARON_INLINE int next_level(int line, int z) {
    return line <= z ? z : std::min(line, kLevelCap);
}

// The quotients by a division instruction.
struct DividedQuotient {
    KELVARON_INLINE uint32_t slow(uint32_t i, uint32_t depth) const {
        return i * 8192u / (8192u + depth);
    }
    KELVARON_INLINE uint32_t fast(uint32_t i, uint32_t depth) const {
        return i * 128u / (128u + depth);
    }
};

// Reciprocals of the divisors, rounded up and scaled to 15 bits: for the slow term
// ceil(2^28 / (8192 + 64 j)), for the fast term ceil(2^22 / (128 + 64 j)), j = 0 .. 1023, each
// serving the depths j × 64 .. j × 64 + 63; and for the fast term's small divisors one per depth
// below 512, ceil(2^22 / (128 + depth)). 5 KiB in all, so that they share a small data cache with
// the rows being lit. (Hidden: the engine's own, so that code compiled to be position-independent
// reaches them directly rather than through a table of addresses.)
[[gnu::visibility("hidden")]] extern const std::array<uint16_t, 1024> kSlowReciprocals;
[[gnu::visibility("hidden")]] extern const std::array<uint16_t, 1024> kFastReciprocals;
[[gnu::visibility("hidden")]] extern const std::array<uint16_t, 512> kNearReciprocals;

// The quotients without a division instruction: for depths below 65536 a multiplication by a
// reciprocal from the tables above, then steps down. With the entry r = ceil(2^k / D') for a
// divisor D' <= D (the divisor itself for the fast term's depths below 512, else the least of the
// depth's 64), i × r >> 15 is at least the quotient q = floor(i × 2^(k - 15) / D) and more by less
// than q (D - D') / D' + i / 2^15 + 1; i × 2^(k - 15) - q' D, negative while q' is too large, finds
// q in as many additions as q' is above it. The product stays below 2^31 for every 16-bit
// intensity. Checked against the division for every depth below 65536 and intensities up to 65535.
struct TableQuotient {
    static KELVARON_INLINE uint32_t stepped_down(uint32_t n, uint32_t i, uint32_t divisor,
                                                 uint32_t reciprocal) {
        uint32_t q = (i * reciprocal) >> 15;
        auto rest = static_cast<int32_t>(n - q * divisor);  // q × divisor stays near n
        while (rest < 0) --q, rest += static_cast<int32_t>(divisor);
        return q;
    }
    KELVARON_INLINE uint32_t slow(uint32_t i, uint32_t depth) const {
        if (depth >= 65536) return i * 8192u / (8192u + depth);
        return stepped_down(i * 8192u, i, 8192u + depth, kSlowReciprocals[depth >> 6]);
    }
    KELVARON_INLINE uint32_t fast(uint32_t i, uint32_t depth) const {
        const uint32_t divisor = 128u + depth;
        if (i * 128u < divisor) return 0;  // deep shadow
        if (depth >= 65536) return i * 128u / divisor;
        return stepped_down(i * 128u, i, divisor,
                            depth < 512 ? kNearReciprocals[depth] : kFastReciprocals[depth >> 6]);
    }
};

// The quotients the plain path takes: whichever this processor does faster.
using PlainQuotient = std::conditional_t<KELVARON_HARDWARE_DIVIDE, DividedQuotient, TableQuotient>;

// One pixel on its diagonal, the plain way: the shadow line moves on by the slope from the level
// it had at the pixel before; ground below it is shadowed by its depth. Returns the intensity and
// leaves the diagonal's level for the next pixel. Lit ground costs a comparison.
template <class Quotient>
KELVARON_INLINE uint32_t shadow_pixel(uint32_t intensity, int z, int &level, int slope,
                                      const Quotient &quotient) {
    const int line = level + slope;
    level = next_level(line, z);
    if (line <= z) return intensity;
    // Both quotients are at most the intensity, so their mean keeps to its 16 bits.
    return shadowed(intensity, static_cast<uint32_t>(line - z), quotient);
}

// The shadow of one intensity, the one most pixels of a relighting reach the shadows with (the
// unlit 256 scaled by the slope shading's floor where the sun is low: nearly all ground is then
// far from facing it), at every depth below 65536 from a table of runs of 64 depths: one load in
// place of two quotients.
//   shadowed(c, depth) never rises with depth (neither quotient does), so where it falls by at
// most 1 from a run's first depth to the next run's first, it is v at the run's first depths and
// v - 1 from some offset t (1 .. 64; 64 where it does not fall within the run) on. For run j, of
// the depths 64 j + o (o = 0 .. 63), the entry e = (v + j) × 64 + t - 1 gives it as
// (e - depth) >> 6: e - depth = 64 v + (t - 1 - o), which lies in [64 v, 64 v + 63] for o < t and
// in [64 (v - 1) + 1, 64 v - 1] for o >= t (there v >= 1, as the shadow never falls below 0).
//   Where it falls further (at shallow depths, where the fast term falls fast) the entry is
// 64 j - 1, which makes e - depth negative: those depths take a table of one shadow a depth,
// which reaches past every such run for the intensities the table is built for (at most 3136).
struct CommonShadow {
    static constexpr int kShift = 6;
    static constexpr uint32_t kRun = 1u << kShift;
    static constexpr uint32_t kRuns = 65536 >> kShift;
    static constexpr uint32_t kShallowMost = 4096;
    // The intensities it is built for: every product below stays far inside 32 bits.
    static constexpr uint32_t kMostIntensity = 256;

    uint32_t intensity;
    bool tabulated = false;    // whether by_run is filled
    uint32_t shallow_end = 0;  // the depths below it are in shallow
    int32_t by_run[kRuns];
    uint16_t shallow[kShallowMost];

    // For intensity c; nothing tabulated yet.
    explicit CommonShadow(uint32_t c) : intensity(c) {}

    // Both quotients of intensity c at a depth, each found by stepping down from its value at a
    // smaller depth: neither rises with depth, so from any value at least the quotient
    // floor(n / divisor), stepping down while q × divisor exceeds n ends on it. Cheap where the
    // depths asked for are close; c <= 256 keeps q × divisor below 2^25.
    struct Terms {
        uint32_t c, slow, fast;  // at depth 0 both are c

        KELVARON_INLINE uint32_t at(uint32_t depth) {
            while (slow * (8192 + depth) > c * 8192) --slow;
            while (fast * (128 + depth) > c * 128) --fast;
            return (slow + fast) >> 1;
        }
    };

    // The first offset (1 .. kRun) in the run of depths from start at which the shadow falls
    // below first, its value at start, where it has fallen by the next run: by halving. (Apart
    // from the loop over the runs, which mostly has no need of it.)
    [[gnu::noinline]] static uint32_t first_fall(const Terms &at_start, uint32_t start,
                                                 uint32_t first) {
        uint32_t low = 1, high = kRun;
        while (low < high) {
            const uint32_t middle = (low + high) / 2;
            Terms probe = at_start;
            if (probe.at(start + middle) < first) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    }

    // The table, where the intensity is at most kMostIntensity and it is worth its cost: the
    // shadow at each run's first depth, and where it falls within the run, the offset by halving.
    // Otherwise every run is left to shadow().
    void tabulate(bool worth) {
        const uint32_t c = intensity;
        tabulated = true;
        if (!worth || c > kMostIntensity) {
            for (uint32_t j = 0; j < kRuns; ++j) by_run[j] = static_cast<int32_t>(j * kRun) - 1;
            return;
        }
        Terms terms = {c, c, c};
        uint32_t first = terms.at(0);
        for (uint32_t j = 0; j < kRuns; ++j) {
            const uint32_t start = j * kRun;
            const Terms at_start = terms;
            const uint32_t next = terms.at(start + kRun);
            if (next == first) {
                by_run[j] = static_cast<int32_t>((first + j) * kRun + kRun - 1);
            } else if (first - next == 1) {
                by_run[j] = static_cast<int32_t>((first + j) * kRun +
                                                 first_fall(at_start, start, first) - 1);
            } else {
                by_run[j] = static_cast<int32_t>(start) - 1;
                shallow_end = std::min(start + kRun, kShallowMost);
            }
            first = next;
        }
        terms = {c, c, c};
        for (uint32_t depth = 0; depth < shallow_end; ++depth) {
            shallow[depth] = static_cast<uint16_t>(terms.at(depth));
        }
    }

    // The entry of a depth's run (by_run, tabulated) less the depth: where it is not negative,
    // the shadow of the intensity at that depth (1 .. 65535) is it >> kShift. (A function of the
    // entries alone, so that a loop can keep their address where stores cannot change it.)
    static KELVARON_INLINE int32_t in_run(const int32_t *by_run, uint32_t depth) {
        return by_run[depth >> kShift] - static_cast<int32_t>(depth);
    }

    // The shadow of any intensity at any depth: from the shallow depths' table, the runs or the
    // quotients.
    template <class Quotient>
    uint32_t shadow(uint32_t i, uint32_t depth, const Quotient &quotient) const {
        if (i == intensity) {
            if (depth < shallow_end) return shallow[depth];
            if (tabulated && depth < 65536) {
                const int32_t e = in_run(by_run, depth);
                if (e >= 0) return static_cast<uint32_t>(e) >> kShift;
            }
        }
        return shadowed(i, depth, quotient);
    }
};

// ---- Slope shading ----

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

// The factors are out of 256; ground facing the sun squarely takes the highest.
constexpr int kFacingFactor = 384;

// Light factor (256 = unchanged) of the 2 × 2 cell with these corner heights: up to 384 for
// ground that faces the sun squarely, falling with the distance from that, never below floor.
inline int slope_factor(int top_left, int top_right, int bottom_left, int bottom_right,
                        const Facing &facing, int floor) {
    const float across = static_cast<float>(std::abs(top_right - bottom_left));
    const float along = facing.distance(bottom_right - top_left);
    const float length = std::sqrt(along * along + across * across);
    // length stays below 2^32, so k stays far from the int limits and 384 - k cannot overflow.
    const int k = static_cast<int>(length * 0.5f);
    return std::max(kFacingFactor - k, floor);
}

// An intensity scaled by factor / 256, kept to 16 bits: those are bits 8 to 23 of the product,
// which its low 32 bits hold whatever the factor's size or sign.
KELVARON_INLINE uint32_t scaled(uint32_t intensity, int factor) {
    return (intensity * static_cast<uint32_t>(factor)) << 8 >> 16;
}

// What every cell of one shade_slopes call is measured against.
struct CellLight {
    int facing;  // the facing slope
    int floor;
    Facing facing_split;
    // Cells whose squared length over 4 reaches this get the floor: their k is at least
    // 384 - floor. 2^22 (never reached by the cells it is compared with) for a floor far below.
    uint32_t floor_from;
    // A cell is near facing the sun, its rise within -4095 .. 4096 of the facing slope, exactly
    // when rise - near_low, unsigned, is below 8192: near_low is the facing slope less 4095, or
    // for a facing slope so far out that no rise (within ±65535) comes near, a value that keeps
    // them all out too and every difference within an int.
    int near_low;
    // Whether a cell far from facing the sun gets the floor (see plain_factor).
    bool far_is_floor;

    CellLight(float elevation, float shade_floor)
        : facing(facing_slope(elevation)),
          floor(trunc_to_int(static_cast<double>(shade_floor) * 256.0)),
          facing_split(facing),
          near_low(facing > -(1 << 30) && facing < (1 << 30) ? facing - 4095 : 1 << 20),
          far_is_floor(floor > kFacingFactor - 2048) {
        const int64_t limit = kFacingFactor - int64_t{floor};
        floor_from = limit <= 0      ? 0
                     : limit >= 2048 ? 1u << 22
                                     : static_cast<uint32_t>(limit * limit);
    }
};

// slope_factor in integer arithmetic, where it gives the same:
//   While A and B are below 4096, s = B² + A² is an integer below 2^25. If it is below 2^24, B²,
//   A² and their sum are exact in single precision, only the root rounds, and k is
//   floor(RN(sqrt s) / 2). That rounding cannot carry the root up to an even integer 2m that it
//   lies below: then s <= 4m² - 1 and 2m - sqrt(s) = 1 / (2m + sqrt(s)) > 1 / (4m) >= 2^-13, while
//   half a unit in the last place below 2m <= 4096 is at most 2^-13. So k = floor(sqrt(s) / 2),
//   which is isqrt(s / 4).
//   Otherwise the single-precision sum is at least 2^24, its root at least 4096 and k at least
//   2048: the factor is the floor whenever the floor lies above 384 - 2048 (far_is_floor).
//   Only a floor of -1664 or below with such a cell takes the float steps.
// The rise along the light is checked first: away from a low sun nearly every cell is far from
// facing it, and needs no more.
//   near_factor is the integer part for a cell near facing the sun (near = the rise less
// near_low, below 8192), whose corners across the light are top_right and bottom_left: the factor
// where the integer steps give it, else none (the floor where far_is_floor, else slope_factor's).
KELVARON_INLINE std::optional<int> near_factor(uint32_t near, int top_right, int bottom_left,
                                               const CellLight &light) {
    const int along = static_cast<int>(near) - 4095;
    const auto across = static_cast<uint32_t>(std::abs(top_right - bottom_left));
    const auto b = static_cast<uint32_t>(along < 0 ? -along : along);
    const uint32_t s = b * b + across * across;
    if (across >= 4096 || s >= (1u << 24)) return std::nullopt;
    if ((s >> 2) >= light.floor_from) return light.floor;
    return std::max(kFacingFactor - static_cast<int>(isqrt(s >> 2)), light.floor);
}

KELVARON_INLINE int plain_factor(int top_left, int top_right, int bottom_left, int bottom_right,
                                 const CellLight &light) {
    const auto near = static_cast<uint32_t>(bottom_right - top_left - light.near_low);
    if ((near >> 13) == 0) [[unlikely]] {
        if (const std::optional<int> factor = near_factor(near, top_right, bottom_left, light)) {
            return *factor;
        }
    }
    if (light.far_is_floor) return light.floor;
    return slope_factor(top_left, top_right, bottom_left, bottom_right, light.facing_split,
                        light.floor);
}

// ---- Blends: water and haze ----

// Sine of the sun's elevation: the doubling in single precision, the rest in double.
inline float sun_term(float elevation) {
    const float doubled = elevation + elevation;
    return static_cast<float>(std::sin(static_cast<double>(doubled) * std::numbers::pi / 360.0));
}

// A level in height units as a z value: level × 256 kept to 16 bits (unsigned, so it wraps).
inline uint16_t level_z(int level) {
    return static_cast<uint16_t>(static_cast<uint32_t>(level) * 256u);
}

// A reference intensity: truncated, negative values giving 0, kept to 16 bits.
inline uint16_t intensity_of(float v) {
    return static_cast<uint16_t>(trunc_to_u32(v));
}

constexpr uint32_t kRedBlue = 0x00ff00ffu;

// What a blend mixes into the pixels at or below the reference height, and how much: the
// reference's red and blue in one word, a channel to each 16-bit half, its green and its
// intensity, and the weight f of 256 the reference gets at a depth below it.
struct Blend {
    uint32_t red_blue = 0, green = 0, intensity = 0;
    uint32_t weight = 0;    // at the reference height: the reference's alpha
    uint32_t per_step = 0;  // weight gained per z step of depth, in 1/65536 (k below 1 counts as 1)
    int z = -1;             // the reference height; -1 for no blend

    Blend() = default;
    Blend(const Pixel &reference, int k)
        : red_blue(reference.r | uint32_t{reference.b} << 16),
          green(reference.g),
          intensity(reference.i),
          weight(reference.a),
          per_step(k > 0 ? 65536u / static_cast<uint32_t>(k) : 65536u),
          z(reference.z) {}

    // Unsigned: depth (at most 65535) × per_step (at most 65536) stays below 2^32 for any k.
    KELVARON_INLINE uint32_t weight_at(uint32_t depth) const {
        return std::min(weight + ((depth * per_step) >> 16), 256u);
    }
};

// Mixes the blend's colour and intensity into the pixel with weight f of 256, the pixel keeping
// 256 - f; alpha and height stay. Each weighted sum theirs × f + ours × (256 - f) is taken as
// ours × 256 + (theirs - ours) × f, one multiplication, in unsigned arithmetic that wraps: the
// sum itself is at most 255 × 256 (65535 × 256 for the intensity), so wrapping on the way changes
// nothing. Red and blue are mixed side by side in one word: neither half's sum reaches into the
// other. T is a number or vector lanes of them.
template <class T>
struct Mixed {
    T colour, intensity;
};
template <class T>
KELVARON_INLINE Mixed<T> mix(T colour, T intensity, const Blend &in, T f) {
    const auto weigh = [f](T theirs, T ours) KELVARON_INLINE_LAMBDA {
        return (ours << 8) + (theirs - ours) * f;
    };
    const T red_blue = (weigh(T{} + in.red_blue, colour & kRedBlue) >> 8) & kRedBlue;
    const T green = weigh(T{} + in.green, (colour >> 8) & 0xffu) >> 8;
    return {(colour & 0xff000000u) | red_blue | green << 8,
            weigh(T{} + in.intensity, intensity) >> 8};
}

// One channel or an intensity mixed as mix() mixes it, for a single number, one multiplication and
// one addition: (ours × 256 + (theirs - ours) × f) >> 8 is ours + floor((theirs - ours) × f / 256),
// as ours × 256 is a multiple of 256; the product of a difference within ±65535 and f of at most
// 256 fits an int, whose arithmetic shift is that floor.
KELVARON_INLINE uint32_t mixed_one(uint32_t theirs, uint32_t ours, uint32_t f) {
    const int32_t change = static_cast<int32_t>(theirs - ours) * static_cast<int32_t>(f);
    return ours + static_cast<uint32_t>(change >> 8);
}

// The water: its colour comes in faster with depth and it shines brighter when the sun is high.
inline Blend water_blend(float elevation, int level) {
    const float s = sun_term(elevation);
    const float bright = s * 100.0f;
    const Pixel water = {80, 112, 160, 80, intensity_of(bright + (bright * s) * s), level_z(level)};
    return Blend(water, trunc_to_int(s * -24.0f + 48.0f));
}

// The haze below height 150: thicker for a larger haze and a higher sun, brighter for the latter.
inline Blend haze_blend(float elevation, float haze) {
    const float s = sun_term(elevation);
    const float clear = 256.0f - haze;
    const Pixel violet = {255, 192, 255, 0, intensity_of(s * 120.0f), 38400};
    return Blend(violet, trunc_to_int((clear * clear) / 128.0f + 100.0f + s * -90.0f));
}

}  // namespace kelvaron::light

#endif
