// The flat view's hottest loop, eight pixels at a time: lit colours written into a display of
// 3-byte pixels with AVX2 byte shuffles, on processors that have them. The bytes written are
// exactly those of the one-pixel loop.
#ifndef KELVARON_VIEWS_LIT_ROWS_H
#define KELVARON_VIEWS_LIT_ROWS_H

#include <cstdint>

#include "pixels/surface.h"
#include "views/display.h"

namespace kelvaron::views {

// Byte shuffles for one display's channel order, built once per view call.
class LitRows {
   public:
    explicit LitRows(const ChannelOffsets &offsets);

    // Draws the lit colours of the first Pixels at from into the display row at to, eight at a
    // time, and returns how many it drew: a multiple of 8 no larger than count, 0 when the
    // processor lacks AVX2 or the channels do not fill the three bytes of a pixel.
    int draw(const Pixel *from, uint8_t *to, int count) const;

   private:
    bool usable_;
    uint8_t colours_[32];      // each pixel's r, g, b as c << 8 in display byte order, then 0
    uint8_t intensities_[32];  // each pixel's intensity, four times
};

}  // namespace kelvaron::views

#endif
