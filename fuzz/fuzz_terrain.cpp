// terrain_build with any parameters (any tile size, below 1 included, and any floats) on small
// surfaces, then the lighting, water and haze passes with any arguments. The Surface is framed
// by sentinel pixels: no pass may write outside it.
#include "fuzz_support.h"
#include "terrain/terrain.h"

namespace {

void light(FuzzedDataProvider &in, Surface *s) {
    for (int passes = in.ConsumeIntegralInRange(0, 4); passes > 0; --passes) {
        const float elevation = fuzz::any_float(in);
        switch (in.ConsumeIntegralInRange(0, 6)) {
            case 0:
                cast_shadows(s, elevation);
                break;
            case 1:
                shade_slopes(s, elevation, fuzz::any_float(in));
                break;
            case 2:
                flatten_water(s, fuzz::any_int(in));
                break;
            case 3:
                tint_water(s, elevation, fuzz::any_int(in));
                break;
            case 4:
                apply_haze(s, elevation, fuzz::any_float(in));
                break;
            case 5: {
                const Pixel reference = fuzz::any_pixel(in);
                Rect r = fuzz::any_rect(in);
                raise_below(s, in.ConsumeBool() ? &r : nullptr, &reference, fuzz::any_int(in));
                break;
            }
            default: {
                const Pixel reference = fuzz::any_pixel(in);
                Rect r = fuzz::any_rect(in);
                blend_below(s, in.ConsumeBool() ? &r : nullptr, &reference, fuzz::any_int(in));
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int w = in.ConsumeIntegralInRange(1, 64), h = in.ConsumeIntegralInRange(1, 64);
    fuzz::FramedSurface surface(w, h);
    context_reseed(surface.context(), fuzz::any_float(in));
    const float base = fuzz::any_float(in), amplitude = fuzz::any_float(in);
    const float roughness = fuzz::any_float(in);
    const int tile_size = fuzz::any_int(in);
    terrain_build(surface.get(), base, amplitude, roughness, tile_size);
    light(in, surface.get());
    return 0;
}
