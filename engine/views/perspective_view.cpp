// The tilted landscape. Surface rows are drawn near to far as vertical spans, one per Pixel that
// rises above everything drawn so far in its display column; the column tops that record how far
// up each column is painted live in the Surface's spare last row, so the view allocates nothing.
// Its rules (projection, shading, edge blend, sky) are those of view_rules.h, which the strips of
// landscape_strips draw by too: on x86-64-v3 and v4, displays at least a strip wide are drawn
// sixteen columns at a time; every other display, and every display on other processors, by the
// plain path: on 3-byte displays four columns at a time where perspective_quads takes them, and
// otherwise span by span as described here.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pixels/convert.h"
#include "pixels/platform.h"
#include "views/display.h"
#include "views/landscape_strips.h"
#include "views/perspective_paths.h"
#include "views/perspective_quads.h"
#include "views/view_rules.h"
#include "views/views.h"

namespace kelvaron::views {
namespace {

// A colour while it is worked on: channels in whole registers, which the byte stores narrow.
using Colour = Channels<uint32_t>;

// The column tops, one 32-bit integer per display column, kept in the memory of a Surface row.
// That memory holds Pixels, so they are reached through a type that may alias them; the row's
// alignment makes each an aligned word.
class ColumnTops {
   public:
    using Top = int32_t __attribute__((may_alias));

    explicit ColumnTops(Pixel *row) : tops_(reinterpret_cast<Top *>(row)) {}

    int32_t operator[](int x) const { return tops_[x]; }
    void set(int x, int32_t top) { tops_[x] = top; }

   private:
    Top *tops_;
};

// Draws display column x from row top >> 8 down to the row above bottom >> 8 in the pixel's lit
// colour, then gives row bottom >> 8 the edge blend of its top edge. Expects 0 <= top and
// bottom <= h * 256.
template <int Bpp>
void draw_span(const Canvas<Bpp> &canvas, const Pixel &pixel, int x, int32_t top, int32_t bottom) {
    const Colour c = lit_colour(pixel);
    const int first = top >> 8;
    const int last = bottom >> 8;
    // The layout in locals: the byte stores below could otherwise change it, for all the compiler
    // knows, and it would be read again for every row.
    const ChannelOffsets o = canvas.offsets;
    const std::ptrdiff_t pitch = canvas.pitch;
    uint8_t *p = canvas.at(x, first);
    for (int y = first; y < last; ++y, p += pitch) {
        p[o.red] = static_cast<uint8_t>(c.r);
        p[o.green] = static_cast<uint8_t>(c.g);
        p[o.blue] = static_cast<uint8_t>(c.b);
    }
    if (!rules::blends(last, canvas.h - 1)) return;
    uint8_t *edge = canvas.at(x, last);
    const Colour old = {edge[o.red], edge[o.green], edge[o.blue]};
    const Colour mixed = rules::blend(c, old, static_cast<uint32_t>(bottom & 0xff));
    edge[o.red] = static_cast<uint8_t>(mixed.r);
    edge[o.green] = static_cast<uint8_t>(mixed.g);
    edge[o.blue] = static_cast<uint8_t>(mixed.b);
}

// One display column painted span by span, near to far, with the picture that drawing its spans
// one by one with draw_span gives, but with every display byte written once and none read: the
// row that a later span may still blend into (the row its top lies in, the pending row) is held
// here, and written only once a span rises above it, or at the end. Rows below the pending row
// never change again, and rows above it have not been reached.
template <int Bpp>
class ColumnPainter {
   public:
    ColumnPainter(const Canvas<Bpp> &canvas, int x)
        : column_(canvas.at(x, 0)),
          pitch_(canvas.pitch),
          offsets_(canvas.offsets),
          h_(canvas.h),
          top_(row_top(canvas.h)) {}

    int32_t top() const { return top_; }

    // A span of colour c from top (0 or more, above the column's top) down to the column's top.
    void span(Colour c, int32_t top) {
        const int first = top >> 8, last = top_ >> 8;
        // The pending row, with the span's edge blend where it takes one.
        Colour at_last = pending_;
        if (rules::blends(last, h_ - 1)) {
            at_last = rules::blend(c, pending_, static_cast<uint32_t>(top_ & 0xff));
        }
        if (first < last) {
            if (last < h_) put(row(last), at_last);
            uint8_t *p = row(first + 1);
            for (int y = first + 1; y < last; ++y, p += pitch_) put(p, c);
            pending_ = c;
        } else {
            pending_ = at_last;
        }
        top_ = top;
    }

    // Writes the pending row: the column is done.
    void finish() {
        if ((top_ >> 8) < h_) put(row(top_ >> 8), pending_);
    }

   private:
    uint8_t *row(int y) const { return column_ + y * pitch_; }
    void put(uint8_t *p, Colour c) const {
        p[offsets_.red] = static_cast<uint8_t>(c.r);
        p[offsets_.green] = static_cast<uint8_t>(c.g);
        p[offsets_.blue] = static_cast<uint8_t>(c.b);
    }

