// Shape rasterisers. A shape builds every row it covers as a run of source pixels in the context's
// span_a (colour from the colour source, z from the shape's height profile) and hands the run to
// the pipeline, which combines it with the surface row. Through the chain pipeline_create builds,
// at full alpha, boxes and shapes on the pixel grid apply that chain's rule to the surface
// themselves, pixel by pixel, with the same result and no second pass over the run.
//
// The pixel at column x, row y stands at the point (x, y). Row and column numbers are walked as
// float counters next to the int ones, and every float step is single precision in the order
// written here: the heights are bit-exact, so neither the order nor the precision may change.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "pipeline/chains.h"
#include "pixels/convert.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "pixels/roots.h"
#include "pixels/soft_float.h"
#include "shapes/shapes.h"

namespace {

using kelvaron::load_words;
using kelvaron::PixelWords;
using kelvaron::store_words;
using kelvaron::trunc_to_int;

// The whole pixels [begin, end) along one axis. size() is 0 when end <= begin, and never
// overflows: a non-empty extent lies inside [0, limit] after clipping.
struct Extent {
    int begin;
    int end;
    int size() const { return end > begin ? end - begin : 0; }
};

// Truncates both float ends toward zero (NaN gives 0, out of range the nearest int limit), then
// clips them to the surface's [0, limit).
Extent clipped_extent(float low, float high, int limit) {
    return {std::max(trunc_to_int(low), 0), std::min(trunc_to_int(high), limit)};
}

void copy_colour(Pixel &run_pixel, const Pixel &colour) {
    run_pixel.r = colour.r;
    run_pixel.g = colour.g;
    run_pixel.b = colour.b;
}

// sqrtf, as the builtin: std::sqrt for floats is a function of its own, compiled for the default
// processor, and would stay a call in the loops. Without a floating-point unit, in integers.
KELVARON_INLINE float root(float v) {
    if constexpr (!KELVARON_FPU) {
        return (std::bit_cast<uint32_t>(v) & 0x7fffffffu) == 0 ? v : kelvaron::sqrt_rounded(v);
    }
    return __builtin_sqrtf(v);
}

// Two of the profiles' single-precision steps without a floating-point unit, in integers: a
// distance as a float, and a sign test, each of which the library would take as a call.
namespace single {
// A whole number below 2^24, exactly.
KELVARON_INLINE float of(uint32_t v) {
    if constexpr (!KELVARON_FPU) return kelvaron::float_of(v);
    return static_cast<float>(v);
}
// v < 0, for a v that is not NaN.
KELVARON_INLINE bool negative(float v) {
    if constexpr (!KELVARON_FPU) return std::bit_cast<uint32_t>(v) > 0x80000000u;
    return v < 0.0f;
}
}  // namespace single

// clamp_height(trunc_to_int(v)) as a choice between values rather than branches, so that the
// profile loops vectorise: NaN and everything below 1 give 0, 65535 and above give 65535.
// Without a floating-point unit a float's bits give it with fewer library calls.
template <typename Real>
KELVARON_INLINE uint16_t height_from(Real v) {
    if constexpr (!KELVARON_FPU && sizeof(Real) == sizeof(float)) {
        return kelvaron::float_to_z(v);
    }
    const Real above_zero = v > Real(0) ? v : Real(0);  // NaN fails the test
    return static_cast<uint16_t>(above_zero < Real(65535) ? above_zero : Real(65535));
}

// Whether a shape can be drawn: the objects exist, and the surface's context has a span as wide
// as the surface to build its runs in (it has not when growing the spans for a wider surface
// failed since).
bool can_draw(const Pipeline *pipeline, const Surface *surface, const Pixel *colour) {
    return pipeline != nullptr && surface != nullptr && colour != nullptr &&
           surface->context->capacity >= surface->w;
}

// Hands the first n pixels of span_a to the pipeline as the run that starts at (x0, y).
void run_row(Pipeline *pipeline, Surface *surface, int x0, int y, int n) {
    run_stage(pipeline, 0, surface->context->span_a, surface_pixel(surface, x0, y), n);
}

// Column numbers as floats. Below 2^24 a float counter that starts at a whole number and grows
// by 1.0 holds exactly the column's number, so the number converted serves and the loop carries
// nothing from pixel to pixel; beyond that the counter stops growing exactly and is followed step
// by step.
constexpr int exact_float_columns = 1 << 24;

// Sets r, g, b and z of the run's n pixels, the first at column x0 of a row dy2 away (squared)
// from the centre at cx: r, g and b from the colour, z as height(squared distance). Each pixel is
// read and written whole, a and i as they were, so that the loop vectorises.
template <typename Profile>
KELVARON_INLINE void fill_run(Pixel *run, int x0, int n, float cx, float dy2, const Pixel &colour,
                              Profile height) {
    const auto fill = [&](auto column) KELVARON_INLINE_LAMBDA {
        for (int j = 0; j < n; ++j) {
            const float fx = column(j);
            const uint32_t z = height((fx - cx) * (fx - cx) + dy2);
            PixelWords words = load_words(run[j]);
            words.set_rgb(colour.r, colour.g, colour.b);
            words.light = words.intensity() | z << 16;
            store_words(run[j], words);
        }
    };
    if (x0 + n <= exact_float_columns) {
        fill([x0](int j) KELVARON_INLINE_LAMBDA { return static_cast<float>(x0 + j); });
    } else {
        float counter = static_cast<float>(x0);
        fill([&counter](int) KELVARON_INLINE_LAMBDA {
            const float fx = counter;
            counter += 1.0f;
            return fx;
        });
    }
}

// The disc's profile: its base height wherever it is.
struct Flat {
    uint16_t base;
    template <class ByRadius>
    KELVARON_INLINE uint16_t operator()(float, const ByRadius &) const {
        return base;
    }
};

// Division by the radius, as the profiles take it from the walker: on the grid, and without a
// floating-point unit, an exact integer division by the whole-number radius.
struct FloatDivision {
    float radius;
    KELVARON_INLINE float operator()(float v) const { return v / radius; }
};

// Round shapes on the pixel grid: centre and radius whole numbers (the random scene's always are),
// small enough that every float step of the row walker below is exact but its square roots, and
// far enough from the int limits. Then a row's chord and a pixel's squared distance follow in
// integers, and a pixel's height depends on nothing but that distance: the profile is taken once
// per distance that occurs, not once per pixel, which on a processor without a floating-point
// unit is most of the cost of a shape.
struct GridCircle {
    int cx, cy, r;
};

bool on_grid(float cx, float cy, float r, GridCircle &circle) {
    const auto whole = [](float v, float low, float high) {
        return v >= low && v <= high && v == static_cast<float>(static_cast<int>(v));
    };
    constexpr float kFar = 1 << 20;
    if (!whole(r, 1.0f, 2047.0f) || !whole(cx, -kFar, kFar) || !whole(cy, -kFar, kFar)) {
        return false;
    }
    circle = {static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(r)};
    // See chord(): the sums cx ± half must round only by less than a root's distance from the
    // nearest whole number.
    const int64_t spread = 2 * int64_t{circle.r} + 2;
    return (spread + std::abs(int64_t{circle.cx})) * spread < (int64_t{1} << 24);
}

// The columns [x0, x1) of the run of the row dy from the centre, as the float walker finds them:
// half = RN(sqrt(M)) for M = r² - dy², then trunc(cx - half) and trunc(cx + half), clipped.
//   With q = isqrt(M): if M is a square, half = q and both sums are exact. Otherwise sqrt(M) lies
//   in (q + d, q + 1 - d) with d = 1 / (2q + 2), and every rounding on the way (of the root, then
//   of cx ± half) moves it by less than 2^-24 × (r + 1) + 2^-24 × (|cx| + r + 1), which on_grid
//   keeps below d: so floor(cx + half) = cx + q and floor(cx - half) = cx - q - 1. A sum below 0
//   truncates towards 0 instead, which the clip to [0, w) makes the same.
Extent chord(const GridCircle &c, int dy, int w) {
    const auto m = static_cast<uint32_t>(c.r * c.r - dy * dy);
    const auto q = static_cast<int>(kelvaron::isqrt(m));
    const int up = static_cast<uint32_t>(q * q) == m ? q : q + 1;  // ceil(sqrt(M))
    return {std::max(c.cx - up, 0), std::min(c.cx + q, w)};
}

// Heights by squared distance, each taken from the profile the first time it is asked for. A
// pixel's squared distance is below (r + 1)²: its column lies within ceil(sqrt(M)) of the centre.
class HeightsByDistance {
   public:
    static constexpr int kEntries = 6400;  // 12.5 KiB: radii up to 79, within a small data cache

