// The integer profiles of shapes on the grid against the float steps: every squared distance a
// shape of each radius they cover can ask for (below (r + 1)²), with heights and bases chosen as
// each test says. Where a form answers, its answer must be the float steps'; how often it answers
// is checked too, so that a form which gives up everywhere fails. Emulated builds take every 17th
// radius.
#include "shapes/whole_profiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "profile_steps.h"

namespace {

namespace whole = kelvaron::whole_profiles;

#ifdef KELVARON_TESTS_EMULATED
constexpr int kStride = 17;
#else
constexpr int kStride = 1;
#endif

// Answers given and asked, to check that a form decides most squared distances.
struct Tally {
    long long decided = 0, asked = 0;

    void count(bool answered) {
        ++asked;
        decided += answered ? 1 : 0;
    }
    double share() const { return asked == 0 ? 1.0 : static_cast<double>(decided) / asked; }
};

TEST(WholeProfiles, OctantRootsAreTheFloatRoots) {
    for (uint32_t a = 0; a <= whole::kLargestRadius; ++a) {
        for (uint32_t b = 0; b <= a; ++b) {
            const float root = std::sqrt(static_cast<float>(a * a + b * b));
            const auto scaled = static_cast<float>(whole::octant_root(a, b)) * 0x1p-23f;
            ASSERT_EQ(std::bit_cast<uint32_t>(scaled), std::bit_cast<uint32_t>(root))
                << a << ", " << b;
        }
    }
}

TEST(WholeProfiles, FloorOfScaledRootForEveryInput) {
    for (uint32_t m = 0; m < 6400; ++m) {
        const uint64_t k = whole::floor_256_root(m), target = uint64_t{m} << 16;
        ASSERT_TRUE(k * k <= target && (k + 1) * (k + 1) > target) << m;
    }
}

// Heights: the scene's range (7680 .. 33279) every 61st, its ends, and the whole range every
// 997th with its ends; bases at both ends and in the middle (the peak enters the bound). One-off
// runs over every height of the scene's range, every radius 10 .. 69 and bases 0, 256, 6000,
// 13055, 32768 and 65535 (7.3 billion pixels) found no difference either.
TEST(WholeProfiles, ConeAgreesWithTheFloatSteps) {
    std::vector<uint32_t> heights = {1, 2, 255, 256, 7680, 33279, 65534, 65535};
    for (uint32_t h = 7681; h < 33279; h += 61) heights.push_back(h);
    for (uint32_t h = 3; h < 65535; h += 997) heights.push_back(h);
    Tally tally;
    for (int r = 2; r <= whole::kLargestRadius; r += kStride) {
        for (const uint32_t h : heights) {
            for (const uint32_t base : {0u, 256u, 13055u, 65535u}) {
                const whole::Cone cone(r, h, base);
                if (!cone.useful()) continue;
                for (uint32_t a = 0; a <= static_cast<uint32_t>(r) + 1; ++a) {
                    for (uint32_t b = 0; b <= a && a * a + b * b < uint32_t((r + 1) * (r + 1));
                         ++b) {
                        const int z = cone.height(whole::octant_root(a, b));
                        tally.count(z != whole::kUndecided);
                        if (z == whole::kUndecided) continue;
                        const float y = profile_steps::cone(r, h, base, a * a + b * b);
                        ASSERT_EQ(z, std::floor(y)) << "r " << r << " h " << h << " base " << base
                                                    << " at " << a << ", " << b;
                    }
                }
            }
        }
    }
    EXPECT_GT(tally.share(), 0.97);
}

// Every base would be 2^16 times the work; the float sum's whole part less the base changes with
// the base only where the sum crosses a power of two (within a binade the sum's spacing, at most
// 1/2, rounds the fraction of 256 q alike whatever whole number is added), so the bases that put
// the sum just below, at and just above every power of two stand for all, with the ends.
TEST(WholeProfiles, DomeAgreesWithTheFloatSteps) {
    Tally tally;
    for (int r = 1; r <= whole::kLargestRadius; r += kStride) {
        for (uint32_t n = 0; n < uint32_t((r + 1) * (r + 1)); ++n) {
            const int m = r * r - static_cast<int>(n);
            const int rise = m > 0 ? static_cast<int>(whole::floor_256_root(m)) : 0;
            std::vector<int> bases = {0, 1, 65534, 65535};
            for (int power = 1; power <= 65536; power *= 2) {
                for (int delta = -2; delta <= 2; ++delta) bases.push_back(power - rise + delta);
            }
            for (const int base : bases) {
                if (base < 0 || base > 65535) continue;
                const whole::Dome dome(r, base);
                const int z = dome.height(n);
                tally.count(z != whole::kUndecided);
                if (z == whole::kUndecided) continue;
                const float sum = profile_steps::dome(r, r, base, n);
                ASSERT_EQ(z, std::isnan(sum) ? 0.0f : std::floor(sum))
                    << "r " << r << " base " << base << " at " << n;
            }
        }
    }
    EXPECT_GT(tally.share(), 0.95);
}

// Every whole height the form takes: the base only adds to the floor.
TEST(WholeProfiles, ParaboloidAgreesWithTheFloatSteps) {
    Tally tally;
    for (int r = 2; r <= whole::kLargestRadius; r += kStride) {
        for (uint32_t h = 1; h <= 255; ++h) {
            const whole::Paraboloid paraboloid(r, h);
            if (!paraboloid.useful()) continue;
            for (uint32_t n = 0; n < uint32_t((r + 1) * (r + 1)); ++n) {
                const int rise = paraboloid.height(n);
                tally.count(rise != whole::kUndecided);
                if (rise == whole::kUndecided) continue;
                const float steps = profile_steps::paraboloid_rise(r, h, n);
                ASSERT_EQ(rise, std::floor(static_cast<double>(steps) * 256.0))
                    << "r " << r << " h " << h << " at " << n;
            }
        }
    }
    // Where 256 h m / r² is a whole number the float steps decide: at r = 16 everywhere.
    EXPECT_GT(tally.share(), 0.9);
}

TEST(WholeProfiles, CoverOnlyWholeHeightsAndRadiiInRange) {
    EXPECT_TRUE(whole::Cone::covers(69, 33279.0f));
    EXPECT_FALSE(whole::Cone::covers(69, 100.5f));
    EXPECT_FALSE(whole::Cone::covers(80, 100.0f));
    EXPECT_FALSE(whole::Cone::covers(1, 100.0f));
    EXPECT_FALSE(whole::Cone::covers(10, 65536.0f));
    EXPECT_FALSE(whole::Cone::covers(10, 0.0f));
    EXPECT_TRUE(whole::Paraboloid::covers(49, 119.0f));
    EXPECT_FALSE(whole::Paraboloid::covers(49, 256.0f));
    EXPECT_FALSE(whole::Paraboloid::covers(49, -3.0f));
    EXPECT_FALSE(whole::Paraboloid::covers(49, NAN));
    EXPECT_TRUE(whole::Dome::covers(1, 256.0f));
    EXPECT_FALSE(whole::Dome::covers(10, 255.99998f));
    EXPECT_FALSE(whole::Dome::covers(0, 256.0f));
}

}  // namespace
