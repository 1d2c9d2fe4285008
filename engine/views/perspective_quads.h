// The perspective view's plain path on 3-byte displays, four columns at a time, and the view's
// rules in the forms it takes them: the hidden test as one comparison, and the lit colour and the
// edge blend on whole display words, two channels to a multiply. perspective_quads.cpp says why.
#ifndef KELVARON_VIEWS_PERSPECTIVE_QUADS_H
#define KELVARON_VIEWS_PERSPECTIVE_QUADS_H

#include <cstdint>

#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "pixels/surface.h"
#include "views/display.h"
#include "views/view_rules.h"

namespace kelvaron::views::quads {

// Display columns a quad draws.
constexpr int width = 4;

// The tallest display the quads draw; taller ones are drawn column by column.
constexpr int max_rows = 65536;

// The hidden test as the quads make it: a Pixel shows, projected_top (p, z, acc) < top, exactly
// when its position before the last shift, t = ((z * cos16) >> 8) + acc (the 32-bit sum that
// projected_top shifts), is at least shown_from (base, top), for every top a span leaves. So a
// quad keeps one limit per column and tests a Pixel with one comparison. A column's first top
// lies below the display, where every Pixel shows: its limit is 0.
// Proof: projected_top is base - s with s = t >> 8, 0 <= s < 2^24, and base - s < top exactly
// when s >= m = base - top + 1. A top that a span leaves is clamped to 0 or more and is at most
// base, so 1 <= m <= base + 1, and t >> 8 >= m exactly when t >= m * 256, which fits 32 bits for
// base + 1 < 2^24: every display of at most max_rows rows.
KELVARON_INLINE uint32_t shown_from(int32_t base, int32_t top) {
    return static_cast<uint32_t>(base - top + 1) << 8;
}

// A display word (display.h) of a 3-byte pixel: its bytes 0 and 2, the two halves of the word,
// and its byte 1. Byte 3 is 0.
constexpr uint32_t outer_bytes = 0x00ff00ffu, middle_byte = 0x0000ff00u;

// The edge blend of rules::blend on display words: every byte of colour and old is one channel,
// and the blend treats each channel alike; byte 3 of both words is 0 and stays 0. Each channel's
// v = c * frac + old * (255 - frac) is taken as old * 255 + (c - old) * frac, bytes 0 and 2
// together in one multiply, byte 1 in another.
// Proof: v lies in 0..255 * 255 = 65025 < 2^16 for every channel. For bytes 0 and 2 as words
// O = o0 + o2 * 2^16 and C = c0 + c2 * 2^16, (O << 8) - O + (C - O) * frac is congruent modulo
// 2^32 to v0 + v2 * 2^16, whatever the signs of c0 - o0 and c2 - o2, and that value lies in
// 0..2^32 - 1, so the 32-bit result is exactly it: v0 in the low half, v2 in the high one, and
// (x >> 8) & outer_bytes keeps v0 >> 8 and v2 >> 8 in bytes 0 and 2. For byte 1, in place,
// the same steps give v1 * 2^8 < 2^24, and (x >> 8) & middle_byte keeps (v1 >> 8) << 8.
KELVARON_INLINE uint32_t blend_word(uint32_t colour, uint32_t old, uint32_t frac) {
    const uint32_t co = colour & outer_bytes, oo = old & outer_bytes;
    const uint32_t cm = colour & middle_byte, om = old & middle_byte;
    const uint32_t outer = (oo << 8) - oo + (co - oo) * frac;
    const uint32_t middle = (om << 8) - om + (cm - om) * frac;
    return ((outer >> 8) & outer_bytes) | ((middle >> 8) & middle_byte);
}

// Lit colours as display words, for a display of 3-byte pixels with green in the middle byte.
class LitWords {
   public:
    explicit LitWords(const ChannelOffsets &offsets) : offsets_(offsets) {}

    // Whether red is in byte 2 and blue in byte 0, the other order of the two.
    bool swapped() const { return offsets_.red == 2; }

    // The Pixel's lit colour as a display word, Swapped being swapped(). For an intensity of at
    // most unity, red and blue are lit as the two halves of one product and green in place by
    // another; brighter Pixels, which saturate, channel by channel.
    // Proof: with i <= 256 every c * i is at most 255 * 256 = 65280 < 2^16, so the halves do not
    // meet, the upper one stays within 32 bits, and (c * i) >> 8 <= 255 needs no saturation;
    // (g << 8) * i < 2^24, and (x >> 8) & middle_byte keeps ((g * i) >> 8) << 8.
    template <bool Swapped>
    KELVARON_INLINE uint32_t lit(const Pixel &p) const {
        const uint32_t i = p.i;
        if (__builtin_expect(i > 256, 0)) return display_word(lit_colour(p), offsets_);
        const uint32_t colour = load_colour(p);
        uint32_t outer = colour & outer_bytes;
        if (Swapped) outer = outer >> 16 | outer << 16;
        return (((outer * i) >> 8) & outer_bytes) |
               ((((colour & middle_byte) * i) >> 8) & middle_byte);
    }

    uint32_t lit(const Pixel &p) const { return swapped() ? lit<true>(p) : lit<false>(p); }

   private:
    ChannelOffsets offsets_;
};

// Whether the quads draw into this display: green in the middle byte, rows whose first pixels
// lie at word boundaries, and at most max_rows rows.
bool can_draw(const Canvas<3> &canvas);

// Draws the landscape and the sky above it into the display's columns 0..4n - 1 for the most
// whole quads n it has, as draw_span would span by span, and leaves their column tops in tops
// (32-bit integers, written byte-wise). Returns 4n, the first column left to draw; 0, having
// drawn nothing, for a display it cannot draw into. projection.start may be -1: no rows.
int draw(const Surface *source, const Canvas<3> &canvas, const Projection &projection,
         unsigned char *tops);

}  // namespace kelvaron::views::quads

#endif
