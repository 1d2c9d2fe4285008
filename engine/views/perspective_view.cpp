// The tilted landscape. Surface rows are drawn near to far as vertical spans, one per Pixel that
// rises above everything drawn so far in its display column; the column tops that record how far
// up each column is painted live in the Surface's spare last row, so the view allocates nothing.
// Its rules (projection, shading, edge blend, sky) are those of view_rules.h, which the strips of
// landscape_strips draw by too: on x86-64-v3 and v4, displays at least a strip wide are drawn
// sixteen columns at a time; every other display, and every display on other processors, span by
// span as described here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pixels/convert.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "views/display.h"
#include "views/landscape_strips.h"
#include "views/perspective_paths.h"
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
                                  int first_column = 0) {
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

// Four columns at a time, on the handheld's display.
//
// draw_columns reads its Surface a column at a time, a Surface row apart, and writes a display
// pixel as three byte stores. On the handheld each store that misses the cache (the display is
// written, never read, so it is never in the cache) takes a place of its own in a write buffer of
// four, and the core waits whenever the buffer is full. Four display columns of a 3-byte display
// are twelve bytes of every display row, three whole words: the quads below walk four columns
// together, Surface row by Surface row, draw their spans into a scratch of one word per display
// pixel, small enough to stay in the cache, and then write each display row's twelve bytes as
// three word stores. The columns beyond the last whole quad are left to draw_columns.

// Display columns a quad draws.
constexpr int quad_width = 4;

// The tallest display the quads draw; taller ones are drawn column by column.
constexpr int quad_rows = 1024;

// Display rows a quad keeps before it writes them out: a power of two.
constexpr int quad_ring = 64;

// The hidden test as the quads make it: a Pixel shows, projected_top (p, z, acc) < top, exactly
// when its position before the last shift, t = ((z * cos16) >> 8) + acc, is at least
// shown_from (base, top). So a quad keeps one limit per column and tests a Pixel with one
// comparison. A column's first top lies below the display, where every Pixel shows: its limit
// is 0.
// Proof: projected_top is base - s with s = t >> 8, 0 <= s < 2^24, and base - s < top exactly
// when s >= m = base - top + 1. A top that a span leaves is clamped to 0 or more and is at most
// base, so 1 <= m <= base + 1, and t >> 8 >= m exactly when t >= m * 256, which fits 32 bits for
// base + 1 < 2^24: every display of at most 65536 rows.
KELVARON_INLINE uint32_t shown_from(int32_t base, int32_t top) {
    return static_cast<uint32_t>(base - top + 1) << 8;
}

// A display word's bytes 0 and 2, the two halves of a word, and its byte 1.
constexpr uint32_t outer_bytes = 0x00ff00ffu, middle_byte = 0x0000ff00u;

// The edge blend of rules::blend on display words: every byte of colour and old is one channel,
// and the blend treats each channel alike; byte 3 of both words is 0 and stays 0. Each channel's
// v = c * frac + old * (255 - frac) is taken as old * 255 + (c - old) * frac, bytes 0 and 2
// together in one multiply, byte 1 in another.
// Proof: v lies in 0..255 * 255 = 65025 < 2^16 for every channel. For bytes 0 and 2 as words
// O = o0 + o2 * 2^16 and C = c0 + c2 * 2^16, (O << 8) - O + (C - O) * frac is congruent modulo
// 2^32 to v0 + v2 * 2^16, whatever the signs of c0 - o0 and c2 - o2, and that value lies in
// 0..2^32 - 1, so the 32-bit result is exactly it: v0 in the low half, v2 in the high one, and
// (x >> 8) & outer_bytes keeps v0 >> 8 and v2 >> 8 in bytes 0 and 2. For byte 1, in place,
// the same steps give v1 * 2^8 < 2^24, and (x >> 8) & middle_byte keeps (v1 >> 8) << 8.
KELVARON_INLINE uint32_t blend_word(uint32_t colour, uint32_t old, uint32_t frac) {
    const uint32_t co = colour & outer_bytes, oo = old & outer_bytes;
    const uint32_t cm = colour & middle_byte, om = old & middle_byte;
    const uint32_t outer = (oo << 8) - oo + (co - oo) * frac;
    const uint32_t middle = (om << 8) - om + (cm - om) * frac;
    return ((outer >> 8) & outer_bytes) | ((middle >> 8) & middle_byte);
}

// Lit colours as display words, for displays of 3-byte pixels with green in the middle byte.
class DisplayColours {
   public:
    explicit DisplayColours(const ChannelOffsets &o) : offsets_(o) {}

    // Whether red is in byte 2 and blue in byte 0, the other order of the two.
    bool swapped() const { return offsets_.red == 2; }

    // The Pixel's lit colour as a display word, for the display's order of red and blue
    // (Swapped: swapped()). For an intensity of at most unity, red and blue are lit as the two
    // halves of one product and green in place by another.
    // Proof: with i <= 256 every c * i is at most 255 * 256 = 65280 < 2^16, so the halves do not
    // meet, the upper one stays within 32 bits, and (c * i) >> 8 <= 255 needs no saturation;
    // (g << 8) * i < 2^24, and (x >> 8) & middle_byte keeps ((g * i) >> 8) << 8.
    template <bool Swapped>
    KELVARON_INLINE uint32_t lit(const Pixel &p) const {
        const uint32_t i = p.i;
        if (__builtin_expect(i > 256, 0)) return display_word(lit_colour(p), offsets_);
        const uint32_t colour = load_colour(p);
        uint32_t outer = colour & outer_bytes;
        if (Swapped) outer = outer >> 16 | outer << 16;
        return (((outer * i) >> 8) & outer_bytes) |
               ((((colour & middle_byte) * i) >> 8) & middle_byte);
    }

    uint32_t lit(const Pixel &p) const { return swapped() ? lit<true>(p) : lit<false>(p); }

   private:
    ChannelOffsets offsets_;
};

// Whether the quads draw into this display: 3-byte pixels with green in the middle byte, rows
// whose first pixels lie at word boundaries, and at most quad_rows rows.
template <int Bpp>
bool quads_can_draw(const Canvas<Bpp> &canvas) {
    const ChannelOffsets &o = canvas.offsets;
    const auto address = reinterpret_cast<std::uintptr_t>(canvas.pixels);
    return Bpp == 3 && o.green == 1 && o.red + o.blue == 2 && o.red != o.blue &&
           address % 4 == 0 && canvas.pitch % 4 == 0 && canvas.h <= quad_rows;
}

// The four columns of one quad, painted as ColumnPainter paints one column: each column holds
// the colour of its pending row (the row its top lies in, which a later span may still blend
// into) and writes every other row once, when it is final for that column. A display row is
// final for the quad once every column has risen above it; until then the quad keeps it in a
// ring of quad_ring rows of display words, quad_width to a row (each word its pixel's three bytes
// at their channel offsets, byte 3 zero), and writes it out as three words when the ring needs
// its place. The ring stays in the cache: random replacement evicts a line of it in proportion
// to the lines it takes, not to how long they are used.
//
// The columns of a quad seldom lie more than quad_ring rows apart. Where one does rise that far
// above another, the quad writes the lowest rows out before the lower column has finished them,
// and that column then writes its rows from there down straight into the display, byte by byte,
// as the column path does.
class Quad {
   public:
    Quad(uint32_t *ring, uint8_t *display, std::ptrdiff_t pitch, const DisplayColours &colours,
         const Projection &projection, int h)
        : ring_(ring), display_(display), pitch_(pitch), colours_(colours),
          base_(projection.base), cos16_(projection.cos16), h_(h), out_(h) {}

    uint32_t limit(int k) const { return limit_[k]; }
    int32_t top(int k) const { return top_[k]; }

    // The nearest Surface row, at p. Every column starts below the display, so each of its
    // Pixels shows, from its top down to the display's last row with no blend: the rows below
    // every column's first row are written out at once.
    void nearest(const Pixel *p) {
        uint32_t c[quad_width];
        int lowest = 0;  // the lowest of the columns' first rows
        for (int k = 0; k < quad_width; ++k) {
            const uint32_t t = (uint32_t{p[k].z} * cos16_) >> 8;
            top_[k] = rules::clamped(base_ - static_cast<int32_t>(t >> 8));
            limit_[k] = shown_from(base_, top_[k]);
            c[k] = pending_[k] = colours_.lit(p[k]);
            lowest = std::max(lowest, top_[k] >> 8);
        }
        for (int y = h_ - 1; y > lowest; --y) write_row(y, c);
        out_ = lowest + 1;
        for (int k = 0; k < quad_width; ++k) put_rows(k, (top_[k] >> 8) + 1, lowest + 1, c[k]);
    }

    // Where a quad's walk over the Surface rows, near to far, has come: the Surface row at p,
    // which lies acc display rows (16 fraction bits) above the nearest one before heights, and
    // row, one more than that row's number.
    struct Walk {
        const Pixel *p;
        uint32_t acc;
        int row;
    };

    // From a Surface row in which some column's Pixel shows, on through the rows after it, until
    // a row in which none shows, or the last row: the spans of rising ground come in runs of
    // rows, walked here, out of the loop over the hidden rows, whose registers they would take.
    // Swapped is the display's order of red and blue. Leaves walk at the last row it took.
    template <bool Swapped>
    [[gnu::noinline]] void climb(Walk &walk, std::ptrdiff_t pitch, uint32_t sin16) {
        const Pixel *p = walk.p;
        uint32_t acc = walk.acc;
        int row = walk.row;
        for (;;) {
            bool shown = false;
            // Each column's Pixel, the loop unrolled so that every column's state has its place.
            const auto column = [&](int k) KELVARON_INLINE_LAMBDA {
                const uint32_t t = ((uint32_t{p[k].z} * cos16_) >> 8) + acc;
                if (t >= limit_[k]) {
                    show<Swapped>(k, p[k], t);
                    shown = true;
                }
            };
            column(0);
            column(1);
            column(2);
            column(3);
            if (!shown || row == 1) break;
            --row;
            acc += sin16;
            p -= pitch;
        }
        walk = {p, acc, row};
    }

    // The same, for the display's order.
    void climb(Walk &walk, std::ptrdiff_t pitch, uint32_t sin16) {
        if (colours_.swapped()) {
            climb<true>(walk, pitch, sin16);
        } else {
            climb<false>(walk, pitch, sin16);
        }
    }

    // The sky above every column, and every row left written out: the quad is done.
    void finish(uint32_t sky) {
        int highest = h_;  // the highest pending row
        for (int32_t top : top_) highest = std::min(highest, top >> 8);
        // The sky's spans as far as that row; every row above it is sky in every column.
        for (int k = 0; k < quad_width; ++k) span(k, sky, row_top(highest));
        if (highest < h_) {
            for (int k = 0; k < quad_width; ++k) put_rows(k, highest, highest + 1, pending_[k]);
        }
        write_out(highest);
        const uint32_t row[quad_width] = {sky, sky, sky, sky};
        for (int y = highest - 1; y >= 0; --y) write_row(y, row);
    }

   private:
    static constexpr int ring_mask = quad_ring - 1;

    uint32_t *slot(int y) const { return ring_ + (y & ring_mask) * quad_width; }

    // The Pixel of column k shows: its span, up to where it shows.
    template <bool Swapped>
    KELVARON_INLINE void show(int k, const Pixel &p, uint32_t t) {
        const int32_t top = rules::clamped(base_ - static_cast<int32_t>(t >> 8));
        limit_[k] = shown_from(base_, top);
        span(k, colours_.template lit<Swapped>(p), top);
    }

    // A span of colour c (a display word) in column k from top (0 or more, above the column's
    // top, which lies inside the display) down to the column's top: the picture of draw_span.
    KELVARON_INLINE void span(int k, uint32_t c, int32_t top) {
        const int32_t bottom = top_[k];
        top_[k] = top;
        const int first = top >> 8, last = bottom >> 8;
        uint32_t at_last = pending_[k];
        if (rules::blends(last, h_ - 1)) {
            at_last = blend_word(c, at_last, static_cast<uint32_t>(bottom & 0xff));
        }
        if (first == last) {
            pending_[k] = at_last;
            return;
        }
        pending_[k] = c;
        if (__builtin_expect(first + 1 < out_ - quad_ring, 0)) write_out(first + 1 + quad_ring);
        if (__builtin_expect(last >= out_, 0)) {
            put_rows(k, last, last + 1, at_last);
            put_rows(k, first + 1, last, c);
            return;
        }
        // Rows last up to first + 1, all in the ring.
        uint32_t *w = slot(last) + k;
        *w = at_last;
        const int rows = last - first - 1;
        if (__builtin_expect(rows > (last & ring_mask), 0)) {
            put_rows(k, first + 1, last, c);  // across the ring's end
            return;
        }
        for (int n = rows; n > 0; --n) *(w -= quad_width) = c;
    }

    // Column k's rows from..to - 1 (to at most h) are final, in colour c: into the ring, which
    // makes room for them first, or into the display for rows already written out.
    [[gnu::noinline]] void put_rows(int k, int from, int to, uint32_t c) {
        if (from < out_ - quad_ring) write_out(from + quad_ring);
        // The members in locals: the display's byte stores could change them, for all the
        // compiler knows.
        const int ring_end = std::min(to, out_);
        uint32_t *const ring = ring_;
        for (int y = from; y < ring_end; ++y) ring[(y & ring_mask) * quad_width + k] = c;
        const std::ptrdiff_t pitch = pitch_;
        uint8_t *p = display_ + std::max(from, ring_end) * pitch + 3 * k;
        for (int y = std::max(from, ring_end); y < to; ++y, p += pitch) {
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        }
    }

    // Writes out rows from..out_ - 1, from the ring.
    [[gnu::noinline]] void write_out(int from) {
        const uint32_t *const ring = ring_;
        const std::ptrdiff_t pitch = pitch_;
        int y = out_;
        uint8_t *to = display_ + y * pitch;
        while (y > from) {
            --y;
            to -= pitch;
            write_row(to, ring + (y & ring_mask) * quad_width);
        }
        out_ = y;
    }

    // Writes display row y of the quad from its four words, as three words.
    KELVARON_INLINE void write_row(int y, const uint32_t *w) const {
        write_row(display_ + y * pitch_, w);
    }

    // Writes the quad's twelve bytes of the display row at to from its four words.
    static KELVARON_INLINE void write_row(uint8_t *to, const uint32_t *w) {
        const Packed packed = {{w[0] | w[1] << 24, w[1] >> 8 | w[2] << 16, w[2] >> 16 | w[3] << 8}};
        std::memcpy(__builtin_assume_aligned(to, 4), &packed, sizeof packed);
    }

    // Twelve bytes of a display row, stored together.
    struct Packed {
        uint32_t words[3];
    };

    uint32_t *ring_;
    uint8_t *display_;  // the quad's first pixel in display row 0, at a word boundary
    std::ptrdiff_t pitch_;
    DisplayColours colours_;
    int32_t base_;
    uint32_t cos16_;
    int h_;
    int out_;  // rows out_..h - 1 are written out
    uint32_t limit_[quad_width] = {};
    int32_t top_[quad_width] = {row_top(h_), row_top(h_), row_top(h_), row_top(h_)};
    uint32_t pending_[quad_width] = {};
};

// Every whole quad of the display, left to right; returns the first column left undrawn.
template <int Bpp>
int draw_quads(Surface *source, const Canvas<Bpp> canvas, const Projection projection,
               unsigned char *tops_row) {
    if constexpr (Bpp != 3) return 0;
    if (!quads_can_draw(canvas)) return 0;
    const int start = projection.start;
    const uint32_t sin16 = projection.sin16, cos16 = projection.cos16;
    const DisplayColours colours(canvas.offsets);
    const std::ptrdiff_t pitch = source->pitch;
    ColumnTops tops(reinterpret_cast<Pixel *>(tops_row));
    const uint32_t sky_word = colours.lit(sky);
    // Cleared once: a row written out before every column has finished it packs the words the
    // ring holds there, whose byte 3 must be 0 as in every word the quads write.
    uint32_t ring[quad_ring * quad_width] = {};
    int x0 = 0;
    for (; x0 + quad_width <= canvas.w; x0 += quad_width) {
        Quad quad(ring, canvas.at(x0, 0), canvas.pitch, colours, projection, canvas.h);
        if (start >= 0) {
            const Pixel *p = surface_pixel(source, x0, start);
            quad.nearest(p);
            uint32_t acc = 0;
            uint32_t limit0 = quad.limit(0), limit1 = quad.limit(1), limit2 = quad.limit(2),
                     limit3 = quad.limit(3);
            for (int row = start; row > 0; --row) {
                acc += sin16;
                p -= pitch;
                const uint32_t t0 = ((uint32_t{p[0].z} * cos16) >> 8) + acc;
                const uint32_t t1 = ((uint32_t{p[1].z} * cos16) >> 8) + acc;
                const uint32_t t2 = ((uint32_t{p[2].z} * cos16) >> 8) + acc;
                const uint32_t t3 = ((uint32_t{p[3].z} * cos16) >> 8) + acc;
                if (__builtin_expect(t0 >= limit0 || t1 >= limit1 || t2 >= limit2 || t3 >= limit3, 0)) {
                    Quad::Walk walk = {p, acc, row};
                    quad.climb(walk, pitch, sin16);
                    p = walk.p, acc = walk.acc, row = walk.row;
                    limit0 = quad.limit(0), limit1 = quad.limit(1), limit2 = quad.limit(2),
                    limit3 = quad.limit(3);
                }
            }
        }
        for (int k = 0; k < quad_width; ++k) tops.set(x0 + k, quad.top(k));
        quad.finish(sky_word);
    }
    return x0;
}

// The plain path: the whole quads, then the columns left.
template <int Bpp>
void draw_plain(Surface *source, const Canvas<Bpp> &canvas, const Projection &projection,
                unsigned char *tops_row) {
    const int drawn = draw_quads(source, canvas, projection, tops_row);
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
    // The same picture, sooner, where the processor has a build of the strips.
    if constexpr (strips_compiled) {
        if (draw_strips(source, canvas, projection, reinterpret_cast<unsigned char *>(tops_row))) {
            return;
        }
    }

    draw_plain(source, canvas, projection, reinterpret_cast<unsigned char *>(tops_row));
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
