// Fill, copy and the random source against their plain baselines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "compare.h"
#include "pixels/surface.h"

namespace {

constexpr int kW = 321, kH = 241;

struct Surfaces {
    RenderContext *context = context_create();
    Surface *a = surface_create(context, kW, kH);
    Surface *b = surface_create(context, kW, kH);
    std::vector<Pixel> plain = std::vector<Pixel>(kW * kH);
    ~Surfaces() {
        surface_release(a);
        surface_release(b);
        context_release(context);
    }
    size_t bytes() const { return sizeof(Pixel) * kW * kH; }
};

// Target: within 1.2x of memcpy.
void BM_CopyAllChannels(benchmark::State &state) {
    Surfaces s;
    compare_with_baseline(
        state, kW * kH,
        [&] {
            surface_copy(CHAN_ALL, s.a, nullptr, s.b, 0, 0);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(s.plain.data(), s.a->pixels, s.bytes());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_CopyAllChannels);

// The per-frame intensity reset. Target: within 1.5x of memset of the whole block.
void BM_FillIntensity(benchmark::State &state) {
    Surfaces s;
    Pixel value{};
    value.i = 256;
    compare_with_baseline(
        state, kW * kH,
        [&] {
            surface_fill(CHAN_I, s.a, nullptr, &value);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memset(s.plain.data(), 1, s.bytes());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_FillIntensity);

// The plain form of a draw: three divisions, the quotient's divisor found afresh each time.
__attribute__((noinline)) uint32_t plain_random_below(RenderContext *c, uint32_t n) {
    const uint32_t q = 4294967295u / n;
    const uint32_t x1 = lcg_next(c) / q;
    const uint32_t x2 = pm_next(c) / q;
    const uint32_t w = static_cast<uint32_t>(c->balance);
    return (x1 * w + x2 * (16383u - w)) >> 14;
}

// Draws with an n known only at run time, as a terrain level makes them. Target: at least 2x
// faster than the plain form (ratio 0.5 or less), with identical results.
void BM_RandomBelow(benchmark::State &state) {
    RenderContext *fast = context_create(), *plain = context_create();
    volatile uint32_t runtime_n = 2 * 56320;  // hidden from the optimiser
    constexpr int kDraws = 4096;
    uint32_t sum_fast = 0, sum_plain = 0;
    auto draw_fast = [&] {
        const uint32_t n = runtime_n;
        for (int i = 0; i < kDraws; ++i) sum_fast += random_below(fast, n);
    };
    auto draw_plain = [&] {
        const uint32_t n = runtime_n;
        for (int i = 0; i < kDraws; ++i) sum_plain += plain_random_below(plain, n);
    };
    context_reseed(fast, 0.5f);
    context_reseed(plain, 0.5f);
    draw_fast();
    draw_plain();
    if (sum_fast != sum_plain) state.SkipWithError("results differ");
    compare_with_baseline(state, kDraws, draw_fast, draw_plain);
    context_release(fast);
    context_release(plain);
}
BENCHMARK(BM_RandomBelow);

}  // namespace
