// Saves the display as a PNG. The display's colour bytes are found through its channel shifts,
// the same way the views write them, so any 24- or 32-bit display reads correctly.
#include <png.h>

#include <cstring>
#include <vector>

#include "desktop.h"

namespace {

// Gathers the display into tightly packed RGB rows.
std::vector<png_byte> read_display_rgb(SDL_Surface *display) {
    const int w = display->w;
    const int h = display->h;
    const int bytes_per_pixel = display->format->BytesPerPixel;
    const int red = display->format->Rshift >> 3;
    const int green = display->format->Gshift >> 3;
    const int blue = display->format->Bshift >> 3;
    std::vector<png_byte> rgb(static_cast<size_t>(w) * h * 3);
    SDL_LockSurface(display);
    for (int y = 0; y < h; y++) {
        const Uint8 *row =
            static_cast<const Uint8 *>(display->pixels) + static_cast<size_t>(y) * display->pitch;
        png_byte *out = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; x++, row += bytes_per_pixel, out += 3) {
            out[0] = row[red];
            out[1] = row[green];
            out[2] = row[blue];
        }
    }
    SDL_UnlockSurface(display);
    return rgb;
}

}  // namespace

extern "C" int app_save_screenshot(SDL_Surface *display, const char *path) {
    const std::vector<png_byte> rgb = read_display_rgb(display);
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(display->w);
    image.height = static_cast<png_uint_32>(display->h);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) == 0) {
        fprintf(stderr, "kelvaron: cannot write the screenshot %s: %s\n", path, image.message);
        png_image_free(&image);
        return -1;
    }
    return 0;
}
