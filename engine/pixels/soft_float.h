// Single-precision steps carried out on the bits of the floats, for processors without a
// floating-point unit: there every float operation is a library call, and the C library's square
// root takes a few hundred instructions. Each gives exactly the value of the operation it stands
// for; platform.h's KELVARON_SOFT_FLOAT tells the passes when to use them.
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
    const auto r2 = static_cast<uint32_t>((uint64_t{r} * r) >> 32);       // r² in Q2.30
    const auto ur2 = static_cast<uint32_t>((uint64_t{u} * r2) >> 30);     // u r² in Q2.30, near 1
    return static_cast<uint32_t>((uint64_t{r} * (0xc0000000u - ur2)) >> 31);  // (3 - u r²) = 3 << 30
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

// A z value from a float: NaN and everything below 1 give 0, 65535 and above 65535, the rest is
// truncated towards zero.
inline uint16_t float_to_z(float v) {
    const auto bits = std::bit_cast<uint32_t>(v);
    const uint32_t biased = bits >> 23;  // the sign bit is set for every negative v
    if (biased < 127) return 0;          // below 1, or +0
    if (biased >= 255) return bits == 0x7f800000u ? 65535 : 0;  // +infinity, NaN or negative
    if (biased >= 127 + 16) return 65535;                         // 65536 or more
    return static_cast<uint16_t>(((bits & 0x7fffffu) | 0x800000u) >> (150 - biased));
}

}  // namespace kelvaron

#endif