    static bool fits(int r) { return (r + 1) * (r + 1) <= kEntries; }

    explicit HeightsByDistance(int r) { std::fill_n(known_, ((r + 1) * (r + 1) + 31) / 32, 0u); }

    template <typename Profile>
    KELVARON_INLINE uint16_t operator()(uint32_t dist2, const Profile &height) {
        uint32_t &word = known_[dist2 / 32];
        const uint32_t bit = 1u << (dist2 % 32);
        if (!(word & bit)) {
            word |= bit;
            heights_[dist2] = height(single::of(dist2));
        }
        return heights_[dist2];
    }

   private:
    uint16_t heights_[kEntries];
    uint32_t known_[kEntries / 32];
};

// The round shape's rows on the grid; each pixel's height from its exact squared distance,
// through the table when the shape is small enough for it. r, g and b come from the colour, a and
// i stay as they are. No run is longer than 2r + 1 pixels, and stages only read their source, so
// the colour (and a flat profile's height) is set once for all rows.
template <typename Profile>
void draw_on_grid(Pipeline *pipeline, Surface *surface, const GridCircle &c, const Pixel &colour,
                  Profile profile) {
    constexpr bool flat = std::is_same_v<Profile, Flat>;
#if !KELVARON_FPU
    const kelvaron::WholeDivisor by_radius(static_cast<uint32_t>(c.r));
    const auto height = [&](float dist2) KELVARON_INLINE_LAMBDA {
        return profile(dist2, [&](float v) KELVARON_INLINE_LAMBDA { return by_radius.divide(v); });
    };
#else
    const auto height = [&](float dist2) KELVARON_INLINE_LAMBDA {
        return profile(dist2, FloatDivision{static_cast<float>(c.r)});
    };
#endif
    Pixel *run = surface->context->span_a;
    const int longest = std::min(2 * c.r + 1, surface->w);
    for (int j = 0; j < longest; ++j) {
        copy_colour(run[j], colour);
        if constexpr (flat) run[j].z = height(0.0f);
    }
    const bool by_table = HeightsByDistance::fits(c.r);
    HeightsByDistance table(by_table ? c.r : 0);
    const auto z_at = [&](uint32_t dist2) KELVARON_INLINE_LAMBDA {
        return by_table ? table(dist2, height) : height(single::of(dist2));
    };
    // With the chain pipeline_create builds, at full alpha, each pixel goes straight into the
    // surface (the run's heights still serve the mirror images below); otherwise the row's run
    // goes through the pipeline.
    const bool direct = kelvaron::is_full_alpha_default_chain(pipeline);
    const kelvaron::FullAlphaChain chain(pipeline, kelvaron::load_colour(colour));
    const int first = std::max(c.cy - c.r, 0), end = std::min(c.cy + c.r, surface->h);
    for (int y = first; y < end; ++y) {
        const int dy = y - c.cy;
        const Extent columns = chord(c, dy, surface->w);
        const int n = columns.size();
        if (n == 0) continue;  // an empty row never reaches the pipeline
        Pixel *destination = surface_pixel(surface, columns.begin, y);
        if constexpr (!flat) {
            const auto put = [&](int j, uint16_t z) KELVARON_INLINE_LAMBDA {
                run[j].z = z;
                if (direct) chain.put(destination[j], z);
            };
            // Pixel j lies dx = left + j from the centre column; from the centre rightwards the
            // heights come from the table.
            const int left = columns.begin - c.cx;
            const int centre = std::min(std::max(-left, 0), n);
            int dx = left + centre;
            auto dist2 = static_cast<uint32_t>(dx * dx + dy * dy);
            for (int j = centre; j < n; ++j, ++dx) {
                put(j, z_at(dist2));
                dist2 += static_cast<uint32_t>(2 * dx + 1);
            }
            // Left of the centre a pixel shares its distance with its mirror image across the
            // centre column, at j - 2 dx, when that lies in the run.
            dx = left + centre - 1;
            for (int j = centre - 1; j >= 0; --j, --dx) {
                const int mirror = j - 2 * dx;
                put(j, mirror < n ? run[mirror].z : z_at(static_cast<uint32_t>(dx * dx + dy * dy)));
            }
        } else if (direct) {
            for (int j = 0; j < n; ++j) chain.put(destination[j], run[j].z);
        }
        if (!direct) run_row(pipeline, surface, columns.begin, y, n);
    }
}

// The row walker of every round shape: each row's run spans the circle's chord on that row, and
// height(dist2) gives a pixel's z from its squared distance to the centre. Only the profile
// differs between the shapes.
template <typename Profile>
KELVARON_INLINE void draw_round(Pipeline *pipeline, Surface *surface, float cx, float cy, float r,
                                const Pixel &colour, Profile profile) {
    GridCircle circle;
    if (on_grid(cx, cy, r, circle)) return draw_on_grid(pipeline, surface, circle, colour, profile);
    const auto height = [&](float dist2)
                            KELVARON_INLINE_LAMBDA { return profile(dist2, FloatDivision{r}); };
    Pixel *run = surface->context->span_a;
    const Extent rows = clipped_extent(cy - r, cy + r, surface->h);
    float fy = static_cast<float>(rows.begin);
    for (int y = rows.begin; y < rows.end; ++y, fy += 1.0f) {
        const float dy2 = (fy - cy) * (fy - cy);
        // A row beyond the rim takes the root of a negative number: NaN, whose ends truncate to
        // 0 and leave the run empty.
        const float half = root(r * r - dy2);
        const Extent columns = clipped_extent(cx - half, cx + half, surface->w);
        const int n = columns.size();
        if (n == 0) continue;  // an empty row never reaches the pipeline
        fill_run(run, columns.begin, n, cx, dy2, colour, height);
        run_row(pipeline, surface, columns.begin, y, n);
    }
}

}  // namespace

