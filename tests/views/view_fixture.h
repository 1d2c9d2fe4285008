// Shared pieces of the view tests: displays of the supported formats and reading back what a view
// wrote.
#ifndef KELVARON_TESTS_VIEW_FIXTURE_H
#define KELVARON_TESTS_VIEW_FIXTURE_H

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

// A display pixel format: bytes per pixel and the bit positions of the channels.
struct Format {
    const char *name;
    int bytes_per_pixel;
    int red_shift, green_shift, blue_shift;
};

// 3- and 4-byte formats with the channels in both orders, a 3-byte one in neither, and a 4-byte
// one whose unused byte comes first, below the three colour bytes.
inline const Format kFormats[] = {
    {"rgb24", 3, 16, 8, 0},  {"bgr24", 3, 0, 8, 16},  {"brg24", 3, 8, 16, 0},
    {"xrgb32", 4, 16, 8, 0}, {"xbgr32", 4, 0, 8, 16}, {"rgbx32", 4, 24, 16, 8},
};

inline std::string format_name(const testing::TestParamInfo<Format> &info) {
    return info.param.name;
}

// A display whose every byte, padding included, holds a pattern that no view writes by chance in
// all places, so untouched bytes can be told apart. A pitch of 0 pads rows to 4 bytes.
inline TestDisplay make_display(const Format &format, int w, int h, int pitch = 0) {
    TestDisplay display(w, h, format.bytes_per_pixel, format.red_shift, format.green_shift,
                        format.blue_shift, pitch);
    std::vector<uint8_t> &bytes = display.bytes();
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(k * 37 + 11);
    return display;
}

inline std::vector<uint8_t> display_bytes(const TestDisplay &display) {
    return display.bytes();
}

// The colour of display pixel (x, y), decoded from the pixel's little-endian value.
inline Rgb read_rgb(const TestDisplay &display, int x, int y) {
    const DisplayBuffer &d = *display.get();
    const uint8_t *p = display.row(y) + x * d.bytes_per_pixel;
    uint32_t value = 0;
    for (int k = 0; k < d.bytes_per_pixel; ++k) value |= uint32_t{p[k]} << (8 * k);
    return {uint8_t(value >> d.red_shift), uint8_t(value >> d.green_shift),
            uint8_t(value >> d.blue_shift)};
}

// Checks every display byte against the view's expected result: the colour bytes of each pixel
// against expected (x, y) (nothing: the pixel must be untouched), every other byte, the unused
// byte of a 4-byte pixel and the row padding, against the bytes before the view ran.
inline void expect_display(const TestDisplay &display, const std::vector<uint8_t> &before,
                           const std::function<std::optional<Rgb>(int, int)> &expected) {
    const DisplayBuffer &d = *display.get();
    const int bpp = d.bytes_per_pixel;
    const uint32_t colour_bits =
        (0xffu << d.red_shift) | (0xffu << d.green_shift) | (0xffu << d.blue_shift);
    const int row_bytes = d.pitch < 0 ? -d.pitch : d.pitch;
    int failures = 0;
    for (int y = 0; y < d.h && failures < 5; ++y) {
        const std::ptrdiff_t row_at = display.row(y) - display.bytes().data();
        for (int k = 0; k < row_bytes && failures < 5; ++k) {
            const int x = k / bpp;
            const bool colour_byte = x < d.w && ((colour_bits >> (8 * (k % bpp))) & 0xff);
            const auto want = colour_byte ? expected(x, y) : std::nullopt;
            const std::ptrdiff_t at = row_at + k;
            if (!want) {
                if (display.bytes()[at] != before[at]) {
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
