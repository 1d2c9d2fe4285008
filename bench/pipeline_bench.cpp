// The default chain against one fused loop computing the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "compare.h"
#include "pipeline/pipeline.h"

namespace {

constexpr int kRun = 320;

// The default chain in one loop: height test, colour blend with the pipeline's alpha and
// intensity levels, height write.
void fused_default(const Pipeline *pipeline, const Pixel *s, Pixel *d, int n) {
    const uint32_t wa = static_cast<uint32_t>(pipeline->alpha_level) & 0xff;
    const uint32_t wi = static_cast<uint32_t>(pipeline->intensity_level) & 0xffff;
    auto blend = [wa, wi](uint32_t c, uint32_t dc) {
        const uint32_t t = ((c * wi * wa) >> 8) + (255u - wa) * dc;
        return static_cast<uint8_t>((t > 65535 ? 65535 : t) >> 8);
    };
    for (int j = 0; j < n; ++j) {
        if (s[j].z < d[j].z) continue;
        d[j].r = blend(s[j].r, d[j].r);
        d[j].g = blend(s[j].g, d[j].g);
        d[j].b = blend(s[j].b, d[j].b);
        d[j].z = s[j].z;
    }
}

// Every other 40-pixel block passes the height test. Target: within 2x of the fused loop.
void BM_DefaultChain(benchmark::State &state) {
    RenderContext *context = context_create();
    Surface *row = surface_create(context, kRun, 2);
    Pipeline *pipeline = pipeline_create(context);
    std::vector<Pixel> source(kRun), ground(kRun), chain_row(kRun), fused_row(kRun);
    for (int j = 0; j < kRun; ++j) {
        source[j] = Pixel{200, 150, 100, 0, 0, 1000};
        ground[j] = Pixel{10, 20, 30, 255, 256, static_cast<uint16_t>((j / 40) % 2 ? 500 : 2000)};
    }
    compare_with_baseline(
        state, kRun,
        [&] {
            std::memcpy(context->span_a, source.data(), sizeof(Pixel) * kRun);
            chain_row = ground;
            run_stage(pipeline, 0, context->span_a, chain_row.data(), kRun);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(context->span_a, source.data(), sizeof(Pixel) * kRun);
            fused_row = ground;
            fused_default(pipeline, context->span_a, fused_row.data(), kRun);
            benchmark::ClobberMemory();
        });
    if (std::memcmp(chain_row.data(), fused_row.data(), sizeof(Pixel) * kRun) != 0)
        state.SkipWithError("the chain and the fused loop differ");
    pipeline_release(pipeline);
    surface_release(row);
    context_release(context);
}
BENCHMARK(BM_DefaultChain);

}  // namespace
