// A list of shapes drawn as if one after another. Through the chain pipeline_create builds, at
// full alpha, a pixel's result depends only on the shapes over it, in their order, so the list
// may be drawn a surface row at a time, each row of every shape in turn: every line of the surface
// then comes into the data cache once for all the shapes over it, not once for each (on the
// handheld's 16 KiB cache the random scene's line fills fall from 32,000 to 18,000 a frame).
// Round shapes keep their tables of heights (shapes/rasterise.cpp's Quarter, (r + 1)² entries)
// until their last row is drawn, in storage the caller gives.
#ifndef KELVARON_SHAPE_LIST_H
#define KELVARON_SHAPE_LIST_H

#include <cstdint>

#include "shapes/shapes.h"

namespace kelvaron {

enum class ShapeKind : uint8_t { box, disc, cone, paraboloid, dome };

// One call of a rasteriser: a box's x, y, width and height, or a round shape's centre x, y, radius
// and height (unused by the disc), and the colour source.
struct ShapeCall {
    ShapeKind kind;
    float x, y, size, height;
    Pixel colour;
};

// The rasteriser's call, on its own.
void draw_shape(Pipeline *pipeline, Surface *surface, const ShapeCall &call);

// Draws the count calls as draw_shape one after another would. With `heights` (room for
// `capacity` heights) and the chain pipeline_create builds at full alpha, a row at a time, as
// many shapes together as the storage holds (up to 32); shapes off the pixel grid, or too large
// for a table of heights, on their own.
void draw_shape_list(Pipeline *pipeline, Surface *surface, const ShapeCall *calls, int count,
                     uint16_t *heights, int capacity);

}  // namespace kelvaron

#endif
