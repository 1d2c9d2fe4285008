// The perspective view's drawing loop for displays at least one strip wide: sixteen display
// columns drawn side by side, one Surface row at a time, with every column's state (its top and
// the colour of the display row it has reached) held in vector lanes.
#ifndef KELVARON_VIEWS_LANDSCAPE_STRIPS_H
#define KELVARON_VIEWS_LANDSCAPE_STRIPS_H

#include <cstdint>

#include "pixels/platform.h"
#include "pixels/surface.h"
#include "views/display.h"

namespace kelvaron::views {

// The strips are an x86-64 fast path: on every other processor the view draws span by span.
constexpr bool strips_compiled = KELVARON_X86;

// Display columns drawn together.
constexpr int strip_width = 16;

// The tallest display the strips draw, 4K displays included: they draw into a scratch of
// strip_rows * strip_width 32-bit words (256 KiB) on the stack.
constexpr int strip_rows = 4096;

// Whether the strips draw into this display: at least a strip wide, at most strip_rows tall, and
// with the red, green and blue bytes of a pixel three different bytes, as their packed display
// words need.
template <int Bpp>
bool strips_can_draw(const Canvas<Bpp> &canvas) {
    const ChannelOffsets &o = canvas.offsets;
    return canvas.w >= strip_width && canvas.h <= strip_rows && o.red != o.green &&
           o.red != o.blue && o.green != o.blue;
}

// How Surface rows project onto the display; the same for every column.
struct Projection {
    int start;       // the nearest Surface row, drawn first; rows start down to 0 are drawn
    uint32_t sin16;  // display rows a Surface row step rises, 16 fraction bits
    uint32_t cos16;  // display rows a height of 256 rises, 16 fraction bits
};

// The instruction sets the strips are built for, best first. The best one the processor runs
// draws; the others are there to be compared with it.
enum class StripBuild { avx512, avx2, portable };

// Whether this processor runs the build; false for all where the strips are not compiled.
bool strip_build_runs(StripBuild build);

// Draws the landscape and the sky above it into every column of a display at least strip_width
// wide and at most strip_rows tall, leaving the final column tops in tops (w 32-bit integers, read
// and written byte-wise). The picture, and the tops, are those of drawing the spans one by one.
void draw_strips(const Surface *source, const Canvas<3> &canvas, const Projection &projection,
                 unsigned char *tops);
void draw_strips(const Surface *source, const Canvas<4> &canvas, const Projection &projection,
                 unsigned char *tops);

// The same with the given build, which the processor must run.
void draw_strips(StripBuild build, const Surface *source, const Canvas<3> &canvas,
                 const Projection &projection, unsigned char *tops);
void draw_strips(StripBuild build, const Surface *source, const Canvas<4> &canvas,
                 const Projection &projection, unsigned char *tops);

}  // namespace kelvaron::views

#endif
