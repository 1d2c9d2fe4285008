// How the views reach the bytes of a display: its record checked and its layout read once per
// call, in this one place, and the three channel bytes of one display pixel.
#ifndef KELVARON_VIEWS_DISPLAY_H
#define KELVARON_VIEWS_DISPLAY_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pixels/platform.h"
#include "views/view_rules.h"
#include "views/views.h"

namespace kelvaron::views {

// Byte offsets of the red, green and blue bytes within one display pixel.
struct ChannelOffsets {
    int red, green, blue;
};

// A colour as one word of a display pixel's bytes, in memory order on a little-endian processor:
// each channel in the byte at its offset, other bytes 0. Lane by lane for vector lanes.
template <class T>
KELVARON_INLINE T display_word(const Channels<T> &c, const ChannelOffsets &o) {
    return (c.r << (8 * o.red)) | (c.g << (8 * o.green)) | (c.b << (8 * o.blue));
}

// The display's pixel format and size, read before drawing.
struct DisplayLayout {
    int bytes_per_pixel;  // 3 or 4
    ChannelOffsets offsets;
    int w, h;
    uint8_t *pixels;       // display row 0
    std::ptrdiff_t pitch;  // bytes from one row to the next, negative where rows go up
};

// The byte offset of a channel at the given bit shift, or nothing when the channel is not a whole
// byte inside the pixel.
inline std::optional<int> channel_byte(int shift, int bytes_per_pixel) {
    if (shift < 0 || shift % 8 != 0 || shift / 8 >= bytes_per_pixel) return std::nullopt;
    return shift / 8;
}

// The tallest display whose row positions in 1/256 of a row, one row past its bottom included,
// fit a signed 32-bit value.
constexpr int max_display_rows = (INT32_MAX >> 8) - 1;

// Whether rows of w pixels of bpp bytes, pitch bytes apart, fit between each other, and h of them
// in the address space, so that every byte a view reaches has an address.
inline bool rows_fit(int w, int h, int bpp, int pitch) {
    const int64_t row_bytes = int64_t{w} * bpp;
    const int64_t stride = pitch < 0 ? -int64_t{pitch} : int64_t{pitch};
    if (stride < row_bytes) return false;
    return stride <= static_cast<int64_t>(PTRDIFF_MAX) / h;
}

// The display's layout, or nothing when the views cannot draw into it: no pixels, pixels of
// fewer than 3 or more than 4 bytes, a channel that is not a whole byte of the pixel, an empty or
// too tall area, or a pitch too short to hold a row. A negative pitch is a display whose rows go
// up in memory from row 0, as in pictures stored bottom row first; the views step by it all the
// same.
inline std::optional<DisplayLayout> read_layout(const DisplayBuffer *display) {
    if (display == nullptr || display->pixels == nullptr) return std::nullopt;
    const int bpp = display->bytes_per_pixel;
    if (bpp < 3 || bpp > 4) return std::nullopt;
    const auto red = channel_byte(display->red_shift, bpp);
    const auto green = channel_byte(display->green_shift, bpp);
    const auto blue = channel_byte(display->blue_shift, bpp);
    if (!red || !green || !blue) return std::nullopt;
    const int w = display->w, h = display->h;
    if (w <= 0 || h <= 0 || h > max_display_rows) return std::nullopt;
    if (!rows_fit(w, h, bpp, display->pitch)) return std::nullopt;
    return DisplayLayout{
        bpp, {*red, *green, *blue}, w, h, static_cast<uint8_t *>(display->pixels), display->pitch};
}

// One display pixel's three colour bytes.
using Rgb = Channels<uint8_t>;

// A Pixel's colour lit by its intensity, channels in whole numbers.
inline Channels<uint32_t> lit_colour(const Pixel &p) {
    return rules::lit(Channels<uint32_t>{p.r, p.g, p.b}, uint32_t{p.i});
}

// The same as a display pixel's bytes.
inline Rgb lit_rgb(const Pixel &p) {
    const Channels<uint32_t> c = lit_colour(p);
    return {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)};
}

// The locked display as the drawing loops see it: Bpp is its bytes per pixel, fixed at compile
// time so that stepping along a row is a constant stride.
template <int Bpp>
struct Canvas {
    uint8_t *pixels;       // display row 0
    std::ptrdiff_t pitch;  // bytes from one row to the next
    ChannelOffsets offsets;
    int w, h;

    uint8_t *at(int x, int y) const { return pixels + y * pitch + std::ptrdiff_t{x} * Bpp; }

    // Writes the three channel bytes of the pixel at p and nothing else.
    void put(uint8_t *p, Rgb c) const {
        p[offsets.red] = c.r;
        p[offsets.green] = c.g;
        p[offsets.blue] = c.b;
    }
};

template <int Bpp>
Canvas<Bpp> canvas_of(const DisplayLayout &layout) {
    return {layout.pixels, layout.pitch, layout.offsets, layout.w, layout.h};
}

// Runs draw with the Canvas type that matches the display's bytes per pixel.
template <class Draw>
void with_canvas(const DisplayLayout &layout, Draw &&draw) {
    if (layout.bytes_per_pixel == 3) {
        draw(canvas_of<3>(layout));
    } else {
        draw(canvas_of<4>(layout));
    }
}

}  // namespace kelvaron::views

#endif
