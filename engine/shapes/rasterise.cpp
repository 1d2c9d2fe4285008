// Shape rasterisers. A shape builds every row it covers as a run of source pixels in the context's
// span_a (colour from the colour source, z from the shape's height profile) and hands the run to
// the pipeline, which combines it with the surface row. Through the chain pipeline_create builds,
// at full alpha, boxes and shapes on the pixel grid apply that chain's rule to the surface
// themselves, pixel by pixel, with the same result and no second pass over the run; a list of
// them may then be drawn a surface row at a time (draw_shape_list, at the end).
//
// Round shapes on the grid take each pixel's height from a table of one quarter of the shape,
// worked out over one eighth, and without a floating-point unit from the integer forms of
// whole_profiles.h where those are decided.
//
// The pixel at column x, row y stands at the point (x, y). Row and column numbers are walked as
// float counters next to the int ones, and every float step is single precision in the order
// written here: the heights are bit-exact, so neither the order nor the precision may change.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <type_traits>

#include "pipeline/chains.h"
#include "pixels/convert.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "pixels/roots.h"
#include "pixels/soft_float.h"
#include "shapes/shape_list.h"
#include "shapes/shapes.h"
#include "shapes/whole_profiles.h"

namespace {

using kelvaron::load_words;
using kelvaron::PixelWords;
using kelvaron::store_words;
using kelvaron::trunc_to_int;
namespace whole = kelvaron::whole_profiles;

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
// for each pixel of one eighth of the shape, whose mirror images are the rest, not once per
// pixel, which on a processor without a floating-point unit is most of the cost of a shape.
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

// How far the run of the row dy from the centre reaches either side of the centre column, as the
// float walker finds it: half = RN(sqrt(M)) for M = r² - dy², then the columns
// [trunc(cx - half), trunc(cx + half)), that is [cx - left, cx + right) before clipping.
//   With q = isqrt(M): if M is a square, half = q and both sums are exact. Otherwise sqrt(M) lies
//   in (q + d, q + 1 - d) with d = 1 / (2q + 2), and every rounding on the way (of the root, then
//   of cx ± half) moves it by less than 2^-24 × (r + 1) + 2^-24 × (|cx| + r + 1), which on_grid
//   keeps below d: so floor(cx + half) = cx + q and floor(cx - half) = cx - q - 1. A sum below 0
//   truncates towards 0 instead, which the clip to [0, w) makes the same.
struct RunEnds {
    int left, right;
};

RunEnds run_ends(const GridCircle &c, int dy) {
    const auto m = static_cast<uint32_t>(c.r * c.r - dy * dy);
    const auto q = static_cast<int>(kelvaron::isqrt(m));
    const int up = static_cast<uint32_t>(q * q) == m ? q : q + 1;  // ceil(sqrt(M))
    return {up, q};
}

// The columns [x0, x1) of the run of the row dy from the centre, clipped to the surface.
Extent chord(const GridCircle &c, int dy, int w) {
    const RunEnds ends = run_ends(c, dy);
    return {std::max(c.cx - ends.left, 0), std::min(c.cx + ends.right, w)};
}

// The heights of one quarter of a round shape on the grid, below and right of its centre: row a
// (a rows from the centre row) holds the pixels 0 .. reach(a) columns from the centre column,
// as far as any run of that row reaches (its left end: see chord()). The other quarters are its
// mirror images. A height is worked out once for each pixel of one eighth (b <= a); the rest of
// the quarter copies it across the diagonal, the rows built from the rim inwards so that the
// copies' rows are there first. The heights are kept in storage the caller gives: (r + 1)²
// entries, 12.5 KiB at the largest radius.
class Quarter {
   public:
    static constexpr int kLargestRadius = kelvaron::whole_profiles::kLargestRadius;
    static constexpr int kMostHeights = (kLargestRadius + 1) * (kLargestRadius + 1);

    static bool fits(int r) { return r <= kLargestRadius; }
    static int heights(int r) { return (r + 1) * (r + 1); }

    Quarter() = default;

