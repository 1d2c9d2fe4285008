// Shared pieces of the view tests: software display surfaces of the supported formats and reading
// back what a view wrote.
#ifndef KELVARON_TESTS_VIEW_FIXTURE_H
#define KELVARON_TESTS_VIEW_FIXTURE_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/display.h"
#include "support/test_surface.h"
#include "views/views.h"

namespace view_test {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, Rgb c) {
    return os << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

// A display pixel format: depth and channel masks as SDL_CreateRGBSurface takes them.
struct Format {
    const char *name;
    int depth;
    Uint32 rmask, gmask, bmask;
};

// 24- and 32-bit formats with the channels in both orders, a 24-bit one in neither, and a 32-bit
// one whose unused byte comes first, below the three colour bytes.
inline const Format kFormats[] = {
    {"rgb24", 24, 0xff0000, 0x00ff00, 0x0000ff},
    {"bgr24", 24, 0x0000ff, 0x00ff00, 0xff0000},
    {"brg24", 24, 0x00ff00, 0xff0000, 0x0000ff},
    {"xrgb32", 32, 0xff0000, 0x00ff00, 0x0000ff},
    {"xbgr32", 32, 0x0000ff, 0x00ff00, 0xff0000},
    {"rgbx32", 32, 0xff000000, 0x00ff0000, 0x0000ff00},
};

inline std::string format_name(const testing::TestParamInfo<Format> &info) {
    return info.param.name;
}

// A software display whose every byte, padding included, holds a pattern that no view writes
// by chance in all places, so untouched bytes can be told apart.
inline Display make_display(const Format &format, int w, int h) {
    Display display(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, format.depth, format.rmask,
                                         format.gmask, format.bmask, 0));
    if (display) {
        auto *bytes = static_cast<uint8_t *>(display->pixels);
        for (int k = 0; k < display->h * display->pitch; ++k) bytes[k] = uint8_t(k * 37 + 11);
    }
    return display;
}

inline std::vector<uint8_t> display_bytes(const SDL_Surface *display) {
    const auto *bytes = static_cast<const uint8_t *>(display->pixels);
    return {bytes, bytes + display->h * display->pitch};
}

// The colour of display pixel (x, y), decoded by SDL from the pixel's little-endian value.
inline Rgb read_rgb(const SDL_Surface *display, int x, int y) {
    const int bpp = display->format->BytesPerPixel;
    const auto *p = static_cast<const uint8_t *>(display->pixels) + y * display->pitch + x * bpp;
    Uint32 value = 0;
    for (int k = 0; k < bpp; ++k) value |= Uint32{p[k]} << (8 * k);
    Rgb c{};
    SDL_GetRGB(value, display->format, &c.r, &c.g, &c.b);
    return c;
}

// Checks every display byte against the view's expected result: the colour bytes of each pixel
// against expected (x, y) (nothing: the pixel must be untouched), every other byte, the unused
// byte of a 32-bit pixel and the row padding, against the bytes before the view ran.
inline void expect_display(const SDL_Surface *display, const std::vector<uint8_t> &before,
                           const std::function<std::optional<Rgb>(int, int)> &expected) {
    const int bpp = display->format->BytesPerPixel;
    const Uint32 colour_bits =
        display->format->Rmask | display->format->Gmask | display->format->Bmask;
    const auto *bytes = static_cast<const uint8_t *>(display->pixels);
    int failures = 0;
    for (int y = 0; y < display->h && failures < 5; ++y) {
        for (int k = 0; k < display->pitch && failures < 5; ++k) {
            const int x = k / bpp;
            const bool colour_byte = x < display->w && ((colour_bits >> (8 * (k % bpp))) & 0xff);
            const auto want = colour_byte ? expected(x, y) : std::nullopt;
            const int at = y * display->pitch + k;
            if (!want) {
                if (bytes[at] != before[at]) {
                    ADD_FAILURE() << "byte " << k << " of row " << y << " changed";
                    ++failures;
                }
            } else if (read_rgb(display, x, y) != *want) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << read_rgb(display, x, y)
                              << ", expected " << *want;
                ++failures;
                break;
            }
        }
    }
}

// The view tests' name for a test's own Surface.
using OwnedSurface = TestSurface;

inline Pixel pixel(uint8_t r, uint8_t g, uint8_t b, uint16_t i, uint16_t z) {
    return Pixel{r, g, b, 0, i, z};
}

}  // namespace view_test

#endif
