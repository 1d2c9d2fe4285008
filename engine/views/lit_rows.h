// The flat view's hottest loop in vector lanes: lit colours written into a display of 3-byte
// pixels many at a time, on processors that have a vector unit. The bytes written are exactly
// those of the one-pixel loop: both light colours by the rule of view_rules.inc.
#ifndef KELVARON_VIEWS_LIT_ROWS_H
#define KELVARON_VIEWS_LIT_ROWS_H

#include <cstdint>

#include "pixels/surface.h"
#include "views/display.h"

namespace kelvaron::views {

// The lanes for one display's channel order, set up once per view call.
class LitRows {
   public:
    explicit LitRows(const ChannelOffsets &offsets);

    // Draws the lit colours of the first Pixels at from into the display row at to, a vector of
    // them at a time, and returns how many it drew: a multiple of the lanes no larger than count,
    // 0 on a processor without a vector unit or when the channels do not fill the three bytes of
    // a pixel.
    int draw(const Pixel *from, uint8_t *to, int count) const;

   private:
    ChannelOffsets offsets_;
    bool usable_;
};

// The builds LitRows::draw chooses from, for tests: each draws as it does, a multiple of its
// lanes in pixels, for channels that fill the three bytes of a pixel. The lanes build is compiled
// where KELVARON_VECTOR_UNIT; the x86-64 ones may run only on a processor that has their
// instruction set (cpu_has).
namespace lanes {  // four pixels at a time
int draw_lit_rows(const ChannelOffsets &offsets, const Pixel *from, uint8_t *to, int count);
}  // namespace lanes
namespace avx2 {  // x86-64-v3, eight pixels at a time
int draw_lit_rows(const ChannelOffsets &offsets, const Pixel *from, uint8_t *to, int count);
}  // namespace avx2
namespace avx512 {  // x86-64-v4, sixteen pixels at a time
int draw_lit_rows(const ChannelOffsets &offsets, const Pixel *from, uint8_t *to, int count);
}  // namespace avx512

}  // namespace kelvaron::views

#endif
