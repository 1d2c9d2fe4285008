// The perspective view, a strip of display columns at a time: sixteen, or four in 128-bit lanes.
//
// Each display column is a small machine of its own. It keeps its top (how far up it is painted,
// 8 fraction bits) and the colour of the display row that top lies in: the one row of the column
// that a later span may still blend into, its pending row. A Pixel that rises above the top starts
// a span there. If the span reaches a higher display row, the pending row is blended with the
// Pixel's lit colour and becomes final, every row between is the lit colour, and the span's own
// top row becomes the pending one, holding the lit colour; if it stays within the pending row, it
// only blends into it. Rows below a column's pending row never change again and rows above it have
// not been reached yet, so whatever is written there in passing is overwritten before the view
// ends: every display row is written last with the colour that drawing the spans one by one
// leaves in it.
//
// A strip steps through the Surface rows near to far with its columns in vector lanes.
// The display rows a step finalises differ from column to column; the step writes the band of
// rows that covers them all, one row at a time under a lane mask that leaves alone the columns
// whose pending row lies above that row. The rows go into a scratch on the stack, a strip's
// display words to a row, where each is one aligned store; the finished strip is copied into the
// display.
//
// What a column draws follows the rules of view_rules.inc, which the span-by-span path takes
// too: the projection, the lit colour, the edge blend and the sky, each written once.
#include "views/landscape_strips.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "pixels/platform.h"
#include "views/view_rules.h"

#if KELVARON_VECTOR_UNIT

// The vectors below never cross a call: every function taking or returning one is inlined into
// the entry points, so their calling convention, which differs between the builds, never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kelvaron::views {

static_assert(sizeof(Pixel) == 8, "a Pixel is two 32-bit words");

// The strips in vector lanes: four columns, one 128-bit register of them, for NEON and the x86-64
// baseline, where wider vectors would be taken apart lane by lane.
namespace lanes {
#include "views/landscape_strips.inc"
}  // namespace lanes

#if KELVARON_X86_BUILDS
// The colours of the sixteen columns of an x86-64 build's strip, laid out here, under the
// baseline's options, before either build uses them. GCC lays a record out once, where it is
// first completed, and gives each vector field the machine mode of the instruction set in force
// there: laid out in the x86-64-v4 build, the fields would carry a 512-bit mode that the x86-64-v3
// build has no registers for, and GCC 12 stops with an internal error wherever that build still
// stores a vector into such a field when it generates code (every store, in a Debug build; some
// the sanitizers keep, in an optimised one). Laid out for the baseline, both builds compile at
// every level, the optimised ones to the same instructions.
using WideWords = uint32_t __attribute__((vector_size(4 * avx2::strip_width)));
static_assert(avx2::strip_width == avx512::strip_width, "one layout serves both builds");
static_assert(sizeof(Channels<WideWords>) == 3 * sizeof(WideWords), "three channels, no padding");

// The strips built for each instruction set, x86-64-v4 (512-bit lanes) and x86-64-v3 (256-bit
// lanes, two to a vector). The compiler carries out a shuffle, a comparison or a choice between
// lanes for the instruction set of the function it is written in, before inlining, so every
// helper is compiled under the same target options as the entry points that use it. The
// x86-64-v4 build asks for nothing beyond it: without AVX-512 VBMI the byte shuffle that packs
// 3-byte pixels takes five instructions instead of one, once per display row of a strip, which
// measures no slower.
KELVARON_BEGIN_V4
namespace avx512 {
#include "views/landscape_strips.inc"
}  // namespace avx512
KELVARON_END_BUILD

KELVARON_BEGIN_V3
namespace avx2 {
#include "views/landscape_strips.inc"
}  // namespace avx2
KELVARON_END_BUILD
#endif  // KELVARON_X86_BUILDS

}  // namespace kelvaron::views

#endif  // KELVARON_VECTOR_UNIT

namespace kelvaron::views {
namespace {

// The plain path draws span by span: this leaves the display to it.
template <int Bpp>
bool no_strips(const Surface *, const Canvas<Bpp> &, const Projection &, unsigned char *) {
    return false;
}

}  // namespace

// One choice for each display depth (the builds cannot be templates).
KELVARON_CHOOSE(bool, draw_strips,
                (const Surface *source, const Canvas<3> &canvas, const Projection &projection,
                 unsigned char *tops),
                (source, canvas, projection, tops), no_strips, lanes::draw_strips, avx2::draw_strips,
                avx512::draw_strips)
KELVARON_CHOOSE(bool, draw_strips,
                (const Surface *source, const Canvas<4> &canvas, const Projection &projection,
                 unsigned char *tops),
                (source, canvas, projection, tops), no_strips, lanes::draw_strips, avx2::draw_strips,
                avx512::draw_strips)

}  // namespace kelvaron::views
