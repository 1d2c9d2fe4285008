// The random source: the stated sequences, the balance, the divisor cache against plain
// division, and batches of draws, from every build, against the same draws made one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixels/platform.h"
#include "pixels/random_batch.h"
#include "pixels/surface.h"

namespace {

struct Random : ::testing::Test {
    RenderContext *context = context_create();
    void TearDown() override { context_release(context); }
    std::vector<uint32_t> draws(int count, uint32_t n) {
        std::vector<uint32_t> out;
        for (int i = 0; i < count; ++i) out.push_back(random_below(context, n));
        return out;
    }
};

TEST_F(Random, ReseedSetsTheBalance) {
    const struct {
        float v;
        int balance;
    } cases[] = {{0.5f, 8192},  {1.0f, 16383}, {0.0f, 0},         {-3.0f, 0},    {7.0f, 16383},
                 {0.25f, 4096}, {NAN, 0},      {INFINITY, 16383}, {-INFINITY, 0}};
    for (auto c : cases) {
        context_reseed(context, c.v);
        EXPECT_EQ(context->balance, c.balance) << c.v;
        EXPECT_EQ(context->lcg_state, 16576u);
        EXPECT_EQ(context->pm_state, 16576u);
    }
}

TEST_F(Random, StatedSequences) {
    EXPECT_EQ(draws(3, 100), (std::vector<uint32_t>{99, 98, 92}));  // never reseeded
    const struct {
        float v;
        std::vector<uint32_t> expect;
    } cases[] = {
        {0.0f, {5, 17, 37, 43, 38}}, {0.5f, {50, 31, 18, 59, 34}}, {1.0f, {95, 44, 0, 75, 29}}};
    for (const auto &c : cases) {
        context_reseed(context, c.v);
        EXPECT_EQ(draws(5, 100), c.expect) << c.v;
        context_reseed(context, c.v);
        EXPECT_EQ(draws(5, 100), c.expect) << "repeat " << c.v;
    }
}

TEST_F(Random, EveryDrawStepsBothGeneratorsOnce) {
    RenderContext *twin = context_create();
    context_reseed(context, 0.3f);
    context_reseed(twin, 0.3f);
    for (uint32_t n : {1u, 0u, 7u, 0u, 4294967295u}) {
        const uint32_t result = random_below(context, n);
        lcg_next(twin);
        pm_next(twin);
        EXPECT_EQ(context->lcg_state, twin->lcg_state);
        EXPECT_EQ(context->pm_state, twin->pm_state);
        if (n <= 1) {
            EXPECT_EQ(result, 0u) << n;
        }
    }
    context_release(twin);
}

TEST_F(Random, SecondGeneratorWrapsAndReduces) {
    // 0 times anything stays 0, and 0 - 1 wraps to the top value.
    context->pm_state = 0;
    EXPECT_EQ(pm_next(context), 4294967295u);
    // 4294967295 * 16807 wraps to 4294950489, which is not reduced.
    EXPECT_EQ(pm_next(context), 4294950488u);
}

// The plain form: three divisions per draw.
uint32_t plain_random_below(RenderContext *c, uint32_t n) {
    const uint32_t q = 4294967295u / n;
    const uint32_t x1 = lcg_next(c) / q;
    const uint32_t x2 = pm_next(c) / q;
    const uint32_t w = static_cast<uint32_t>(c->balance);
    return (x1 * w + x2 * (16383u - w)) >> 14;
}

TEST_F(Random, FastDivisionMatchesPlainDivision) {
    RenderContext *plain = context_create();
    std::vector<uint32_t> ns = {1,           2,           3,           7,          10,
                                100,         255,         256,         25600,      65535,
                                262143,      262144,      262145,      1u << 20,   2147483647,
                                2147483648u, 2147483649u, 4294967294u, 4294967295u};
    for (uint32_t n = 1; n < 70000; n = n * 3 + 1) ns.push_back(n);
    for (float balance : {0.0f, 0.37f, 1.0f}) {
        for (uint32_t n : ns) {
            context_reseed(context, balance);
            context_reseed(plain, balance);
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ(random_below(context, n), plain_random_below(plain, n)) << n;
        }
    }
    // Alternating divisors keep the cache honest.
    context_reseed(context, 0.6f);
    context_reseed(plain, 0.6f);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t n = i % 2 ? 80 : 25600;
        ASSERT_EQ(random_below(context, n), plain_random_below(plain, n));
    }
    context_release(plain);
}

