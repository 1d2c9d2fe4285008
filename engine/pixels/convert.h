// Float-to-int conversions shared by the engine's passes. A C cast of NaN or of a value beyond
// the int range is undefined, so every conversion the engine makes from a float goes through
// here: truncation toward zero, NaN gives 0, beyond the range gives the nearest int limit.
#ifndef KELVARON_CONVERT_H
#define KELVARON_CONVERT_H

#include <climits>
#include <cmath>
#include <cstdint>

namespace kelvaron {

constexpr int trunc_to_int(double v) {
    if (!(v == v)) return 0;  // NaN
    if (v >= 2147483648.0) return INT_MAX;
    if (v <= -2147483649.0) return INT_MIN;
    return static_cast<int>(v);
}

// Truncation toward zero to an unsigned 32-bit value; negative values and NaN give 0.
constexpr uint32_t trunc_to_u32(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 4294967296.0) return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

}  // namespace kelvaron

#endif
