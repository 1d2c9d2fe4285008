// The round shapes' heights as their float steps give them, one single-precision step at a time in
// the order the shapes are defined by, before the conversion to a z value. Shared by the model of
// whole shapes and the tests of the integer profiles.
#ifndef KELVARON_TESTS_PROFILE_STEPS_H
#define KELVARON_TESTS_PROFILE_STEPS_H

#include <cmath>

namespace profile_steps {

// The cone at squared distance dist2: peak - (height × d) / r.
inline float cone(float radius, float height, float base, float dist2) {
    const float peak = base + height;
    const float d = std::sqrt(dist2);
    return peak - (height * d) / radius;
}

// The paraboloid's rise (before × 256 + base in double): (r - d² / r) × height / r.
inline float paraboloid_rise(float radius, float height, float dist2) {
    const float d = std::sqrt(dist2);
    const float q = radius - (d * d) / radius;
    return q * height / radius;
}

// The dome's sum sqrt(r² - d²) × k + base, or NaN beyond the rim (r² - d² below 0), where the
// height is 0.
inline float dome(float radius, float height, float base, float dist2) {
    const float k = static_cast<float>(static_cast<double>(height) * 256.0 / radius);
    const float d = std::sqrt(dist2);
    const float under_root = radius * radius - d * d;
    if (under_root < 0.0f) return NAN;
    return std::sqrt(under_root) * k + base;
}

}  // namespace profile_steps

#endif