TEST_F(Random, ResultStaysBelowN) {
    context_reseed(context, 0.5f);
    for (uint32_t n : {1u, 2u, 3u, 1000u, 262143u})
        for (int i = 0; i < 2000; ++i) ASSERT_LT(random_below(context, n), n);
}

// The batches as random_fill_below makes them and as each of its builds that this processor runs
// makes them.
struct BatchBuild {
    const char *name;
    void (*fill)(RenderContext *, uint32_t, uint32_t *, int);
    bool needs_v3;  // runs only on a processor with x86-64-v3
};

const BatchBuild kBatchBuilds[] = {
    {"chosen", kelvaron::random_fill_below, false},
    {"plain", kelvaron::plain::random_fill_below, false},
#if KELVARON_VECTOR_UNIT
    {"lanes", kelvaron::lanes::random_fill_below, false},
#endif
#if KELVARON_X86_BUILDS
    {"avx2", kelvaron::avx2::random_fill_below, true},
#endif
};

// Batches against one call of random_below per number: the same numbers and the same context
// afterwards, batch after batch.
struct RandomBatch : Random, ::testing::WithParamInterface<BatchBuild> {
    RenderContext *single = context_create();
    void SetUp() override {
        if (GetParam().needs_v3 && !kelvaron::cpu_has(kelvaron::CpuFeature::x86_64_v3)) {
            GTEST_SKIP() << "this processor lacks x86-64-v3";
        }
    }
    void TearDown() override {
        context_release(single);
        Random::TearDown();
    }
    void start(float balance) {
        context_reseed(context, balance);
        context_reseed(single, balance);
    }
    // One batch of count draws below n on `context`, the same draws one by one on `single`.
    void expect_same(uint32_t n, int count) {
        std::vector<uint32_t> batch(static_cast<size_t>(count)), one_by_one;
        GetParam().fill(context, n, batch.data(), count);
        for (int k = 0; k < count; ++k) one_by_one.push_back(random_below(single, n));
        ASSERT_EQ(batch, one_by_one) << "n " << n << ", " << count << " draws";
        ASSERT_EQ(context->lcg_state, single->lcg_state) << n;
        ASSERT_EQ(context->pm_state, single->pm_state) << n;
    }
};

TEST_P(RandomBatch, MatchesDrawsMadeOneByOne) {
    std::vector<uint32_t> ns = {0,           1,           2,           3,
                                10,          100,         112640,      2147483647,
                                2147483648u, 2147483649u, 4294967294u, 4294967295u};
    for (uint32_t n = 5; n < 4000000000u; n = n * 7 + 3) ns.push_back(n);
    const int counts[] = {1, 2, 7, 8, 9, 16, 100, 255, 256};
    for (float balance : {0.0f, 0.37f, 0.5f, 1.0f}) {
        start(balance);
        for (uint32_t n : ns)
            for (int count : counts) expect_same(n, count);
    }
}

// The state whose next step of the second generator reduces: its product with 16807 wraps to
// 4294967294 (and that of the second one to 4294967295).
constexpr uint32_t kReducing[] = {1737970642u, 3016468969u};

// The state from which `steps` unreduced steps of the second generator lead to `state`: each
// step is s * 16807 - 1, undone by adding 1 and multiplying by the inverse of 16807 mod 2^32.
uint32_t steps_before(uint32_t state, int steps) {
    uint32_t inverse = 16807u;  // Newton's iteration: each round doubles the correct low bits
    for (int i = 0; i < 5; ++i) inverse *= 2u - 16807u * inverse;
    for (int i = 0; i < steps; ++i) state = (state + 1u) * inverse;
    return state;
}

TEST_P(RandomBatch, SecondGeneratorReducingAnywhereInTheBatch) {
    for (uint32_t reducing : kReducing) {
        RenderContext *probe = context_create();
        probe->pm_state = reducing;
        pm_next(probe);
        ASSERT_LE(probe->pm_state + 1u, 1u) << "the step from " << reducing << " reduces";
        context_release(probe);
        for (int before : {0, 1, 7, 8, 9, 100, 254, 255, 256, 300}) {
            SCOPED_TRACE(::testing::Message() << reducing << ", " << before << " draws before");
            start(0.5f);
            context->pm_state = single->pm_state = steps_before(reducing, before);
            expect_same(2 * 56320, 256);
            expect_same(2 * 56320, 256);
        }
    }
}

