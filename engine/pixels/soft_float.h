// Single-precision steps carried out on the bits of the floats, for processors without a
// floating-point unit: there every float operation is a library call, and the C library's square
// root takes a few hundred instructions. Each gives exactly the value of the operation it stands
// for; platform.h's KELVARON_FPU tells the passes when to use them.
#ifndef KELVARON_SOFT_FLOAT_H
#define KELVARON_SOFT_FLOAT_H

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kelvaron {

namespace soft_float {

// The square root of v (1 <= v < 4) by Newton's iteration, for building the table below.
constexpr double table_root(double v) {
    double root = 1.5;
    for (int k = 0; k < 8; ++k) root = (root + v / root) / 2;
    return root;
}

// 2^31 / sqrt(u) at the middle of each of the 96 intervals [1 + j/32, 1 + (j + 1)/32) that
// divide [1, 4): a start for Newton's iteration, good to about 7 bits. Local to each file that
// uses it, so that it is reached directly, not through a table of addresses.
static constexpr std::array<uint32_t, 96> kRootReciprocals = [] {
    std::array<uint32_t, 96> table{};
    for (int j = 0; j < 96; ++j) {
        table[j] = static_cast<uint32_t>(2147483648.0 / table_root((j + 32.5) / 32.0) + 0.5);
    }
    return table;
}();

// One Newton step towards 1 / sqrt(u) in fixed point: r' = r (3 - u r²) / 2, with u (1 <= u < 4)
// in Q2.30 and r in Q1.31. From a start within 1% it at least doubles the correct bits.
inline uint32_t refine_root_reciprocal(uint32_t u, uint32_t r) {
    const auto r2 = static_cast<uint32_t>((uint64_t{r} * r) >> 32);    // r² in Q2.30
    const auto ur2 = static_cast<uint32_t>((uint64_t{u} * r2) >> 30);  // u r² in Q2.30, near 1
    // 3 - u r², with 3 as 3 << 30.
    return static_cast<uint32_t>((uint64_t{r} * (0xc0000000u - ur2)) >> 31);
}

// Shifts m (0 < m < 2^(top + 1)) left until its bit `top` is set, taking as much off exponent:
// a binary search over the shift, since the handheld's processor has no instruction that counts
// leading zeros, and a loop of single shifts would take up to `top` rounds.
template <int top>
inline void normalize(uint32_t &m, int &exponent) {
    static_assert(top >= 1 && top <= 31);
    for (const int step : {16, 8, 4, 2, 1}) {
        if (step <= top && (m >> (top + 1 - step)) == 0) {
            m <<= step;
            exponent -= step;
        }
    }
}

}  // namespace soft_float

// sqrtf(x), correctly rounded, in integer arithmetic. Positive normal x = m × 2^e (m the 24-bit
// significand; made 25 bits when e is even, so that e is odd) has the root sqrt(N) × 2^((e-23)/2)
// with N = m × 2^23, 2^46 <= N < 2^48. Two Newton steps from a table give 1 / sqrt(m / 2^23) to
// about 26 bits, so s = m / sqrt(m / 2^23) lies within a step or two of floor(sqrt(N)), which
// comparing s² with N settles exactly. sqrt(N) is never halfway between two integers (N would be
// s² + s + 1/4), so rounding to nearest takes s + 1 exactly when N - s² > s. Zero, negative,
// subnormal, infinite and NaN arguments go to the library.
inline float sqrt_rounded(float x) {
    const auto bits = std::bit_cast<uint32_t>(x);
    const uint32_t biased = bits >> 23;  // the sign bit is set for every negative x
    if (biased - 1u >= 254u) return std::sqrt(x);
    uint32_t m = (bits & 0x7fffffu) | 0x800000u;
    int e = static_cast<int>(biased) - 150;
    if ((e & 1) == 0) {
        m <<= 1;
        e -= 1;
    }
    const uint32_t u = m << 7;  // m / 2^23 in Q2.30
    uint32_t r = soft_float::kRootReciprocals[(m >> 18) - 32];
    r = soft_float::refine_root_reciprocal(u, r);
    r = soft_float::refine_root_reciprocal(u, r);
    const uint64_t n = uint64_t{m} << 23;
    auto s = static_cast<uint32_t>((uint64_t{m} * r) >> 31);
    while (uint64_t{s} * s > n) --s;
    while (uint64_t{s + 1} * (s + 1) <= n) ++s;
    if (n - uint64_t{s} * s > s) ++s;  // rounds to nearest; may reach 2^24
    // s × 2^((e - 23) / 2) as a float: the significand s - 2^23 under the biased exponent, which
    // a carry out of s (s = 2^24, significand 0) raises by one.
    const auto exponent = static_cast<uint32_t>((e - 23) / 2 + 150);
    return std::bit_cast<float>((exponent << 23) + (s - 0x800000u));
}

// x / r rounded to nearest (even on ties) for a whole number r from 1 to 2047, in integer
// arithmetic, for a divisor that stays the same over many divisions (a shape's radius). Normal
// x = m × 2^e (m the 24-bit significand) gives Q = floor(m × 2^16 / r) in two exact integer
// divisions, each a multiplication by ceil(2^64 / r) (as the random source divides), and a
// sticky bit for the remainder; Q has 29 to 40 bits, of which the top 24 are kept and the rest,
// with the sticky bit, decide the rounding. Arguments that are not normal numbers, and quotients
// that would not be, go to the library.
class WholeDivisor {
   public:
    explicit WholeDivisor(uint32_t r) : r_(r), magic_(r == 1 ? 0 : UINT64_MAX / r + 1) {}

    float divide(float x) const {
        const auto bits = std::bit_cast<uint32_t>(x);
        const uint32_t biased = (bits >> 23) & 0xffu;
        if (biased == 0 || biased == 255) return x / static_cast<float>(r_);
        const uint32_t m = (bits & 0x7fffffu) | 0x800000u;
        const uint32_t high = quotient(m), rest = (m - high * r_) << 16;
        const uint32_t low = quotient(rest);
        const bool sticky = rest != low * r_;
        // high has 13 to 24 bits (m >= 2^23, r < 2^11), and Q = high × 2^16 + low 16 more: the
        // bits of Q beyond the 24 kept (5 to 16 of them, all in low) are those of high beyond 8.
        // shift = 5 + the number of bits of high beyond 13: 16 less (high's leading shift to
        // bit 23, less 5).
        uint32_t top = high;
        int lead = 0;
        soft_float::normalize<23>(top, lead);
        const int shift = 16 + lead;
        uint32_t kept = high << (16 - shift) | low >> shift;
        const uint32_t dropped = low & ((1u << shift) - 1), half = 1u << (shift - 1);
        if (dropped > half || (dropped == half && (sticky || (kept & 1u)))) ++kept;
        // kept × 2^(e - 150 - 16 + shift), e the biased exponent; a carry to 2^24 raises it.
        const int exponent = static_cast<int>(biased) - 16 + shift + (kept >> 24);
        if (exponent < 1 || exponent > 254) return x / static_cast<float>(r_);
        kept = kept >> (kept >> 24);
        return std::bit_cast<float>((bits & 0x80000000u) | static_cast<uint32_t>(exponent) << 23 |
                                    (kept & 0x7fffffu));
    }

   private:
    // floor(v / r) for any 32-bit v (magic 0 stands for r = 1).
    uint32_t quotient(uint32_t v) const {
        if (magic_ == 0) return v;
        const uint64_t low = uint64_t{static_cast<uint32_t>(magic_)} * v;
        return static_cast<uint32_t>(((magic_ >> 32) * v + (low >> 32)) >> 32);
    }

    uint32_t r_;
    uint64_t magic_;
};

// A whole number below 2^24 as a float (exact), in integer arithmetic.
inline float float_of(uint32_t v) {
    if (v == 0) return 0.0f;
    if (v >> 24) return static_cast<float>(v);
    uint32_t m = v;
    int exponent = 150;
    soft_float::normalize<23>(m, exponent);
    return std::bit_cast<float>(static_cast<uint32_t>(exponent) << 23 | (m & 0x7fffffu));
}

// A z value from a float: NaN and everything below 1 give 0, 65535 and above 65535, the rest is
// truncated towards zero.
inline uint16_t float_to_z(float v) {
    const auto bits = std::bit_cast<uint32_t>(v);
    const uint32_t biased = bits >> 23;  // the sign bit is set for every negative v
    if (biased < 127) return 0;          // below 1, or +0
    if (biased >= 255) return bits == 0x7f800000u ? 65535 : 0;  // +infinity, NaN or negative
    if (biased >= 127 + 16) return 65535;                       // 65536 or more
    return static_cast<uint16_t>(((bits & 0x7fffffu) | 0x800000u) >> (150 - biased));
}

// The z value of trunc(v × 256 + base) taken in double precision, for a float v and a whole base
// from 0 to 65535 (NaN and below 1 give 0, 65535 and above 65535). v × 256 is exact as a float
// (a power of two; an overflow to infinity clamps the same), and the double sum base + v × 256
// is exact whenever v × 256 has no bits below 2^-37, that is unless |v × 256| < 2^-13: then
// trunc(base + v × 256) is base + floor(v × 256), and a sum below 0 clamps to 0 either way. Of the
// tiny values, positive ones give base too; negative ones round in double to base or just below,
// so they take the double steps.
inline uint16_t scaled_z(float v, uint32_t base) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude > 0x7f800000u) return 0;                        // NaN
    if (magnitude >= 0x47000000u) return bits >> 31 ? 0 : 65535;  // |v × 256| >= 2^15 × 256
    const uint32_t biased = (magnitude >> 23) + 8;                // of v × 256
    const uint32_t m = (magnitude & 0x7fffffu) | 0x800000u;
    int64_t whole;  // floor(v × 256)
    if (bits >> 31 == 0) {
        whole = biased < 127 ? 0 : m >> (150 - biased);
    } else if (magnitude == 0) {
        whole = 0;
    } else if (biased < 127 - 13) {
        const double sum = static_cast<double>(v) * 256.0 + base;
        return sum > 0.0 ? static_cast<uint16_t>(sum) : 0;
    } else {
        const uint32_t shift = biased < 127 ? 32 : 150 - biased;  // |v × 256| < 1: ceil is 1
        whole = shift >= 32 ? -1 : -static_cast<int64_t>((m + (1u << shift) - 1) >> shift);
    }
    const int64_t sum = whole + base;
    return static_cast<uint16_t>(sum < 0 ? 0 : sum > 65535 ? 65535 : sum);
}

}  // namespace kelvaron

#endif
