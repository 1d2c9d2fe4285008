// The round shapes' profiles in integer arithmetic, for shapes on the pixel grid (whole-number
// centre and radius) with whole-number heights: the random scene's shapes. Without a
// floating-point unit every single-precision step of a profile is a library call, and a profile
// takes five to seven of them; here a pixel's height comes from its squared distance n (a whole
// number) with a few integer multiplications.
//
// Each profile is a chain of roundings of an exact value that integers give: a cone's
// h sqrt(n) / r, a dome's 256 sqrt(r² - n), a paraboloid's 256 h (r² - n) / r². The float steps
// move the result by less than a bound E worked out below for each shape; where the exact value
// lies further than E from every whole number, its whole part decides the float steps' result,
// and the integer form gives it. Where it lies closer (a few pixels in a hundred, mostly those
// where the exact value is itself a whole number), the integer form answers kUndecided and the
// shape takes the float steps. tests/shapes/whole_profiles_test.cpp holds every form to the float
// steps over every squared distance of every radius it covers.
//
// Notation: RN is rounding to the nearest float (ties to even) and u = 2^-24, so that
// RN(x) = x (1 + e) with |e| <= u for every x in range; (1 + u)^k - 1 < k.0001 u for k <= 4.
#ifndef KELVARON_WHOLE_PROFILES_H
#define KELVARON_WHOLE_PROFILES_H

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "pixels/divider.h"
#include "pixels/platform.h"

namespace kelvaron::whole_profiles {

// The largest radius the forms take: squared distances stay below 80² = 6400.
inline constexpr int kLargestRadius = 79;

// Whether a height is a whole number from 1 to `largest`.
inline bool is_whole(float h, int largest) {
    return h >= 1.0f && h <= static_cast<float>(largest) &&
           h == static_cast<float>(static_cast<int>(h));
}

// A form's answer where the float steps must decide.
inline constexpr int kUndecided = INT_MIN;

namespace detail {

constexpr uint32_t isqrt64(uint64_t v) {
    uint64_t root = 0;
    for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return static_cast<uint32_t>(root);
}

// RN(sqrt(v)) × 2^23 for a whole v from 0 to 2^14, exactly. With 4^e <= v < 4^(e + 1) the root
// lies in [2^e, 2^(e + 1)), where floats are 2^(e - 23) apart: it is 2^e × RN(sqrt(N)) with
// N = v × 4^(23 - e) (2^46 <= N < 2^48), and sqrt(N) is never halfway between two whole numbers
// (N would be s² + s + 1/4), so it rounds up exactly when N - s² > s for s = isqrt(N).
constexpr uint32_t scaled_root(uint32_t v) {
    if (v == 0) return 0;
    int e = 0;
    while (v >= uint32_t{4} << (2 * e)) ++e;
    const uint64_t big = uint64_t{v} << (46 - 2 * e);
    uint32_t s = isqrt64(big);
    if (big - uint64_t{s} * s > s) ++s;
    return s << e;
}

}  // namespace detail

// The tables below are local to each file that uses them, so that they are reached directly, not
// through a table of addresses.

// RN(sqrt(a² + b²)) × 2^23 (the float's value in units of 2^-23, a whole number below 2^30) for
// every 0 <= b <= a <= 79: one eighth of the square around a centre, the pixels the shapes work
// out (the other seven are its mirror images). Row a is contiguous, as the shapes walk it.
inline constexpr int kOctantCells = (kLargestRadius + 1) * (kLargestRadius + 2) / 2;

static constexpr std::array<uint32_t, kOctantCells> kOctantRoots = [] {
    std::array<uint32_t, kOctantCells> table{};
    for (uint32_t a = 0; a <= kLargestRadius; ++a) {
        for (uint32_t b = 0; b <= a; ++b)
            table[a * (a + 1) / 2 + b] = detail::scaled_root(a * a + b * b);
    }
    return table;
}();

// The root for the pixel a rows and b columns from the centre, b <= a.
KELVARON_INLINE uint32_t octant_root(uint32_t a, uint32_t b) {
    return kOctantRoots[a * (a + 1) / 2 + b];
}

// floor(256 sqrt(m)) for m = 16 i, and its rise to m = 16 (i + 1), for m below 6400, packed as
// root << 8 | rise (the rise is at most 241 from m = 64 on, where the table is used).
inline constexpr int kRootSteps = 6400 / 16;

static constexpr std::array<uint32_t, kRootSteps> kRootSteps256 = [] {
    std::array<uint32_t, kRootSteps> table{};
    const auto root = [](uint32_t m) { return detail::isqrt64(uint64_t{m} << 16); };
    for (uint32_t i = 4; i < kRootSteps; ++i) {
        table[i] = root(16 * i) << 8 | (root(16 * i + 16) - root(16 * i));
    }
    return table;
}();

// floor(256 sqrt(m)) below m = 64, where the steps' estimate is far off.
static constexpr std::array<uint16_t, 64> kSmallRoots256 = [] {
    std::array<uint16_t, 64> table{};
    for (uint32_t m = 0; m < 64; ++m)
        table[m] = static_cast<uint16_t>(detail::isqrt64(uint64_t{m} << 16));
    return table;
}();

// floor(256 sqrt(m)) for m below 6400. Between the table's steps at 16 i and 16 i + 16 the chord
// through their floors lies below the concave root, so k = floor(256 sqrt(16 i)) + rise × t / 16
// (t = m - 16 i) is not above the answer, and short of it by at most the chord's distance from
// the root, 2048 / m^1.5 (4 at m = 64, below 1 from m = 160 on), and 2 for the floors: a few
// steps up, each comparing squares, settle it. Every m is tested.
KELVARON_INLINE uint32_t floor_256_root(uint32_t m) {
    if (m < 64) return kSmallRoots256[m];
    const uint32_t step = kRootSteps256[m >> 4];
    uint32_t k = (step >> 8) + (((step & 0xffu) * (m & 15u)) >> 4);
    const uint32_t target = m << 16;
    while ((k + 1) * (k + 1) <= target) ++k;
    return k;
}

// The cone: clamp(trunc(y)), y = RN(P - RN(RN(h × d) / r)), with d = RN(sqrt(n)), the peak
// P = base + h (exact: whole numbers below 2^24) and h a whole number from 1 to 65535.
//   Let v = h d / r (d as the float it is). The quotient x is v (1 + e1)(1 + e2), within
//   2.0001 u v of v, and y adds u |P - x|: y lies within E = u (2.0001 vmax + max(P, 1.0001 vmax))
//   of P - v, where vmax = h (r + 1) / r (d <= r + 1 for n < (r + 1)²). When frac(v) lies in
//   (E, 1 - E), y lies strictly between P - floor(v) - 1 and P - floor(v): floor(y) is
//   P - floor(v) - 1, and the clamp of floor(y) is that of trunc(y) (they differ only below 0).
//   In integers: A = h × (d × 2^23) is v r 2^23 exactly (below 2^46), floor(v) = floor(A_hi / r)
//   with A_hi = A >> 23, and frac(v) = F / (r 2^23) with F = A - floor(v) r 2^23. The bound in
//   those units, L >= E r 2^23 = E r / (2u), is taken once per shape.
class Cone {
   public:
    // Whether the form serves a cone of radius r and height h, a whole number of z steps.
    static bool covers(int r, float h) {
        return r >= 2 && r <= kLargestRadius && is_whole(h, 65535);
    }