    // height_at(a, b), for b <= a, gives the z of the pixels a rows and b columns from the centre.
    template <typename HeightAt>
    KELVARON_INLINE Quarter(const GridCircle &c, HeightAt height_at, uint16_t *storage)
        : c_(c), z_(storage), stride_(c.r + 1) {
        for (int a = c.r; a >= 0; --a) {
            const RunEnds ends = run_ends(c, a);
            reach_[a] = static_cast<uint8_t>(ends.left);
            right_[a] = static_cast<uint8_t>(ends.right);
            uint16_t *row = z_ + a * stride_;
            const int farthest = reach_[a], eighth = std::min(a, farthest);
            for (int b = 0; b <= eighth; ++b) row[b] = height_at(a, b);
            // Beyond the diagonal: the mirror image in row b, or, at the rim where row b does not
            // reach column a, worked out.
            for (int b = eighth + 1; b <= farthest; ++b) {
                row[b] = a <= reach_[b] ? z_[b * stride_ + a] : height_at(b, a);
            }
        }
    }

    // The run of row y (a row the shape covers) on a surface w pixels wide, as hand_over takes
    // it: n pixels from column x0, the first `left` of them left of the centre column.
    struct Run {
        int x0, n, left;
        const uint16_t *left_z, *right_z;
    };

    // False when the row's run is empty.
    KELVARON_INLINE bool run(int y, int w, Run &run) const {
        const int a = std::abs(y - c_.cy);
        run.x0 = std::max(c_.cx - reach_[a], 0);
        run.n = std::min(c_.cx + right_[a], w) - run.x0;
        if (run.n <= 0) return false;
        // Pixel j lies dx = x0 - cx + j from the centre column.
        const int dx = run.x0 - c_.cx;
        const uint16_t *row = z_ + a * stride_;
        run.left = std::min(std::max(-dx, 0), run.n);
        run.left_z = row + std::max(-dx, 0);
        run.right_z = row + std::max(dx, 0);
        return true;
    }

