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

}  // namespace kelvaron

#endif
