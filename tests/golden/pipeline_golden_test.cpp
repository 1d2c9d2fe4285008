// Golden digest of the span pipeline: random mode words, set through the five setters, over
// random runs.
#include "golden.h"
#include "pipeline/pipeline.h"

namespace golden {
namespace {

constexpr int kRowWidth = 300;

// Field values the setters take, each already at its bit position.
uint32_t field(Inputs &in, uint32_t step, uint32_t count) {
    return step * static_cast<uint32_t>(in.between(0, static_cast<int>(count) - 1));
}

// Configures the pipeline through all five setters and folds in what each returned and the
// chain it built. Returns whether the last rebuild succeeded.
bool configure(Inputs &in, Pipeline *p, Digest &d) {
    // A non-zero auxiliary field breaks the chain; one configuration in eight tries it.
    const uint32_t aux = in.one_in(8) ? static_cast<uint32_t>(in.bits()) : 0;
    const float alpha = in.one_in(4) ? in.real_or_extreme(-1.0f, 4.0f, 4) : in.real(0.0f, 1.0f);
    const float intensity = in.one_in(4) ? in.real_or_extreme(-1.0f, 4.0f, 4) : in.real(0.0f, 1.0f);
    // One declaration per draw: the operands of | are not evaluated in a fixed order.
    const uint32_t blend = field(in, 0x1000, 8);
    const uint32_t alpha_write = field(in, 0x10000, 16);
    const uint32_t intensity_write = field(in, 0x100000, 16);
    const uint32_t z_write = field(in, 0x1000000, 2);
    const uint32_t stray = in.one_in(8) ? static_cast<uint32_t>(in.bits()) : 0;
    const uint32_t flags = blend | alpha_write | intensity_write | z_write | stray;
    const int results[] = {
        pipeline_set_z_mode(p, static_cast<uint32_t>(in.between(0, 15))),
        pipeline_set_alpha(p, field(in, 0x100, 4), alpha),
        pipeline_set_intensity(p, field(in, 0x400, 4), intensity),
        pipeline_set_flags(p, flags),
        pipeline_set_aux(p, aux),
    };
    for (int r : results) d.add(r);
    d.add(p->mode);
    d.add(p->alpha_level);
    d.add(p->intensity_level);
    d.add(p->stage_count);
    return results[4] == 0;
}

TEST(Golden, Pipeline) {
    const TestSurface row(kRowWidth, 1);
    Pipeline *p = pipeline_create(row.context);
    ASSERT_NE(p, nullptr);
    const uint64_t digest = digest_of(0x919e, [&](Inputs &in, Digest &d) {
        if (!configure(in, p, d)) return;
        // Any run up to the row's width (the context's capacity), sometimes an empty one, over
        // a random destination; the working span starts with random values too, since modes
        // without an alpha or intensity source read whatever it holds.
        const int n = in.one_in(10) ? in.between(-3, 0) : in.between(1, kRowWidth);
        const int x0 = in.between(0, kRowWidth - std::max(n, 0));
        RenderContext *c = row.context;
        for (int k = 0; k < c->capacity; ++k) {
            c->span_a[k] = in.pixel();
            c->span_b[k] = in.pixel();
        }
        randomise(in, row.get());
        run_stage(p, 0, c->span_a, surface_pixel(row.get(), x0, 0), n);
        d.add(p->cursor == c->span_b);
        d.surface(row.get());
    });
    pipeline_release(p);
    expect_golden("pipeline", digest, 0x0c05953c6f32edad);
}

}  // namespace
}  // namespace golden
