// The floats that are no numbers, which the terrain's calls are given to refuse or to pass on.
#ifndef KELVARON_TESTS_TERRAIN_FLOATS_H
#define KELVARON_TESTS_TERRAIN_FLOATS_H

#include <limits>

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

#endif
