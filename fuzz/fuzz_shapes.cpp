// Each shape with any float arguments (NaN and infinities included) and the random scene with any
// count and balance, on small surfaces, through a pipeline of any valid configuration. The
// Surface is framed by sentinel pixels: a shape may write only inside it.
#include "fuzz_support.h"
#include "shapes/shapes.h"

namespace {

// A valid configuration: any height operation and test, sources, blends and writes.
void configure(FuzzedDataProvider &in, Pipeline *p) {
    if (in.ConsumeBool()) return;  // the default chain, as the demo uses it
    pipeline_set_z_mode(p, in.ConsumeIntegral<uint32_t>());
    pipeline_set_alpha(p, in.ConsumeIntegral<uint32_t>(), fuzz::any_float(in));
    pipeline_set_intensity(p, in.ConsumeIntegral<uint32_t>(), fuzz::any_float(in));
    pipeline_set_flags(p, in.ConsumeIntegral<uint32_t>());
}

void draw_one(FuzzedDataProvider &in, Pipeline *p, Surface *s) {
    const Pixel colour = fuzz::any_pixel(in);
    const float x = fuzz::any_float(in), y = fuzz::any_float(in);
    const float radius = fuzz::any_float(in), height = fuzz::any_float(in);
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            draw_box(p, s, x, y, radius, height, &colour);
            break;
        case 1:
            draw_disc(p, s, x, y, radius, &colour);
            break;
        case 2:
            draw_cone(p, s, x, y, radius, height, &colour);
            break;
        case 3:
            draw_paraboloid(p, s, x, y, radius, height, &colour);
            break;
        case 4:
            draw_dome(p, s, x, y, radius, height, &colour);
            break;
        default:
            context_reseed(s->context, x);
            draw_random_scene(p, s, in.ConsumeIntegralInRange(-5, 40));
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int w = in.ConsumeIntegralInRange(1, 64), h = in.ConsumeIntegralInRange(1, 64);
    fuzz::FramedSurface surface(w, h);
    Pipeline *p = pipeline_create(surface.context());
    FUZZ_CHECK(p != nullptr);
    configure(in, p);
    for (int shapes = in.ConsumeIntegralInRange(1, 4); shapes > 0; --shapes) {
        draw_one(in, p, surface.get());
    }
    FUZZ_CHECK(p->cursor == surface.context()->span_b);
    pipeline_release(p);
    return 0;
}