    Cone(uint32_t r, uint32_t h, uint32_t base)
        : r_(r), h_(h), peak_(base + h), reciprocal_(UINT32_MAX / r + 1) {
        // L = (2.0001 h (r + 1) + max(P r, 1.0001 h (r + 1))) / 2, rounded up: 3 / 4096 of the
        // two terms covers the factors' fractions.
        const uint32_t hr = h * (r + 1), top = std::max(peak_ * r, hr);
        bound_ = (2 * hr + top + ((3 * (hr + top)) >> 12) + 2) / 2 + 1;
    }

    // Whether any fraction is decided: the bound stays below half of r 2^23.
    bool useful() const { return 2 * bound_ < r_ << 23; }

    // floor(y) at a squared distance whose root is `root` (RN(sqrt(n)) × 2^23), or kUndecided.
    KELVARON_INLINE int height(uint32_t root) const {
        const uint64_t a = uint64_t{h_} * root;
        const auto high = static_cast<uint32_t>(a >> 23);
        // floor(high / r): the reciprocal is 2^32 / r rounded up by e < r, and high × e < 2^32
        // keeps the product's excess below one r-th.
        const auto whole = static_cast<uint32_t>((uint64_t{high} * reciprocal_) >> 32);
        const uint32_t fraction =
            (high - whole * r_) << 23 | (static_cast<uint32_t>(a) & 0x7fffffu);
        if (fraction <= bound_ || fraction >= (r_ << 23) - bound_) return kUndecided;
        return static_cast<int>(peak_) - 1 - static_cast<int>(whole);
    }