// Skipping draws leaves the generators where making them does, for every build, also when the
// second generator reduces anywhere in the skipped run.
TEST(RandomSkip, LeavesTheStateWhereTheDrawsWould) {
    struct Build {
        const char *name;
        void (*skip)(RenderContext *, uint32_t);
    };
    const Build builds[] = {
        {"chosen", kelvaron::random_skip},
        {"plain", kelvaron::plain::random_skip},
    };
    for (const Build &build : builds) {
        for (uint32_t reducing : {0u, kReducing[0], kReducing[1]})
            for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 100u, 19233u})
                for (int before : {0, 1, 6, 99}) {
                    SCOPED_TRACE(::testing::Message() << build.name << ", " << count << " skipped, "
                                                      << reducing << " " << before << " before");
                    RenderContext *skipped = context_create(), *drawn = context_create();
                    context_reseed(skipped, 0.3f);
                    skipped->pm_state = reducing != 0 ? steps_before(reducing, before) : 12345u;
                    drawn->lcg_state = skipped->lcg_state;
                    drawn->pm_state = skipped->pm_state;
                    build.skip(skipped, count);
                    for (uint32_t k = 0; k < count; ++k) random_below(drawn, 1000);
                    EXPECT_EQ(skipped->lcg_state, drawn->lcg_state);
                    EXPECT_EQ(skipped->pm_state, drawn->pm_state);
                    context_release(skipped);
                    context_release(drawn);
                }
    }
}

// The second generator's step s -> s * 16807 - 1 as a map s -> s * a + c, k times over by
// repeated squaring; forward, or backward with the inverse step (s + 1) / 16807.
struct Steps {
    uint32_t a, c;
    Steps then(Steps next) const { return {a * next.a, c * next.a + next.c}; }
    Steps times(uint32_t k) const {
        Steps result = {1, 0};
        for (Steps square = *this; k != 0; k >>= 1, square = square.then(square))
            if (k & 1) result = result.then(square);
        return result;
    }
    uint32_t operator()(uint32_t s) const { return s * a + c; }
};
constexpr Steps kForward = {16807u, 4294967295u};
uint32_t back(uint32_t state, uint32_t k) {
    uint32_t inverse = 16807u;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 16807u * inverse;
    return Steps{inverse, inverse}.times(k)(state);
}

// The states a run of random_fill_clear must not step from: the two that reduce, and 0.
constexpr uint32_t kUnclear[] = {kReducing[0], kReducing[1], 0u};
bool unclear(uint32_t state) {
    return state == kUnclear[0] || state == kUnclear[1] || state == kUnclear[2];
}

RenderContext at_state(uint32_t pm, float balance) {
    RenderContext context{};
    context_reseed(&context, balance);
    context.pm_state = pm;
    return context;
}

// The count of clear draws against the affine steps: at most as many as lead back to each state
// they were counted from, landing on one of the three states, and none met before (by stepping,
// as far as that is quick).
TEST(RandomClear, CountsTheDrawsBeforeTheNextUnclearState) {
    std::vector<uint32_t> starts;
    for (uint32_t target : kUnclear)
        for (uint32_t k : {0u, 1u, 2u, 7u, 1000u, 65535u, 1u << 20, 123456789u, (1u << 30) - 1})
            starts.push_back(back(target, k));
    for (uint32_t x = 1, i = 0; i < 300; ++i) starts.push_back(x = x * 1664525u + 1013904223u);
    starts.insert(starts.end(), {16576u, 4294967295u, 1u});
    int never = 0;
    for (const uint32_t start : starts) {
        SCOPED_TRACE(::testing::Message() << "from " << start);
        const RenderContext context = at_state(start, 0.5f);
        const uint32_t clear = kelvaron::random_clear_draws(&context);
        if (clear == UINT32_MAX) {
            ++never;
        } else {
            ASSERT_LT(clear, 1u << 30);
            ASSERT_TRUE(unclear(kForward.times(clear)(start))) << clear;
        }
        uint32_t state = start;
        for (uint32_t k = 0; k < std::min(clear, 1u << 16); ++k, state = kForward(state))
            ASSERT_FALSE(unclear(state)) << k;
    }
    for (uint32_t target : kUnclear)
        for (uint32_t k : {0u, 1u, 2u, 7u, 1000u, 65535u}) {
            const RenderContext context = at_state(back(target, k), 0.5f);
            EXPECT_EQ(kelvaron::random_clear_draws(&context), k) << target;
        }
    // The three states lie on two of the four cycles of 2^30 states, so about half of all states
    // never meet them.
    EXPECT_GT(never, 50);
    EXPECT_LT(never, 250);
}

