// Lit colours into 3-byte display pixels, a vector of them at a time: four in 128-bit registers
// (NEON, the x86-64 baseline), eight in 256-bit ones (x86-64-v3), sixteen in 512-bit ones
// (x86-64-v4). A shuffle of 32-bit lanes parts the Pixels'
// colour words from their light words, the shading rule lights the channels in 32-bit lanes, and
// each pixel's three bytes go into one word at the display's channel offsets; a byte shuffle
// within each 16-byte group and a shuffle of 32-bit lanes then pack the words' bytes together.
#include "views/lit_rows.h"

#include <cstring>
#include <utility>

#include "pixels/platform.h"
#include "views/view_rules.h"

namespace kelvaron::views {

#if KELVARON_VECTOR_UNIT
// Four pixels at a time, in 128-bit registers.
namespace lanes {
constexpr int kLanes = 4;
#include "views/lit_rows.inc"
}  // namespace lanes
#endif

#if KELVARON_X86_BUILDS

// The lanes built for each x86-64 level: eight pixels at a time in 256-bit registers, sixteen in
// 512-bit ones.
KELVARON_BEGIN_V3
namespace avx2 {
constexpr int kLanes = 8;
#include "views/lit_rows.inc"
}  // namespace avx2
KELVARON_END_BUILD

KELVARON_BEGIN_V4
namespace avx512 {
constexpr int kLanes = 16;
#include "views/lit_rows.inc"
}  // namespace avx512
KELVARON_END_BUILD

#endif  // KELVARON_X86_BUILDS

namespace {

// The plain path draws none, leaving the row to the one-pixel loop.
inline int none_drawn(const ChannelOffsets &, const Pixel *, uint8_t *, int) {
    return 0;
}

KELVARON_CHOOSE(int, draw_fastest,
                (const ChannelOffsets &offsets, const Pixel *from, uint8_t *to, int count),
                (offsets, from, to, count), none_drawn, lanes::draw_lit_rows, avx2::draw_lit_rows,
                avx512::draw_lit_rows)

}  // namespace

LitRows::LitRows(const ChannelOffsets &offsets)
    : offsets_(offsets),
      usable_(offsets.red != offsets.green && offsets.red != offsets.blue &&
              offsets.green != offsets.blue) {}

int LitRows::draw(const Pixel *from, uint8_t *to, int count) const {
    return usable_ ? draw_fastest(offsets_, from, to, count) : 0;
}

}  // namespace kelvaron::views
