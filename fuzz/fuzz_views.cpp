// Every view, and the perspective view's span writer, with any display and Surface sizes (the
// Surface larger or smaller than the display), any display format SDL can make, any view
// argument and any pixels. Checks that a view writes no pixel outside the Surface it reads and
// none of the padding at the end of a display row.
#include <SDL.h>

#include <vector>

#include "fuzz_support.h"
#include "views/views.h"

namespace {

struct Format {
    int depth;
    Uint32 rmask, gmask, bmask, amask;
};

// The formats the views draw into, and some they refuse: 16-bit, paletted, and 32-bit with
// channels that are not whole bytes.
constexpr Format kFormats[] = {
    {24, 0xff0000, 0x00ff00, 0x0000ff, 0},
    {24, 0x0000ff, 0x00ff00, 0xff0000, 0},
    {32, 0xff0000, 0x00ff00, 0x0000ff, 0},
    {32, 0xff000000, 0x00ff0000, 0x0000ff00, 0},
    {32, 0x0000ff, 0x00ff00, 0xff0000, 0xff000000},
    {16, 0xf800, 0x07e0, 0x001f, 0},
    {8, 0, 0, 0, 0},
    {32, 0x0ff00000, 0x000ff000, 0x00000ff0, 0},
};

void draw(FuzzedDataProvider &in, Surface *source, SDL_Surface *display) {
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
            if (SDL_LockSurface(display) == 0) {
                draw_column_span(display, &pixel, x, top, bottom, r, g, b);
                SDL_UnlockSurface(display);
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Format &f = kFormats[in.ConsumeIntegralInRange<size_t>(0, std::size(kFormats) - 1)];
    const int dw = in.ConsumeIntegralInRange(1, 64), dh = in.ConsumeIntegralInRange(1, 48);
    // Mostly one larger than the display each way, as the demo's Surfaces are; any size else.
    const bool demo_like = in.ConsumeBool();
    const int sw = demo_like ? dw + 1 : in.ConsumeIntegralInRange(1, 70);
    const int sh = demo_like ? dh + 1 : in.ConsumeIntegralInRange(1, 52);

    SDL_Surface *display =
        SDL_CreateRGBSurface(SDL_SWSURFACE, dw, dh, f.depth, f.rmask, f.gmask, f.bmask, f.amask);
    FUZZ_CHECK(display != nullptr);
    fuzz::FramedSurface source(sw, sh);
    fuzz::fill_from(in, source.get());

    const auto *bytes = static_cast<const uint8_t *>(display->pixels);
    const std::vector<uint8_t> before(bytes, bytes + display->h * display->pitch);
    draw(in, source.get(), display);

    const int row_bytes = display->w * display->format->BytesPerPixel;
    for (int y = 0; y < display->h; ++y)
        for (int k = row_bytes; k < display->pitch; ++k) {
            FUZZ_CHECK(bytes[y * display->pitch + k] == before[y * display->pitch + k]);
        }
    SDL_FreeSurface(display);
    return 0;
}
