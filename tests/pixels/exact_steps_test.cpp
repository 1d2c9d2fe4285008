// The integer stand-ins for float steps, roots and divisions, against the steps themselves. Each is checked
// over every input whose handling differs: all 2^24 significands of both exponent parities for
// the square root, every significand for division by a whole number, every float that reaches a
// different branch for the z conversions, and every value below 2^18 for the integer root with
// its tables (samples beyond). One-off runs over all 2^32 float bit patterns (root, conversions)
// found no difference either. Emulated builds take every 17th input.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pixels/divider.h"
#include "pixels/roots.h"
#include "pixels/soft_float.h"

namespace {

#ifdef KELVARON_TESTS_EMULATED
constexpr uint32_t kStride = 17;
#else
constexpr uint32_t kStride = 1;
#endif

uint32_t bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

TEST(SqrtRounded, MatchesSqrtfForEverySignificandOfBothParities) {
    // [1, 4): exponents 0 and 1, so both the even and the odd path, with every significand.
    for (uint32_t b = bits(1.0f); b < bits(4.0f); b += kStride) {
        const float x = std::bit_cast<float>(b);
        ASSERT_EQ(bits(kelvaron::sqrt_rounded(x)), bits(std::sqrt(x))) << x;
    }
}

TEST(SqrtRounded, MatchesSqrtfAtTheEndsOfTheRange) {
    const float cases[] = {0.0f,
                           -0.0f,
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           2.0f,
                           16777215.0f,
                           16777216.0f,
                           1e-30f,
                           12345.678f};
    for (const float x : cases) EXPECT_EQ(bits(kelvaron::sqrt_rounded(x)), bits(std::sqrt(x))) << x;
    EXPECT_TRUE(std::isnan(kelvaron::sqrt_rounded(-1.0f)));
    EXPECT_TRUE(std::isnan(kelvaron::sqrt_rounded(std::numeric_limits<float>::quiet_NaN())));
}

TEST(WholeDivisor, MatchesFloatDivisionForEverySignificand) {
    // The rounding depends on the significand and the divisor alone; the exponent only on the
    // range checks, which the values after cover. (A one-off run over every divisor 1 .. 2047
    // found no difference either.)
    for (const uint32_t r : {1u, 2u, 3u, 7u, 10u, 49u, 69u, 128u, 1023u, 2047u}) {
        const kelvaron::WholeDivisor divisor(r);
        for (uint32_t m = 0; m < (1u << 23); m += kStride) {
            const float x = std::bit_cast<float>(140u << 23 | m);
            ASSERT_EQ(bits(divisor.divide(x)), bits(x / static_cast<float>(r))) << x << " / " << r;
        }
    }
    const float cases[] = {0.0f,
                           -0.0f,
                           -5.0f,
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           1e-37f,
                           123456.79f};
    for (const uint32_t r : {1u, 3u, 2047u}) {
        const kelvaron::WholeDivisor divisor(r);
        for (const float x : cases) {
            EXPECT_EQ(bits(divisor.divide(x)), bits(x / static_cast<float>(r))) << x << " / " << r;
        }
        EXPECT_TRUE(std::isnan(divisor.divide(std::numeric_limits<float>::quiet_NaN())));
    }
}

// What the profile loops compute: NaN and below 1 give 0, 65535 and above 65535, else trunc.
uint16_t z_by_float_steps(float v) {
    const float above_zero = v > 0.0f ? v : 0.0f;
    return static_cast<uint16_t>(above_zero < 65535.0f ? above_zero : 65535.0f);
}

TEST(FloatToZ, MatchesTheFloatSteps) {
    // Every float from 0.5 to 2^17 (each binade the conversion shifts by differently), then the
    // special values and both signs.
    for (uint32_t b = bits(0.5f); b <= bits(131072.0f); b += kStride) {
        const float v = std::bit_cast<float>(b);
        ASSERT_EQ(kelvaron::float_to_z(v), z_by_float_steps(v)) << v;
    }
    const float cases[] = {0.0f,
                           -0.0f,
                           -1.0f,
                           -70000.0f,
                           0.999f,
                           65534.99f,
                           65535.0f,
                           1e30f,
                           -1e30f,
                           1e-40f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (const float v : cases) EXPECT_EQ(kelvaron::float_to_z(v), z_by_float_steps(v)) << v;
}

// The paraboloid's last steps: v × 256 + base in double, then to a z value.
uint16_t z_by_double_steps(float v, uint32_t base) {
    const double sum = static_cast<double>(v) * 256.0 + base;
    const double above_zero = sum > 0.0 ? sum : 0.0;
    return static_cast<uint16_t>(above_zero < 65535.0 ? above_zero : 65535.0);
}

TEST(ScaledZ, MatchesTheDoubleSteps) {
    // Every 16th float of magnitude 2^-20 .. 2^17 of both signs, and the special values, on bases
    // from the ends of the range. (A one-off run over all 2^32 floats found no difference.)
    for (const uint32_t base : {0u, 1u, 12800u, 65535u}) {
        for (uint32_t b = bits(0x1p-20f); b <= bits(131072.0f); b += 16 * kStride) {
            for (const uint32_t sign : {0u, 0x80000000u}) {
                const float v = std::bit_cast<float>(b | sign);
                ASSERT_EQ(kelvaron::scaled_z(v, base), z_by_double_steps(v, base))
                    << v << ", " << base;
            }
        }
        const float cases[] = {0.0f,
                               -0.0f,
                               1e-30f,
                               -1e-30f,
                               -1e-40f,
                               3e38f,
                               -3e38f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
        for (const float v : cases)
            EXPECT_EQ(kelvaron::scaled_z(v, base), z_by_double_steps(v, base)) << v;
    }
}

TEST(IntegerRoot, IsTheFloorOfTheRoot) {
    for (uint32_t v = 0; v < (1u << 18); v += kStride) {
        const uint32_t root = kelvaron::isqrt(v);
        ASSERT_TRUE(root * root <= v && (root + 1) * (root + 1) > v) << v;
    }
    for (const uint32_t v : {1u << 18, (1u << 18) + 1, 65535u * 65535u, 65536u * 65536u - 1,
                             4294967295u, 1000000007u}) {
        const uint64_t root = kelvaron::isqrt(v);
        EXPECT_TRUE(root * root <= v && (root + 1) * (root + 1) > v) << v;
    }
}

// Division by a fixed divisor with one multiplication, against the division: every divisor below
// 2^17 and divisors around every power of two, each with numerators at the ends of the range,
// around multiples of the divisor and spread over the range.
TEST(Divider, DividesEveryNumeratorExactly) {
    std::vector<uint32_t> divisors;
    for (uint32_t d = 2; d < (1u << 17); d += kStride) divisors.push_back(d);
    for (int b = 17; b < 32; ++b)
        for (int64_t delta = -3; delta <= 3; ++delta) divisors.push_back(uint32_t((1ll << b) + delta));
    divisors.insert(divisors.end(), {4294967295u, 4294967294u, 2863311531u, 1000000007u});
    uint32_t x = 1;
    for (const uint32_t d : divisors) {
        const kelvaron::Divider divider = kelvaron::Divider::of(d);
        const uint32_t q = 4294967295u / d;
        const uint32_t cases[] = {0, 1, d - 1, d, d + 1, 2 * d - 1, q * d, q * d - 1,
                                  4294967295u, 4294967294u, x, x ^ 0x80000000u};
        for (const uint32_t v : cases) ASSERT_EQ(divider.divide(v), v / d) << v << " / " << d;
        x = x * 1664525u + 1013904223u;
    }
}

// Division as one product's top word, against the division. Where it fails for some x, it fails
// at the last numerator of a run of d (rounded up) or at the first (rounded down), or at the last
// numerator of all: every such numerator is tried for every divisor random_below takes for n up
// to 3000, and numerators at the ends and spread over the range for every divisor below 2^17 and
// divisors around every power of two; all must have a top-word division.
TEST(WordDivider, DividesEveryNumeratorExactly) {
    std::vector<uint32_t> divisors;
    for (uint32_t d = 2; d < (1u << 17); d += kStride) divisors.push_back(d);
    for (int b = 17; b < 32; ++b)
        for (int64_t delta = -3; delta <= 3; ++delta)
            divisors.push_back(uint32_t((1ll << b) + delta));
    divisors.insert(divisors.end(), {4294967295u, 4294967294u, 2863311531u, 1000000007u});
    const size_t sampled = divisors.size();
    for (uint32_t n = 1; n <= 3000; n += n < 700 ? 1 : kStride) divisors.push_back(4294967295u / n);
    uint32_t x = 1;
    for (size_t k = 0; k < divisors.size(); ++k) {
        const uint32_t d = divisors[k];
        const kelvaron::WordDivider divider = kelvaron::WordDivider::of(d);
        ASSERT_TRUE(divider.valid) << d;
        const uint32_t last = divider.inc != 0 ? 4294967294u : 4294967295u;
        const auto check = [&](uint64_t v) {
            v = std::min<uint64_t>(v, last);
            ASSERT_EQ(divider.divide(uint32_t(v)), uint32_t(v) / d) << v << " / " << d;
        };
        for (const uint32_t v : {0u, 1u, last, last - 1, d - 1, d, x, x ^ 0x80000000u}) check(v);
        x = x * 1664525u + 1013904223u;
        if (k < sampled) continue;
        for (uint64_t start = 0; start <= last; start += d) check(start), check(start + d - 1);
    }
    EXPECT_FALSE(kelvaron::WordDivider::of(0).valid);
    EXPECT_FALSE(kelvaron::WordDivider::of(1).valid);
}

// A divider with inc 1 divides every x but 2^32 - 1, so the random runs may give it the first
// generator's draws s (s >> 16) unchecked only because no state s draws 2^32 - 1. With s = h 2^16
// + l that draw is h^2 2^16 + l h (mod 2^32), all ones only if l h = -1 (mod 2^16): h odd and l
// the one value -1/h (mod 2^16). Those 32768 states are the only ones to try.
TEST(WordDivider, NoStateOfTheFirstGeneratorDrawsAllOnes) {
    for (uint32_t h = 1; h < (1u << 16); h += 2) {
        uint32_t inverse = h;  // Newton's steps for 1/h mod 2^32, from 3 correct bits
        for (int k = 0; k < 4; ++k) inverse *= 2u - h * inverse;
        ASSERT_EQ(h * inverse, 1u) << h;
        const uint32_t l = (0u - inverse) & 0xFFFFu;
        const uint32_t s = (h << 16) | l;
        ASSERT_EQ((s * (s >> 16)) & 0xFFFFu, 0xFFFFu) << h;
        EXPECT_NE(s * (s >> 16), 0xFFFFFFFFu) << s;
    }
}

// Whole numbers as floats taken in integers, against the conversion.
TEST(SoftFloat, WholeNumbersConvertAsTheProcessorDoes) {
    for (uint32_t v = 0; v < (1u << 24); v += kStride) {
        ASSERT_EQ(bits(kelvaron::float_of(v)), bits(static_cast<float>(v))) << v;
    }
}

}  // namespace
