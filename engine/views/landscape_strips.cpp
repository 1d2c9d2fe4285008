// The perspective view, sixteen display columns at a time.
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
// A strip steps through the Surface rows near to far with its sixteen columns in vector lanes.
// The display rows a step finalises differ from column to column; the step writes the band of
// rows that covers them all, one row at a time under a lane mask that leaves alone the columns
// whose pending row lies above that row. The rows go into a scratch on the stack, sixteen display
// words to a row, where each is one aligned store; the finished strip is copied into the display.
#include "views/landscape_strips.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "pixels/platform.h"

#if KELVARON_X86

// The vectors below never cross a call: every function taking or returning one is inlined into
// the entry points, so their calling convention, which differs between the builds, never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kelvaron::views {
namespace {

// One value per column of a strip.
using Ints = int32_t __attribute__((vector_size(4 * strip_width)));
using Words = uint32_t __attribute__((vector_size(4 * strip_width)));
using Bytes = uint8_t __attribute__((vector_size(4 * strip_width)));
using ByteMasks = int8_t __attribute__((vector_size(4 * strip_width)));

static_assert(sizeof(Pixel) == 8, "a Pixel is two 32-bit words");

// A colour per column, one channel to a vector, each channel 0..255.
struct Colours {
    Words r, g, b;
};

// The strips built for each instruction set. The compiler decides how to carry out a vector
// operation in the function where it is written, before inlining, so every helper is compiled
// under the same target options as the entry point that uses it.
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4", "avx512vbmi")
namespace avx512 {
#include "views/landscape_strips.inc"
}  // namespace avx512
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("arch=x86-64-v3")
namespace avx2 {
#include "views/landscape_strips.inc"
}  // namespace avx2
#pragma GCC pop_options

namespace portable {
#include "views/landscape_strips.inc"
}  // namespace portable

template <int Bpp>
void draw_with(StripBuild build, const Surface *source, const Canvas<Bpp> &canvas,
               const Projection &projection, unsigned char *tops) {
    switch (build) {
        case StripBuild::avx512:
            return avx512::draw_all_strips(source, canvas, projection, tops);
        case StripBuild::avx2:
            return avx2::draw_all_strips(source, canvas, projection, tops);
        default:
            return portable::draw_all_strips(source, canvas, projection, tops);
    }
}

StripBuild best_build() {
    for (const StripBuild build : {StripBuild::avx512, StripBuild::avx2}) {
        if (strip_build_runs(build)) return build;
    }
    return StripBuild::portable;
}

}  // namespace

bool strip_build_runs(StripBuild build) {
    switch (build) {
        case StripBuild::avx512:
            return cpu_has(CpuFeature::x86_64_v4_vbmi);
        case StripBuild::avx2:
            return cpu_has(CpuFeature::x86_64_v3);
        case StripBuild::portable:
            break;
    }
    return true;
}

void draw_strips(const Surface *source, const Canvas<3> &canvas, const Projection &projection,
                 unsigned char *tops) {
    draw_with(best_build(), source, canvas, projection, tops);
}

void draw_strips(const Surface *source, const Canvas<4> &canvas, const Projection &projection,
                 unsigned char *tops) {
    draw_with(best_build(), source, canvas, projection, tops);
}

void draw_strips(StripBuild build, const Surface *source, const Canvas<3> &canvas,
                 const Projection &projection, unsigned char *tops) {
    draw_with(build, source, canvas, projection, tops);
}

void draw_strips(StripBuild build, const Surface *source, const Canvas<4> &canvas,
                 const Projection &projection, unsigned char *tops) {
    draw_with(build, source, canvas, projection, tops);
}

}  // namespace kelvaron::views

#else

bool kelvaron::views::strip_build_runs(StripBuild) {
    return false;
}

#endif  // KELVARON_X86
