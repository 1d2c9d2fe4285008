// Every view, and the perspective view's span writer, with any display and Surface sizes (the
// Surface larger or smaller than the display), any display described by hand (any bytes per
// pixel, channel shifts and pitch, or no pixels), any view argument and any pixels. Checks that a
// view writes no pixel outside the Surface it reads, nothing into a display the views refuse, and
// nothing but colour bytes into one they accept (the display's channels, or for the span writer
// the bytes it is told).
#include "fuzz_support.h"
#include "views/views.h"

namespace {

// Draws with one of the views and gives the byte offsets, within a display pixel, of the colour
// it may write: the display's channels, or those draw_column_span is told.
fuzz::ColourBytes draw(FuzzedDataProvider &in, Surface *source, const DisplayBuffer *display) {
    const fuzz::ColourBytes channels = {display->red_shift / 8, display->green_shift / 8,
                                        display->blue_shift / 8};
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
            return {r, g, b};
        }
    }
    return channels;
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
    const fuzz::ColourBytes written = draw(in, source.get(), display.get());
    FUZZ_CHECK(display.untouched(written));
    return 0;
}
