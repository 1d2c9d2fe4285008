// How the views reach the bytes of an SDL display surface: its layout read once per call, the
// lock held for the length of one drawing, and the three channel bytes of one display pixel.
#ifndef KELVARON_VIEWS_DISPLAY_H
#define KELVARON_VIEWS_DISPLAY_H

#include <SDL.h>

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
};

// The byte offset of a channel at the given bit shift, or nothing when the channel is not a whole
// byte inside the pixel.
inline std::optional<int> channel_byte(Uint8 shift, int bytes_per_pixel) {
    if (shift % 8 != 0 || shift / 8 >= bytes_per_pixel) return std::nullopt;
    return shift / 8;
}

// The tallest display whose row positions in 1/256 of a row, one row past its bottom included,
// fit a signed 32-bit value.
constexpr int max_display_rows = (INT32_MAX >> 8) - 1;

// The display's layout, or nothing when the views cannot draw into it: pixels of fewer than 3 or
// more than 4 bytes, a channel that is not a whole byte of the pixel, or an empty or too tall
// area.
inline std::optional<DisplayLayout> read_layout(const SDL_Surface *display) {
    const SDL_PixelFormat *format = display->format;
    if (format == nullptr) return std::nullopt;
    const int bpp = format->BytesPerPixel;
    if (bpp < 3 || bpp > 4) return std::nullopt;
    const auto red = channel_byte(format->Rshift, bpp);
    const auto green = channel_byte(format->Gshift, bpp);
    const auto blue = channel_byte(format->Bshift, bpp);
    if (!red || !green || !blue) return std::nullopt;
    if (display->w <= 0 || display->h <= 0 || display->h > max_display_rows) return std::nullopt;
    return DisplayLayout{bpp, {*red, *green, *blue}, display->w, display->h};
}

// Holds the display locked while in scope; the pixels address is valid only while it is held.
class DisplayLock {
   public:
    explicit DisplayLock(SDL_Surface *display)
        : display_(display), locked_(SDL_LockSurface(display) >= 0) {}
    ~DisplayLock() {
        if (locked_) SDL_UnlockSurface(display_);
    }
    DisplayLock(const DisplayLock &) = delete;
    DisplayLock &operator=(const DisplayLock &) = delete;

    bool locked() const { return locked_; }

   private:
    SDL_Surface *display_;
    bool locked_;
};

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
Canvas<Bpp> canvas_of(SDL_Surface *display, const DisplayLayout &layout) {
    return {static_cast<uint8_t *>(display->pixels), display->pitch, layout.offsets, layout.w,
            layout.h};
}

// Runs draw with the Canvas type that matches the display's bytes per pixel.
template <class Draw>
void with_canvas(SDL_Surface *display, const DisplayLayout &layout, Draw &&draw) {
    if (layout.bytes_per_pixel == 3) {
        draw(canvas_of<3>(display, layout));
    } else {
        draw(canvas_of<4>(display, layout));
    }
}

}  // namespace kelvaron::views

#endif