   private:
    GridCircle c_{};
    uint16_t *z_ = nullptr;
    int stride_ = 0;
    uint8_t reach_[kLargestRadius + 1] = {}, right_[kLargestRadius + 1] = {};
};

// The pixels [0, n) of a row, at full alpha through the default chain, all at height z.
// The chain comes by value, a word the loop keeps in a register: the surface's stores could
// change it in memory, for all the compiler knows.
KELVARON_INLINE void put_flat(kelvaron::FullAlphaChain chain, Pixel *destination, int n,
                              uint16_t z) {
#pragma GCC unroll 2
    for (int j = 0; j < n; ++j) chain.put(destination[j], z);
}

// Hands one row of a round shape over: n pixels from column x0 of row y, the first `left` of
// them at heights left_z[0], left_z[-1], ... (leftwards of the centre, walking back towards it),
// the rest at right_z[0], right_z[1], ... With the chain pipeline_create builds, at full alpha,
// each pixel goes straight into the surface; otherwise the run's heights go to span_a, whose
// colours the caller has set, and the run through the pipeline.
KELVARON_INLINE void hand_over(Pipeline *pipeline, Surface *surface, bool direct,
                               kelvaron::FullAlphaChain chain, int x0, int y, int n, int left,
                               const uint16_t *left_z, const uint16_t *right_z) {
    if (direct) {
        Pixel *destination = surface_pixel(surface, x0, y);
#pragma GCC unroll 2
        for (int j = 0; j < left; ++j) chain.put(destination[j], *left_z--);
#pragma GCC unroll 2
        for (int j = left; j < n; ++j) chain.put(destination[j], *right_z++);
        return;
    }
    Pixel *run = surface->context->span_a;
    for (int j = 0; j < left; ++j) run[j].z = *left_z--;
    for (int j = left; j < n; ++j) run[j].z = *right_z++;
    run_row(pipeline, surface, x0, y, n);
}

// The round shape's rows on the grid, each pixel's z from height_at(a, b), the pixel a rows and
// b columns from the centre (b <= a). r, g and b come from the colour, a and i stay as they are.
// No run is longer than 2r + 1 pixels, and stages only read their source, so the colour is set
// once for all rows.
template <typename HeightAt>
void draw_on_grid(Pipeline *pipeline, Surface *surface, const GridCircle &c, const Pixel &colour,
                  HeightAt height_at) {
    Pixel *run = surface->context->span_a;
    const int longest = std::min(2 * c.r + 1, surface->w);
    for (int j = 0; j < longest; ++j) copy_colour(run[j], colour);
    const bool direct = kelvaron::is_full_alpha_default_chain(pipeline);
    const kelvaron::FullAlphaChain chain(pipeline, kelvaron::load_colour(colour));
    const int first = std::max(c.cy - c.r, 0), end = std::min(c.cy + c.r, surface->h);
    if (Quarter::fits(c.r)) {
        uint16_t heights[Quarter::kMostHeights];
        const Quarter quarter(c, height_at, heights);
        Quarter::Run row;
        for (int y = first; y < end; ++y) {
            if (!quarter.run(y, surface->w, row)) continue;  // empty rows never reach the pipeline
            hand_over(pipeline, surface, direct, chain, row.x0, y, row.n, row.left, row.left_z,
                      row.right_z);
        }
        return;
    }
    // Larger shapes: each row's heights from the centre rightwards, into span_a, and those left
    // of the centre from their mirror images across the centre column where the run has them.
    for (int y = first; y < end; ++y) {
        const int dy = y - c.cy, a = std::abs(dy);
        const Extent columns = chord(c, dy, surface->w);
        const int n = columns.size();
        if (n == 0) continue;
        const int dx = columns.begin - c.cx, left = std::min(std::max(-dx, 0), n);
        for (int j = left; j < n; ++j) {
            const int b = std::abs(dx + j);
            run[j].z = a >= b ? height_at(a, b) : height_at(b, a);
        }
        for (int j = left - 1; j >= 0; --j) {
            const int b = -(dx + j), mirror = j + 2 * b;
            run[j].z = mirror < n ? run[mirror].z : a >= b ? height_at(a, b) : height_at(b, a);
        }
        if (!direct) {
            run_row(pipeline, surface, columns.begin, y, n);
            continue;
        }
        Pixel *destination = surface_pixel(surface, columns.begin, y);
        for (int j = 0; j < n; ++j) chain.put(destination[j], run[j].z);
    }
}

// A flat disc on the grid: every pixel at the colour's height.
void draw_flat_on_grid(Pipeline *pipeline, Surface *surface, const GridCircle &c,
                       const Pixel &colour) {
    Pixel *run = surface->context->span_a;
    const int longest = std::min(2 * c.r + 1, surface->w);
    for (int j = 0; j < longest; ++j) {
        copy_colour(run[j], colour);
        run[j].z = colour.z;
    }
    const bool direct = kelvaron::is_full_alpha_default_chain(pipeline);
    const kelvaron::FullAlphaChain chain(pipeline, kelvaron::load_colour(colour));
    const int first = std::max(c.cy - c.r, 0), end = std::min(c.cy + c.r, surface->h);
    for (int y = first; y < end; ++y) {
        const Extent columns = chord(c, y - c.cy, surface->w);
        const int n = columns.size();
        if (n == 0) continue;  // an empty row never reaches the pipeline
        if (!direct) {
            run_row(pipeline, surface, columns.begin, y, n);
            continue;
        }
        put_flat(chain, surface_pixel(surface, columns.begin, y), n, colour.z);
    }
}

// The shapes' integer forms (whole_profiles.h), as the grid asks for heights: the z of the pixel
// a rows and b columns from the centre (b <= a), or kUndecided. A form serves a shape whose
// numbers its bounds cover; only then may it be asked.
class ConeForm {
   public:
    ConeForm(int r, float height, uint32_t base)
        : serves_(whole::Cone::covers(r, height)),
          cone_(serves_ ? r : 2, serves_ ? static_cast<uint32_t>(height) : 1, base) {
        serves_ = serves_ && cone_.useful();
    }

    bool serves() const { return serves_; }

    KELVARON_INLINE int operator()(uint32_t a, uint32_t b) const {
        return cone_.height(whole::octant_root(a, b));
    }

   private:
    bool serves_;
    whole::Cone cone_;
};

class DomeForm {
   public:
    DomeForm(int r, float k, uint32_t base)
        : serves_(whole::Dome::covers(r, k)), dome_(serves_ ? r : 1, base) {}

    bool serves() const { return serves_; }

    KELVARON_INLINE int operator()(uint32_t a, uint32_t b) const {
        return dome_.height(a * a + b * b);
    }

   private:
    bool serves_;
    whole::Dome dome_;
};

class ParaboloidForm {
   public:
    ParaboloidForm(int r, float height, uint32_t base)
        : serves_(whole::Paraboloid::covers(r, height)),
          paraboloid_(serves_ ? r : 2, serves_ ? static_cast<uint32_t>(height) : 1),
          base_(static_cast<int>(base)) {
        serves_ = serves_ && paraboloid_.useful();
    }

    bool serves() const { return serves_; }