    uint8_t *column_;
    std::ptrdiff_t pitch_;
    ChannelOffsets offsets_;
    int h_;
    int32_t top_;
    Colour pending_{};
};

// The tilt in radians, rounded to single precision the way the view always has.
float tilt_radians(float tilt) {
    return static_cast<float>(static_cast<double>(tilt + tilt) * 3.141592653589793 / 360.0);
}

// Columns do not meet: each has its own top and writes only its own display column. So a whole
// column, near to far and then its sky, before the next one gives the picture that row after row
// gives, with the column's top held in a register rather than in memory.
// The canvas and projection are copies: the display byte stores could change them, for all the
// compiler knows, and they would be read again for every pixel.
template <int Bpp>
KELVARON_INLINE void draw_columns(Surface *source, const Canvas<Bpp> canvas,
                                  const Projection projection, unsigned char *tops_row,
                                  int first_column) {
    const int w = canvas.w, start = projection.start;
    ColumnTops tops(reinterpret_cast<Pixel *>(tops_row));
    const std::ptrdiff_t pitch = source->pitch;
    const Colour sky_colour = lit_colour(sky);
    for (int x = first_column; x < w; ++x) {
        ColumnPainter<Bpp> column(canvas, x);
        // acc: how far the row lies above the nearest one before heights, 16 fraction bits.
        uint32_t acc = 0;
        const Pixel *pixel = surface_pixel(source, x, std::max(start, 0));
        for (int row = start; row >= 0; --row, acc += projection.sin16, pixel -= pitch) {
            const auto y = rules::projected_top<int32_t>(projection, uint32_t{pixel->z}, acc);
            if (y < column.top()) column.span(lit_colour(*pixel), rules::clamped(y));
        }
        tops.set(x, column.top());
        column.span(sky_colour, 0);
        column.finish();
    }
}

// The plain path: on a 3-byte display, the whole quads of perspective_quads.cpp where it takes
// them; the columns left, column by column.
template <int Bpp>
void draw_plain(Surface *source, const Canvas<Bpp> &canvas, const Projection &projection,
                unsigned char *tops_row) {
    int drawn = 0;
    if constexpr (Bpp == 3) drawn = quads::draw(source, canvas, projection, tops_row);
    if (drawn < canvas.w) draw_columns(source, canvas, projection, tops_row, drawn);
}

// The view proper, on a Surface at least as large as the display.
template <int Bpp>
void draw_landscape(Surface *source, const Canvas<Bpp> canvas, float theta) {
    const int w = canvas.w;
    auto *tops_row = surface_pixel(source, 0, source->h - 1);

    // The nearest row drawn is the display's bottom row, or the one above it when the Surface's
    // last row (holding the column tops) is that row. Its Pixels are blackened to form the
    // landscape's front face.
    const int start = source->h == canvas.h ? canvas.h - 2 : canvas.h - 1;
    if (start >= 0) {
        Pixel *nearest = surface_pixel(source, 0, start);
        for (int x = 0; x < w; ++x) nearest[x].i = 0;
    }

    const Projection projection{start, row_top(canvas.h - 1),
                                trunc_to_u32(std::sin(static_cast<double>(theta)) * 65536.0),
                                trunc_to_u32(std::cos(static_cast<double>(theta)) * 65536.0)};
    // The same picture, sooner, where the processor has a build of the strips; the plain path's
    // loop is compiled on its own, where no call lies across it.
    auto *tops = reinterpret_cast<unsigned char *>(tops_row);
    if (!draw_strips(source, canvas, projection, tops)) {
        plain::draw_landscape(source, canvas, projection, tops);
    }
}

}  // namespace

namespace plain {
void draw_landscape(Surface *source, const Canvas<3> &canvas, const Projection &projection,
                    unsigned char *tops) {
    draw_plain(source, canvas, projection, tops);
}
void draw_landscape(Surface *source, const Canvas<4> &canvas, const Projection &projection,
                    unsigned char *tops) {
    draw_plain(source, canvas, projection, tops);
}
}  // namespace plain

}  // namespace kelvaron::views

using namespace kelvaron;
using namespace kelvaron::views;

extern "C" void view_perspective(Surface *source, const DisplayBuffer *display, float tilt) {
    const float theta = tilt_radians(tilt);
    if (source == nullptr) return;
    const auto layout = read_layout(display);
    if (!layout || source->w < layout->w || source->h < layout->h) return;
    with_canvas(*layout, [&](const auto &canvas) { draw_landscape(source, canvas, theta); });
}

// Draws one span; the parts of it outside the display are dropped.
extern "C" void draw_column_span(const DisplayBuffer *display, const Pixel *pixel, int x, int top,
                                 int bottom, int red_offset, int green_offset, int blue_offset) {
    if (pixel == nullptr) return;
    auto layout = read_layout(display);
    if (!layout || x < 0 || x >= layout->w || bottom < 0) return;
    const int bpp = layout->bytes_per_pixel;
    const auto inside = [bpp](int offset) { return offset >= 0 && offset < bpp; };
    if (!inside(red_offset) || !inside(green_offset) || !inside(blue_offset)) return;
    layout->offsets = {red_offset, green_offset, blue_offset};
    // A span reaching below the display ends where the display does, with no blend either way;
    // one reaching above it starts at row 0; one whose top lies below its bottom fills nothing.
    const int32_t clipped_bottom = std::min(bottom, layout->h * 256);
    const int32_t clipped_top = std::clamp(top, 0, clipped_bottom);
    with_canvas(*layout, [&](const auto &canvas) {
        draw_span(canvas, *pixel, x, clipped_top, clipped_bottom);
    });
}
