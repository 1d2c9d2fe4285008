// A pixel as two 32-bit words, the form in which passes take rows of pixels through vector
// lanes: the colour word holds r, g, b and a from the low byte up, the light word holds i
// in its low and z in its high half (the byte order of the Pixel record on a little-endian
// machine).
#ifndef KELVARON_PIXEL_WORDS_H
#define KELVARON_PIXEL_WORDS_H

#include <bit>
#include <cstdint>
#include <cstring>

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

// Word by word: the vectoriser follows two 4-byte copies where it loses track of one of 8.
inline PixelWords load_words(const Pixel &pixel) {
    const auto *bytes = reinterpret_cast<const char *>(&pixel);
    PixelWords words;
    std::memcpy(&words.colour, bytes, 4);
    std::memcpy(&words.light, bytes + 4, 4);
    return words;
}

// One of the two words alone: r, g, b, a (colour) or i, z (light).
inline uint32_t load_colour(const Pixel &pixel) {
    return load_words(pixel).colour;
}
inline uint32_t load_light(const Pixel &pixel) {
    return load_words(pixel).light;
}
inline void store_colour(Pixel &pixel, uint32_t colour) {
    std::memcpy(&pixel, &colour, 4);
}
inline void store_light(Pixel &pixel, uint32_t light) {
    std::memcpy(reinterpret_cast<char *>(&pixel) + 4, &light, 4);
}

inline void store_words(Pixel &pixel, const PixelWords &words) {
    auto *bytes = reinterpret_cast<char *>(&pixel);
    std::memcpy(bytes, &words.colour, 4);
    std::memcpy(bytes + 4, &words.light, 4);
}

}  // namespace kelvaron

#endif