    KELVARON_INLINE int operator()(uint32_t a, uint32_t b) const {
        const int rise = paraboloid_.height(a * a + b * b);
        return rise == whole::kUndecided ? rise : base_ + rise;
    }

   private:
    bool serves_;
    whole::Paraboloid paraboloid_;
    int base_;
};

// With a floating-point unit the float steps take fewer instructions than the forms: no form
// serves.
struct NoForm {
    bool serves() const { return false; }
    KELVARON_INLINE int operator()(uint32_t, uint32_t) const { return whole::kUndecided; }
};

// A shape's integer form without a floating-point unit, none with one.
template <typename Form, typename... Numbers>
KELVARON_INLINE auto integer_form(int r, Numbers... numbers) {
    if constexpr (KELVARON_FPU) {
        return NoForm{};
    } else {
        return Form(r, numbers...);
    }
}

// A form's answer as a z value: clamped to 0 .. 65535.
KELVARON_INLINE uint16_t clamp_z(int z) {
    return static_cast<uint16_t>(static_cast<uint32_t>(z) <= 65535u ? z : z < 0 ? 0 : 65535);
}

// The round shapes' profiles: a pixel's z from its squared distance dist2 to the centre, one float
// step at a time as the shape is defined, dividing by the radius with by_radius; and, for a
// whole-number radius r, the shape's integer form.

// The disc: its base height wherever it is.
struct Flat {
    uint16_t base;
    template <class ByRadius>
    KELVARON_INLINE uint16_t operator()(float, const ByRadius &) const {
        return base;
    }
};

// The cone: falls linearly from base + height (in z steps) at the centre to base at the rim.
struct ConeProfile {
    float height, peak;
    uint16_t base;

    ConeProfile(float h, uint16_t z) : height(h), peak(static_cast<float>(z) + h), base(z) {}

    template <class ByRadius>
    KELVARON_INLINE uint16_t operator()(float dist2, const ByRadius &by_radius) const {
        const float d = root(dist2);
        return height_from(peak - by_radius(height * d));
    }

    auto form(int r) const { return integer_form<ConeForm>(r, height, base); }
};

// The paraboloid: rises as 1 - d²/r² to 256 × height above base at the centre.
struct ParaboloidProfile {
    float radius, height;
    uint32_t base;

    template <class ByRadius>
    KELVARON_INLINE uint16_t operator()(float dist2, const ByRadius &by_radius) const {
        const float d = root(dist2);
        const float q = radius - by_radius(d * d);
        const float rise = by_radius(q * height);
        if constexpr (!KELVARON_FPU) return kelvaron::scaled_z(rise, base);
        return height_from(static_cast<double>(rise) * 256.0 + base);
    }

    auto form(int r) const { return integer_form<ParaboloidForm>(r, height, base); }
};

// The dome: a half-ellipsoid 256 × height above base at the centre. Where the run's truncated ends
// reach beyond the rim, the root has no value and the pixel's height is 0, not base.
struct DomeProfile {
    float k, r2, base;

    DomeProfile(float radius, float height, uint16_t z)
        : k(static_cast<float>(static_cast<double>(height) * 256.0 / radius)),
          r2(radius * radius),
          base(z) {}

    template <class ByRadius>
    KELVARON_INLINE uint16_t operator()(float dist2, const ByRadius &) const {
        const float d = root(dist2);
        const float under_root = r2 - d * d;
        // The root is taken, and thrown away, where its argument is negative too, as a vector
        // does; of 0 there, since a negative argument would make a scalar root report an error.
        const bool beyond_rim = single::negative(under_root);
        const uint16_t z = height_from(root(beyond_rim ? 0.0f : under_root) * k + base);
        return beyond_rim ? uint16_t{0} : z;
    }

