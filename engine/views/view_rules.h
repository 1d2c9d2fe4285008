// The rules the views draw by, each written once for every path that draws them: templates over
// the type of a value, which is a number where a path draws one pixel at a time and a GCC vector
// type where it draws many side by side in vector lanes. The vector types take the same
// operators, comparisons and `m ? a : b` included, lane by lane, so one body serves both.
#ifndef KELVARON_VIEWS_VIEW_RULES_H
#define KELVARON_VIEWS_VIEW_RULES_H

#include <cstdint>

#include "pixels/platform.h"
#include "pixels/surface.h"

namespace kelvaron::views {

// A colour's red, green and blue, each 0..255: bytes in a display, and wider numbers or vector
// lanes while they are worked on, which then need no narrowing between the steps.
template <class T>
struct Channels {
    T r, g, b;
};

// The perspective view's rules. Its vertical positions count display rows down from the
// display's top with 8 fraction bits; they are signed, as a position above the display is
// negative.

// Where display row y starts. Every column of the view starts painted up to row_top(h), the row
// below the display, so that its first span fills the bottom row and blends nothing.
constexpr int32_t row_top(int y) {
    return y * 256;
}

// What shows above the landscape: a Pixel, lit like every other.
constexpr Pixel sky = {64, 64, 96, 0, 256, 0};

// How Surface rows project onto the display; the same for every column.
struct Projection {
    int start;       // the nearest Surface row, drawn first; rows start down to 0 are drawn
    int32_t base;    // where height 0 of the nearest row shows: the top of the display's last row
    uint32_t sin16;  // display rows a Surface row step rises, 16 fraction bits
    uint32_t cos16;  // display rows a height of 256 rises, 16 fraction bits
};

// The rules themselves, for the paths that draw one pixel at a time.
namespace rules {
#include "views/view_rules.inc"
}  // namespace rules

}  // namespace kelvaron::views

#endif
