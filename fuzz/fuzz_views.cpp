// Every view, and the perspective view's span writer, with any display and Surface sizes (the
// Surface larger or smaller than the display), any display described by hand (any bytes per
// pixel, channel shifts and pitch, or no pixels), any view argument and any pixels. Checks that a
// view writes no pixel outside the Surface it reads, nothing into a display the views refuse, and
// nothing but colour bytes into one they accept.
#include "fuzz_support.h"
#include "views/views.h"

namespace {

void draw(FuzzedDataProvider &in, Surface *source, const DisplayBuffer *display) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            view_flat(source, display);
            break;
        case 1:
            view_profiles(source, display, fuzz::any_int(in));
            break;
        case 2:
            view_height_colours(source, display, fuzz::any_int(in));
            break;
        case 3:
            view_intensity_colours(source, display);
            break;
        case 4:
            view_perspective(source, display, fuzz::any_float(in));
            break;
        default: {
            const Pixel pixel = fuzz::any_pixel(in);
            const int x = fuzz::any_int(in), top = fuzz::any_int(in), bottom = fuzz::any_int(in);
            const int r = in.ConsumeIntegralInRange(-1, 4), g = in.ConsumeIntegralInRange(-1, 4);
            const int b = in.ConsumeIntegralInRange(-1, 4);
            draw_column_span(display, &pixel, x, top, bottom, r, g, b);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const fuzz::HandMadeDisplay display(in);
    const int dw = std::max(display.get()->w, 1), dh = std::max(display.get()->h, 1);
    // Mostly one larger than the display each way, as the demo's Surfaces are; any size else.
    const bool demo_like = in.ConsumeBool();
    const int sw = demo_like ? dw + 1 : in.ConsumeIntegralInRange(1, 70);
    const int sh = demo_like ? dh + 1 : in.ConsumeIntegralInRange(1, 52);
    fuzz::FramedSurface source(sw, sh);
    fuzz::fill_from(in, source.get());
    draw(in, source.get(), display.get());
    FUZZ_CHECK(display.untouched());
    return 0;
}