int clamp_height(int v) {
    return std::clamp(v, 0, 65535);
}

void draw_box(Pipeline *pipeline, Surface *surface, float x, float y, float width, float height,
              const Pixel *colour) {
    if (!can_draw(pipeline, surface, colour)) return;
    const Extent rows = clipped_extent(y, y + height, surface->h);
    const Extent columns = clipped_extent(x, x + width, surface->w);
    const int n = columns.size();
    if (n == 0) return;  // empty rows never reach the pipeline
    // With the chain pipeline_create builds, at full alpha, straight into the surface, with no
    // run. The height is read once: the surface's pixels could be the colour's, for all the
    // compiler knows.
    if (kelvaron::is_full_alpha_default_chain(pipeline)) {
        const kelvaron::FullAlphaChain chain(pipeline, kelvaron::load_colour(*colour));
        const uint16_t z = colour->z;
        for (int row = rows.begin; row < rows.end; ++row) {
            Pixel *destination = surface_pixel(surface, columns.begin, row);
            for (int j = 0; j < n; ++j) chain.put(destination[j], z);
        }
        return;
    }
    // Every row of a box is the same run, and stages only read their source, so one fill
    // serves all rows.
    Pixel *run = surface->context->span_a;
    for (int j = 0; j < n; ++j) {
        copy_colour(run[j], *colour);
        run[j].z = colour->z;
    }
    for (int row = rows.begin; row < rows.end; ++row) {
        run_row(pipeline, surface, columns.begin, row, n);
    }
}

