// A pixel as two 32-bit words, the form in which passes take rows of pixels through vector
// lanes: the colour word holds r, g, b and a from the low byte up, the light word holds i
// in its low and z in its high half (the byte order of the Pixel record on a little-endian
// machine).
#ifndef KELVARON_PIXEL_WORDS_H
#define KELVARON_PIXEL_WORDS_H

#include <bit>
#include <cstdint>

#include "pixels/surface.h"

namespace kelvaron {

struct PixelWords {
    uint32_t colour, light;

    uint32_t red() const { return colour & 0xffu; }
    uint32_t green() const { return (colour >> 8) & 0xffu; }
    uint32_t blue() const { return (colour >> 16) & 0xffu; }
    uint32_t alpha() const { return colour >> 24; }
    uint32_t intensity() const { return light & 0xffffu; }
    uint32_t height() const { return light >> 16; }
    void set_intensity(uint32_t i) { light = (light & 0xffff0000u) | (i & 0xffffu); }
    void set_rgb(uint32_t r, uint32_t g, uint32_t b) {
        colour = (colour & 0xff000000u) | r | g << 8 | b << 16;
    }
};
static_assert(std::endian::native == std::endian::little && sizeof(PixelWords) == sizeof(Pixel));

// Words read and written in place of the Pixel's fields: may_alias makes that defined, and the
// Pixel's alignment makes each one aligned word access, even where unaligned ones are not.
using PixelWord = uint32_t __attribute__((may_alias));
using WholePixel = uint64_t __attribute__((may_alias));

inline PixelWords load_words(const Pixel &pixel) {
    const auto *words = reinterpret_cast<const PixelWord *>(&pixel);
    return {words[0], words[1]};
}

// One of the two words alone: r, g, b, a (colour) or i, z (light).
inline uint32_t load_colour(const Pixel &pixel) {
    return reinterpret_cast<const PixelWord *>(&pixel)[0];
}
inline uint32_t load_light(const Pixel &pixel) {
    return reinterpret_cast<const PixelWord *>(&pixel)[1];
}
inline void store_colour(Pixel &pixel, uint32_t colour) {
    reinterpret_cast<PixelWord *>(&pixel)[0] = colour;
}
inline void store_light(Pixel &pixel, uint32_t light) {
    reinterpret_cast<PixelWord *>(&pixel)[1] = light;
}

inline void store_words(Pixel &pixel, const PixelWords &words) {
    auto *to = reinterpret_cast<PixelWord *>(&pixel);
    to[0] = words.colour;
    to[1] = words.light;
}

// The whole pixel as one 8-byte word, in memory order.
inline uint64_t load_pixel(const Pixel &pixel) {
    return *reinterpret_cast<const WholePixel *>(&pixel);
}
inline void store_pixel(Pixel &pixel, uint64_t word) {
    *reinterpret_cast<WholePixel *>(&pixel) = word;
}

}  // namespace kelvaron

#endif