// Clear runs from both builds against one call of random_below per number, up to the last clear
// draw, over bounds whose divisions round either way and balances at both ends.
TEST(RandomClear, FillMatchesDrawsMadeOneByOne) {
    using Fill =
        void (*)(RenderContext *, const kelvaron::ClearDivider &, uint32_t, int32_t *, int);
    const Fill builds[] = {kelvaron::random_fill_clear, kelvaron::plain::random_fill_clear};
    std::vector<uint32_t> ns = {2,    3,     10,    100,    618,    1472,     3504,
                                8344, 19868, 47308, 112640, 262143, 1u << 20, 2147483647u};
    for (uint32_t n = 5; n < 2147483647u / 7; n = n * 7 + 3) ns.push_back(n);
    uint32_t start = 16576;
    for (const Fill fill : builds)
        for (float balance : {0.0f, 0.37f, 0.5f, 1.0f})
            for (uint32_t n : ns) {
                const kelvaron::ClearDivider divider = kelvaron::random_divider(n);
                ASSERT_TRUE(divider.valid) << n;
                for (int count : {1, 2, 31, 160})
                    for (uint32_t before : {start, back(kReducing[0], count), back(0u, count)}) {
                        SCOPED_TRACE(::testing::Message()
                                     << (fill == builds[0] ? "chosen" : "plain") << ", n " << n
                                     << ", " << count << " from " << before << " at " << balance);
                        RenderContext fast = at_state(before, balance), single = fast;
                        ASSERT_GE(kelvaron::random_clear_draws(&fast), uint32_t(count));
                        std::vector<int32_t> out(static_cast<size_t>(count)), expect;
                        fill(&fast, divider, 1234u, out.data(), count);
                        for (int k = 0; k < count; ++k)
                            expect.push_back(
                                static_cast<int32_t>(random_below(&single, n) - 1234u));
                        ASSERT_EQ(out, expect);
                        ASSERT_EQ(fast.lcg_state, single.lcg_state);
                        ASSERT_EQ(fast.pm_state, single.pm_state);
                        start = start * 69069u + 1u;
                    }
            }
    for (uint32_t n : {0u, 2147483648u, 4294967295u})
        EXPECT_FALSE(kelvaron::random_divider(n).valid);
}

// Skips long enough to pass the states that reduce, against the draws made one by one.
TEST(RandomSkip, JumpsPastReductions) {
    for (uint32_t reducing : kReducing)
        for (uint32_t count : {5u, 6u, 7u, 1000u, 300000u}) {
            RenderContext skipped = at_state(back(reducing, 5), 0.3f), drawn = skipped;
            kelvaron::plain::random_skip(&skipped, count);
            for (uint32_t k = 0; k < count; ++k) pm_next(&drawn), lcg_next(&drawn);
            EXPECT_EQ(skipped.pm_state, drawn.pm_state) << reducing << ", " << count;
            EXPECT_EQ(skipped.lcg_state, drawn.lcg_state);
        }
}

INSTANTIATE_TEST_SUITE_P(Builds, RandomBatch, ::testing::ValuesIn(kBatchBuilds),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Random, EmptyBatchDrawsNothing) {
    RenderContext *single = context_create();
    context_reseed(context, 0.5f);
    context_reseed(single, 0.5f);
    uint32_t untouched = 7;
    for (int count : {0, -3}) kelvaron::random_fill_below(context, 100, &untouched, count);
    EXPECT_EQ(untouched, 7u);
    EXPECT_EQ(context->lcg_state, single->lcg_state);
    EXPECT_EQ(context->pm_state, single->pm_state);
    context_release(single);
}

}  // namespace