// The round shapes, built for the vector units at hand: their profile loops take a square root
// or two per pixel. Built with -fno-math-errno (the engine never reads errno) the roots become
// vector instructions, which round exactly as sqrtf does.
KELVARON_CLONES void draw_disc(Pipeline *pipeline, Surface *surface, float cx, float cy,
                               float radius, const Pixel *colour) {
    if (!can_draw(pipeline, surface, colour)) return;
    draw_round(pipeline, surface, cx, cy, radius, *colour, Flat{colour->z});
}

// Falls linearly from base + height (in z steps) at the centre to base at the rim.
KELVARON_CLONES void draw_cone(Pipeline *pipeline, Surface *surface, float cx, float cy,
                               float radius, float height, const Pixel *colour) {
    if (!can_draw(pipeline, surface, colour)) return;
    const float peak = static_cast<float>(colour->z) + height;
    draw_round(pipeline, surface, cx, cy, radius, *colour,
               [=](float dist2, const auto &by_radius) KELVARON_INLINE_LAMBDA {
                   const float d = root(dist2);
                   return height_from(peak - by_radius(height * d));
               });
}

// Rises as 1 - d²/r² to 256 × height above base at the centre.
KELVARON_CLONES void draw_paraboloid(Pipeline *pipeline, Surface *surface, float cx, float cy,
                                     float radius, float height, const Pixel *colour) {
    if (!can_draw(pipeline, surface, colour)) return;
    const uint32_t base = colour->z;
    draw_round(pipeline, surface, cx, cy, radius, *colour,
               [=](float dist2, const auto &by_radius) KELVARON_INLINE_LAMBDA {
                   const float d = root(dist2);
                   const float q = radius - by_radius(d * d);
                   const float rise = by_radius(q * height);
                   if constexpr (!KELVARON_FPU) return kelvaron::scaled_z(rise, base);
                   return height_from(static_cast<double>(rise) * 256.0 + base);
               });
}

// A half-ellipsoid 256 × height above base at the centre. Where the run's truncated ends reach
// beyond the rim, the root has no value and the pixel's height is 0, not base.
KELVARON_CLONES void draw_dome(Pipeline *pipeline, Surface *surface, float cx, float cy,
                               float radius, float height, const Pixel *colour) {
    if (!can_draw(pipeline, surface, colour)) return;
    const float base = colour->z;
    const float k = static_cast<float>(static_cast<double>(height) * 256.0 / radius);
    const float r2 = radius * radius;
    draw_round(pipeline, surface, cx, cy, radius, *colour,
               [=](float dist2, const auto &) KELVARON_INLINE_LAMBDA -> uint16_t {
                   const float d = root(dist2);
                   const float under_root = r2 - d * d;
                   // The root is taken, and thrown away, where its argument is negative too, as a
                   // vector does; of 0 there, since a negative argument would make a scalar root
                   // report an error.
                   const bool beyond_rim = single::negative(under_root);
                   const uint16_t z = height_from(root(beyond_rim ? 0.0f : under_root) * k + base);
                   return beyond_rim ? uint16_t{0} : z;
               });
}