    auto form(int r) const { return integer_form<DomeForm>(r, k, static_cast<uint32_t>(base)); }
};

// Calls then(height_at) with height_at(a, b) the z of the pixel a rows and b columns from the
// centre of a round shape on the grid (b <= a): from the shape's integer form where one serves
// the shape and answers, else from its float steps. On the grid, and without a floating-point
// unit, the division by the whole-number radius is an exact integer one; the steps are then asked
// only where a form is undecided, or serves no shape, and stay a call of their own.
template <typename Profile, typename Then>
KELVARON_INLINE void with_heights(const GridCircle &circle, const Profile &profile, Then then) {
#if !KELVARON_FPU
    const kelvaron::WholeDivisor by_radius(static_cast<uint32_t>(circle.r));
    const auto steps = [&](uint32_t dist2) __attribute__((noinline)) {
        return profile(single::of(dist2),
                       [&](float v) KELVARON_INLINE_LAMBDA { return by_radius.divide(v); });
    };
#else
    const FloatDivision by_radius{static_cast<float>(circle.r)};
    const auto steps = [&](uint32_t dist2)
                           KELVARON_INLINE_LAMBDA { return profile(single::of(dist2), by_radius); };
#endif
    const auto form = profile.form(circle.r);
    if (form.serves()) {
        return then([&](uint32_t a, uint32_t b) KELVARON_INLINE_LAMBDA {
            const int z = form(a, b);
            return z != whole::kUndecided ? clamp_z(z) : steps(a * a + b * b);
        });
    }
    then([&](uint32_t a, uint32_t b) KELVARON_INLINE_LAMBDA { return steps(a * a + b * b); });
}

// The row walker of every round shape: each row's run spans the circle's chord on that row, and
// the profile gives each pixel's z. Only the profile differs between the shapes.
template <typename Profile>
KELVARON_INLINE void draw_round(Pipeline *pipeline, Surface *surface, float cx, float cy, float r,
                                const Pixel &colour, const Profile &profile) {
    GridCircle circle;
    if (on_grid(cx, cy, r, circle)) {
        if constexpr (std::is_same_v<Profile, Flat>) {
            return draw_flat_on_grid(pipeline, surface, circle, colour);
        } else {
            return with_heights(circle, profile, [&](const auto &height_at) {
                draw_on_grid(pipeline, surface, circle, colour, height_at);
            });
        }
    }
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
            put_flat(chain, surface_pixel(surface, columns.begin, row), n, z);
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

KELVARON_CLONES void draw_cone(Pipeline *pipeline, Surface *surface, float cx, float cy,
                               float radius, float height, const Pixel *colour) {
    if (!can_draw(pipeline, surface, colour)) return;
    draw_round(pipeline, surface, cx, cy, radius, *colour, ConeProfile(height, colour->z));
}

KELVARON_CLONES void draw_paraboloid(Pipeline *pipeline, Surface *surface, float cx, float cy,
                                     float radius, float height, const Pixel *colour) {
    if (!can_draw(pipeline, surface, colour)) return;
    draw_round(pipeline, surface, cx, cy, radius, *colour,
               ParaboloidProfile{radius, height, colour->z});
}

KELVARON_CLONES void draw_dome(Pipeline *pipeline, Surface *surface, float cx, float cy,
                               float radius, float height, const Pixel *colour) {
    if (!can_draw(pipeline, surface, colour)) return;
    draw_round(pipeline, surface, cx, cy, radius, *colour, DomeProfile(radius, height, colour->z));
}

namespace kelvaron {

void draw_shape(Pipeline *pipeline, Surface *surface, const ShapeCall &call) {
    const Pixel *colour = &call.colour;
    switch (call.kind) {
        case ShapeKind::box:
            return draw_box(pipeline, surface, call.x, call.y, call.size, call.height, colour);
        case ShapeKind::disc:
            return draw_disc(pipeline, surface, call.x, call.y, call.size, colour);
        case ShapeKind::cone:
            return draw_cone(pipeline, surface, call.x, call.y, call.size, call.height, colour);
        case ShapeKind::paraboloid:
            return draw_paraboloid(pipeline, surface, call.x, call.y, call.size, call.height,
                                   colour);
        case ShapeKind::dome:
            return draw_dome(pipeline, surface, call.x, call.y, call.size, call.height, colour);
    }
}

namespace {

// A shape of a list, held until its rows are drawn: its rows, and a box's columns and height, a
// disc's circle and height, or a round shape's table of heights; the chain's colour for it.
struct HeldShape {
    ShapeKind kind;
    Extent rows, columns;
    uint16_t z;
    GridCircle circle;
    Quarter quarter;
    std::optional<FullAlphaChain> chain;
};

// Shapes of a list drawn together, at full alpha through the chain pipeline_create builds: each
// row of the surface, the shapes over it in the order they came.
class HeldShapes {
   public:
    static constexpr int kMost = 32;

    HeldShapes(Surface *surface, uint16_t *heights, int capacity)
        : surface_(surface), heights_(heights), capacity_(capacity) {}

    // Holds the call's shape; false when it cannot: off the pixel grid, too large for a table of
    // heights, or no room left.
    bool hold(const Pipeline *pipeline, const ShapeCall &call) {
        if (count_ == kMost) return false;
        HeldShape &shape = shapes_[count_];
        shape.kind = call.kind;
        shape.z = call.colour.z;
        if (call.kind == ShapeKind::box) {
            shape.rows = clipped_extent(call.y, call.y + call.height, surface_->h);
            shape.columns = clipped_extent(call.x, call.x + call.size, surface_->w);
        } else {
            GridCircle &c = shape.circle;
            if (!on_grid(call.x, call.y, call.size, c)) return false;
            shape.rows = {std::max(c.cy - c.r, 0), std::min(c.cy + c.r, surface_->h)};
            if (call.kind != ShapeKind::disc && !build_heights(shape, call)) return false;
        }
        shape.chain.emplace(pipeline, load_colour(call.colour));
        ++count_;
        return true;
    }

    // Draws the shapes held, row by row, and lets them go.
    void draw() {
        int top = surface_->h, bottom = 0;
        for (int k = 0; k < count_; ++k) {
            top = std::min(top, shapes_[k].rows.begin);
            bottom = std::max(bottom, shapes_[k].rows.end);
        }
        for (int y = top; y < bottom; ++y) {
            for (int k = 0; k < count_; ++k) {
                const HeldShape &shape = shapes_[k];
                if (y >= shape.rows.begin && y < shape.rows.end) draw_row(shape, y);
            }
        }
        count_ = used_ = 0;
    }

   private:
    bool build_heights(HeldShape &shape, const ShapeCall &call) {
        const GridCircle &c = shape.circle;
        if (!Quarter::fits(c.r) || Quarter::heights(c.r) > capacity_ - used_) return false;
        uint16_t *storage = heights_ + used_;
        used_ += Quarter::heights(c.r);
        const auto build = [&](const auto &profile) {
            with_heights(c, profile, [&](const auto &height_at) {
                shape.quarter = Quarter(c, height_at, storage);
            });
        };
        switch (call.kind) {
            case ShapeKind::cone:
                build(ConeProfile(call.height, call.colour.z));
                break;
            case ShapeKind::paraboloid:
                build(ParaboloidProfile{call.size, call.height, call.colour.z});
                break;
            default:
                build(DomeProfile(call.size, call.height, call.colour.z));
                break;
        }
        return true;
    }

    void draw_row(const HeldShape &shape, int y) const {
        switch (shape.kind) {
            case ShapeKind::box: {
                const int n = shape.columns.size();
                if (n > 0)
                    put_flat(*shape.chain, surface_pixel(surface_, shape.columns.begin, y), n,
                             shape.z);
                return;
            }
            case ShapeKind::disc: {
                const Extent columns = chord(shape.circle, y - shape.circle.cy, surface_->w);
                const int n = columns.size();
                if (n > 0)
                    put_flat(*shape.chain, surface_pixel(surface_, columns.begin, y), n, shape.z);
                return;
            }
            default: {
                Quarter::Run run;
                if (!shape.quarter.run(y, surface_->w, run)) return;
                hand_over(nullptr, surface_, true, *shape.chain, run.x0, y, run.n, run.left,
                          run.left_z, run.right_z);
                return;
            }
        }
    }

    Surface *surface_;
    uint16_t *heights_;
    int capacity_, used_ = 0, count_ = 0;
    HeldShape shapes_[kMost];
};

}  // namespace

void draw_shape_list(Pipeline *pipeline, Surface *surface, const ShapeCall *calls, int count,
                     uint16_t *heights, int capacity) {
    const bool together = heights != nullptr && pipeline != nullptr && surface != nullptr &&
                          surface->context->capacity >= surface->w &&
                          is_full_alpha_default_chain(pipeline);
    if (!together) {
        for (int k = 0; k < count; ++k) draw_shape(pipeline, surface, calls[k]);
        return;
    }
    HeldShapes held(surface, heights, capacity);
    for (int k = 0; k < count; ++k) {
        if (held.hold(pipeline, calls[k])) continue;
        // Full, or a shape it cannot hold: the shapes before it are drawn first.
        held.draw();
        if (!held.hold(pipeline, calls[k])) draw_shape(pipeline, surface, calls[k]);
    }
    held.draw();
}

}  // namespace kelvaron
