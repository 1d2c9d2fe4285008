// The perspective view's plain path, which every processor compiles, by name for tests: the view
// takes it wherever it has no vector strips (landscape_strips.h). It draws the landscape and the
// sky into every column of a display the views can draw into, four columns at a time where
// perspective_quads.h takes them and column by column elsewhere, leaving the
// column tops, 32-bit integers, at tops (read and written byte-wise): the picture and the tops of
// drawing the spans one by one.
#ifndef KELVARON_VIEWS_PERSPECTIVE_PATHS_H
#define KELVARON_VIEWS_PERSPECTIVE_PATHS_H

#include "pixels/surface.h"
#include "views/display.h"
#include "views/view_rules.h"

namespace kelvaron::views::plain {

void draw_landscape(Surface *source, const Canvas<3> &canvas, const Projection &projection,
                    unsigned char *tops);
void draw_landscape(Surface *source, const Canvas<4> &canvas, const Projection &projection,
                    unsigned char *tops);

}  // namespace kelvaron::views::plain

#endif
