// Division of 32-bit numbers by a divisor fixed for many of them, with one 32 x 32-bit
// multiplication in place of the division: for processors with no divide instruction, whose
// division is a library loop, and whose long multiplication gives the top word of a 64-bit
// product (the handheld's ARMv4T takes five cycles for it).
//
// Granlund and Montgomery's method: for a divisor d >= 2, with l = ceil(log2 d) and
// m = floor(2^32 (2^l - d) / d) + 1, which fits 32 bits, every 32-bit x has
// x / d = (t + ((x - t) >> 1)) >> (l - 1), where t = (m x) >> 32. ("Division by Invariant
// Integers using Multiplication", 1994, section 4: the sum t + ((x - t) >> 1) is the 33-bit
// (m + 2^32) x >> 33 taken without overflow.)
#ifndef KELVARON_DIVIDER_H
#define KELVARON_DIVIDER_H

#include <cstdint>

#include "pixels/platform.h"

namespace kelvaron {

struct Divider {
    uint32_t multiplier;
    uint32_t shift;  // l - 1

    // For a divisor of 2 or more.
    static constexpr Divider of(uint32_t d) {
        uint32_t l = 1;
        while ((uint64_t{1} << l) < d) ++l;
        const uint64_t m = (uint64_t{1} << 32) * ((uint64_t{1} << l) - d) / d + 1;
        return {static_cast<uint32_t>(m), l - 1};
    }

    KELVARON_INLINE uint32_t divide(uint32_t x) const {
        const auto t = static_cast<uint32_t>((uint64_t{multiplier} * x) >> 32);
        return (t + ((x - t) >> 1)) >> shift;
    }
};

// Division by a fixed divisor d as the top word of one product and a shift, nothing more:
// x / d = ((x + inc) m >> 32) >> shift, for every x when inc is 0 and every x below 2^32 - 1
// when inc is 1. Most divisors have such an m (of() finds it); it saves Divider's three steps
// after the multiplication where runs of draws divide twice a draw.
//
// Why it is exact. Let l = floor(log2 d) and L = 32 + l, so that 2^L / d lies in 2^31 .. 2^32
// and m fits 32 bits; write x = k d + r with 0 <= r < d.
//   Rounded up (inc 0): m = ceil(2^L / d) = (2^L + e) / d with 0 <= e < d. Then
//   x m / 2^L = x / d + x e / (d 2^L) is at least k, and below k + 1 exactly when
//   x e < (d - r) 2^L. The left side grows with x and the right side shrinks as r grows, so if
//   it holds for the last x of the last whole run of d numbers below 2^32 and for 2^32 - 1 (the
//   last x of all), it holds for every x.
//   Rounded down (inc 1): m = floor(2^L / d) = (2^L - e) / d with 0 < e < d (d not a power of
//   two). Then (x + 1) m / 2^L = (x + 1) / d - (x + 1) e / (d 2^L) is below
//   k + (r + 1) / d <= k + 1, and at least k exactly when (x + 1) e <= (r + 1) 2^L; that holds
//   for every x if it holds for r = 0 at the largest k, x = k d <= 2^32 - 2.
//   A power of two d = 2^l with l >= 1: m = 2^31 and shift l - 1 give x >> l.
// Robison ("N-bit unsigned division via N-bit multiply-add", 2005) shows that one of the two
// roundings always holds; of() checks the conditions above rather than relying on it.
struct WordDivider {
    uint32_t multiplier;
    uint32_t shift;
    uint32_t inc;  // 0 or 1: added to x before the multiplication
    bool valid;    // false for d = 0 and d = 1, whose quotient is no top word

    static constexpr WordDivider of(uint32_t d) {
        if (d < 2) return {0, 0, 0, false};
        uint32_t l = 0;
        while ((d >> l) > 1) ++l;
        if ((d & (d - 1)) == 0) return {uint32_t{1} << 31, l - 1, 0, true};
        const uint32_t big = 32 + l;
        const uint64_t power = uint64_t{1} << big;
        const uint64_t top = UINT32_MAX;
        const uint64_t runs = top / d, rest = top % d;  // 2^32 - 1 = runs d + rest
        const uint64_t up = power / d + 1, up_error = up * d - power;
        // The last x of the last whole run (runs d - 1 when that run is cut short), and the last
        // x of all; (x e) >> L < d - r is x e < (d - r) 2^L without a product beyond 64 bits.
        const uint64_t last_whole = rest == d - 1 ? top : runs * d - 1;
        if (((last_whole * up_error) >> big) < 1 && ((top * up_error) >> big) < d - rest) {
            return {static_cast<uint32_t>(up), l, 0, true};
        }
        const uint64_t down = power / d, down_error = power - down * d;
        const uint64_t last_start = (top - 1) / d * d;  // the largest k d <= 2^32 - 2
        if ((last_start + 1) * down_error <= power) {
            return {static_cast<uint32_t>(down), l, 1, true};
        }
        return {0, 0, 0, false};
    }

    // x / d, for x below 2^32 - 1 when inc is 1.
    KELVARON_INLINE uint32_t divide(uint32_t x) const { return divide_raised(x + inc); }

    // x / d from x + inc, for a caller that has that at hand.
    KELVARON_INLINE uint32_t divide_raised(uint32_t raised) const {
        return static_cast<uint32_t>((uint64_t{multiplier} * raised) >> 32) >> shift;
    }
};

}  // namespace kelvaron

#endif
