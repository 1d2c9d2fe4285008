// Saves the display as a PNG, for the hosts that write files. The display's colour bytes are found
// through its channel shifts, the same way the views write them, so any display the views draw
// into reads correctly.
#include <png.h>

#include <cstring>
#include <vector>

#include "host_parts.h"

namespace {

// Gathers the display into tightly packed RGB rows.
std::vector<png_byte> read_display_rgb(const DisplayBuffer &display) {
    const int w = display.w;
    const int h = display.h;
    const int bytes_per_pixel = display.bytes_per_pixel;
    const int red = display.red_shift >> 3;
    const int green = display.green_shift >> 3;
    const int blue = display.blue_shift >> 3;
    std::vector<png_byte> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; y++) {
        const auto *row = static_cast<const png_byte *>(display.pixels) +
                          static_cast<std::ptrdiff_t>(y) * display.pitch;
        png_byte *out = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; x++, row += bytes_per_pixel, out += 3) {
            out[0] = row[red];
            out[1] = row[green];
            out[2] = row[blue];
        }
    }
    return rgb;
}

}  // namespace

int app_save_png_screenshot(AppHost *, const DisplayBuffer *display, const char *path) {
    if (display_buffer_usable(display) == 0) {
        fprintf(stderr, "kelvaron: cannot write the screenshot %s: the display cannot be read\n",
                path);
        return -1;
    }
    const std::vector<png_byte> rgb = read_display_rgb(*display);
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
