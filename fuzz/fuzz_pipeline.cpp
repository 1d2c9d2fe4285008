// The span pipeline with any sequence of setter calls (so any mode word and any levels, broken
// chains included) over any run up to the destination row's width, with any source, working and
// destination pixels. Checks that a run writes only its own destination pixels and puts the
// pipeline's cursor back.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "pipeline/pipeline.h"

namespace {

void configure(FuzzedDataProvider &in, Pipeline *p) {
    for (int calls = in.ConsumeIntegralInRange(0, 6); calls > 0; --calls) fuzz::set_any_field(in, p);
}

// Fills the first `count` pixels of a span from the input.
void fill_span(FuzzedDataProvider &in, Pixel *span, int count) {
    for (int k = 0; k < count; ++k) span[k] = fuzz::any_pixel(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange(1, 400);
    fuzz::FramedSurface row(width, 1);
    RenderContext *context = row.context();
    Pipeline *p = pipeline_create(context);
    FUZZ_CHECK(p != nullptr);
    configure(in, p);

    const int n = in.ConsumeIntegralInRange(-2, width);
    const int x0 = in.ConsumeIntegralInRange(0, width - std::max(n, 0));
    fill_span(in, context->span_a, context->capacity);
    fill_span(in, context->span_b, context->capacity);
    fuzz::fill_from(in, row.get());

    Pixel *destination = surface_pixel(row.get(), 0, 0);
    const std::vector<Pixel> before(destination, destination + width);
    run_stage(p, 0, context->span_a, destination + x0, n);

    FUZZ_CHECK(p->cursor == context->span_b);
    for (int x = 0; x < width; ++x) {
        if (x < x0 || x >= x0 + n) FUZZ_CHECK(std::memcmp(&destination[x], &before[x], 8) == 0);
    }
    pipeline_release(p);
    return 0;
}