   private:
    uint32_t r_, h_, peak_, reciprocal_, bound_;
};

// The dome of height r (k = 256 exactly): 0 where w = RN(r² - RN(d²)) < 0, else
// clamp(trunc(RN(256 RN(sqrt(w)) + base))), with d = RN(sqrt(n)).
//   Let m = r² - n and V = 256 sqrt(m). s = RN(d²) = n (1 + e) with |e| < 3.0001 u, and w adds
//   u |r² - s|: |w - m| < 3.0001 u n + u (|m| + 3.0001 u n), at most 3.0002 u r² =: W for m >= 0
//   (n + m = r²). For m <= -1, w < -1 + 3.0001 u (r + 1)² < 0: the height is 0. For m >= 1,
//   |sqrt(w) - sqrt(m)| <= W / (sqrt(w) + sqrt(m)) < 0.5003 W / sqrt(m); q = RN(sqrt(w)) adds
//   u sqrt(w); 256 q is exact, and the sum adds u (256 q + base). So the float sum lies within
//   E = a / sqrt(m) + b of V + base, with a = 128.08 W and b = u (512.01 (r + 1) + base).
//   V = K + rem / (V + K) for K = floor(V), rem = 65536 m - K² (0 <= rem <= 2K), so with
//   K >= 256 (m >= 1) and sqrt(m) >= K / 256: frac(V) > E when rem > 513 a + b (2K + 1), and
//   frac(V) < 1 - E when rem < 2K - 512 a - 2K b. Then the sum truncates to base + K. Per shape,
//   A >= 513 a (197,200 u r²) and B >= 2^16 b; lo = A + B (2K + 1) / 2^16 + 1 serves both tests.
//   m = 0 is left to the float steps (w may fall either side of 0).
class Dome {
   public:
    // Whether the form serves a dome of radius r whose k (height × 256 / r, rounded to a float) is
    // 256: a height equal to the radius, as the random scene draws its domes.
    static bool covers(int r, float k) { return r >= 1 && r <= kLargestRadius && k == 256.0f; }

    Dome(uint32_t r, uint32_t base)
        : r2_(r * r),
          base_(base),
          a_(static_cast<uint32_t>((uint64_t{198000} * r * r) >> 24) + 1),
          b_(((512 * (r + 1) + base) >> 8) + 1) {}

    // The truncated sum (0 beyond the rim) at squared distance n, or kUndecided.
    KELVARON_INLINE int height(uint32_t n) const {
        if (n > r2_) return 0;
        const uint32_t m = r2_ - n;
        if (m == 0) return kUndecided;
        const uint32_t k = floor_256_root(m);
        const uint32_t rem = (m << 16) - k * k;
        const uint32_t lo = a_ + ((b_ * (2 * k + 1)) >> 16) + 1;
        if (rem <= lo || rem + lo >= 2 * k) return kUndecided;
        return static_cast<int>(base_ + k);
    }

   private:
    uint32_t r2_, base_, a_, b_;
};

// The paraboloid: clamp(trunc(256 rise + base)) in double precision, which is exact
// (soft_float.h's scaled_z), with rise = RN(RN(q × h) / r), q = RN(r - RN(RN(d²) / r)) and
// d = RN(sqrt(n)): the clamp of base + floor(256 rise).
//   Let m = r² - n and R = 256 h m / r², a fraction of denominator r². s = RN(d²) = n (1 + e),
//   |e| < 3.0001 u; RN(s / r) is within 4.0002 u n / r of n / r; q adds u |r - RN(s / r)|: within
//   u (4.0003 n + |m|) / r of m / r. Two more roundings (× h, / r) add 2.0001 u |q| h / r. So
//   |256 rise - R| < 256 u h (4.0004 n + 3.0002 |m|) / r², at most 256 u h (4.0004 r² + 14.002 r)
//   / r² (n = r² - m; for m < 0, |m| <= 2r). T = floor(h (4 r² + 15 r) / 2^16) + 1 exceeds that
//   bound × r² (r <= 2497), so a remainder of 256 h |m| by r² further than T from 0 and from r²
//   leaves floor(256 rise) = floor(R).
class Paraboloid {
   public:
    // Whether the form serves a paraboloid of radius r and height h, a whole number of units.
    static bool covers(int r, float h) { return r >= 2 && r <= kLargestRadius && is_whole(h, 255); }

    Paraboloid(uint32_t r, uint32_t h)
        : r2_(r * r),
          h256_(256 * h),
          bound_(static_cast<uint32_t>((uint64_t{h} * (4 * r * r + 15 * r)) >> 16) + 1),
          by_r2_(Divider::of(r * r)) {}

    // Whether any fraction is decided.
    bool useful() const { return 2 * bound_ < r2_; }

    // floor(256 rise) at squared distance n, or kUndecided.
    KELVARON_INLINE int height(uint32_t n) const {
        const bool inside = n <= r2_;
        const uint32_t c = h256_ * (inside ? r2_ - n : n - r2_);  // below 2^29
        const uint32_t whole = by_r2_.divide(c);
        const uint32_t rem = c - whole * r2_;
        if (rem <= bound_ || rem >= r2_ - bound_) return kUndecided;
        return inside ? static_cast<int>(whole) : -static_cast<int>(whole) - 1;
    }

   private:
    uint32_t r2_, h256_, bound_;
    Divider by_r2_;
};

}  // namespace kelvaron::whole_profiles

#endif
