// The perspective view's drawing loop for displays at least one strip wide: a strip of display
// columns (sixteen, or four in 128-bit lanes) drawn side by side, one Surface row at a time, with
// every column's state (its top and the colour of the display row it has reached) held in vector
// lanes.
#ifndef KELVARON_VIEWS_LANDSCAPE_STRIPS_H
#define KELVARON_VIEWS_LANDSCAPE_STRIPS_H

#include <cstdint>

#include "pixels/platform.h"
#include "pixels/surface.h"
#include "views/display.h"
#include "views/view_rules.h"

namespace kelvaron::views {

// The tallest display the strips draw, 4K displays included: they draw into a scratch of
// strip_rows 32-bit words per column of a strip on the stack (256 KiB for sixteen columns).
constexpr int strip_rows = 4096;

// Whether strips of `width` display columns draw into this display: at least a strip wide, at
// most strip_rows tall, and with the red, green and blue bytes of a pixel three different bytes,
// as their packed display words need.
template <int Bpp>
bool strips_can_draw(const Canvas<Bpp> &canvas, int width) {
    const ChannelOffsets &o = canvas.offsets;
    return canvas.w >= width && canvas.h <= strip_rows && o.red != o.green && o.red != o.blue &&
           o.green != o.blue;
}

// Draws the landscape and the sky above it into every column of a display the strips can draw
// into, with the build of the strips for this processor, leaving the final column tops in tops
// (w 32-bit integers, read and written byte-wise). The picture, and the tops, are those of
// drawing the spans one by one. Returns false, having drawn nothing, for any other display and
// on a processor without a vector unit: the view then draws span by span.
bool draw_strips(const Surface *source, const Canvas<3> &canvas, const Projection &projection,
                 unsigned char *tops);
bool draw_strips(const Surface *source, const Canvas<4> &canvas, const Projection &projection,
                 unsigned char *tops);

// The builds draw_strips chooses from, each drawing as it does, for tests, and the display
// columns each draws side by side: one in vector lanes, compiled where KELVARON_VECTOR_UNIT, and
// one each for x86-64-v4 (AVX-512) and x86-64-v3 (AVX2), which may run only on a processor that
// has its instruction set (cpu_has).
namespace lanes {
constexpr int strip_width = 4;
bool draw_strips(const Surface *source, const Canvas<3> &canvas, const Projection &projection,
                 unsigned char *tops);
bool draw_strips(const Surface *source, const Canvas<4> &canvas, const Projection &projection,
                 unsigned char *tops);
}  // namespace lanes

namespace avx512 {
constexpr int strip_width = 16;
bool draw_strips(const Surface *source, const Canvas<3> &canvas, const Projection &projection,
                 unsigned char *tops);
bool draw_strips(const Surface *source, const Canvas<4> &canvas, const Projection &projection,
                 unsigned char *tops);
}  // namespace avx512

namespace avx2 {
constexpr int strip_width = 16;
bool draw_strips(const Surface *source, const Canvas<3> &canvas, const Projection &projection,
                 unsigned char *tops);
bool draw_strips(const Surface *source, const Canvas<4> &canvas, const Projection &projection,
                 unsigned char *tops);
}  // namespace avx2

}  // namespace kelvaron::views

#endif
