// The perspective view on a 3-byte display, four columns at a time: the plain path's route for
// the handheld's display, where the column path (perspective_view.cpp) spends most of its time
// waiting on memory.
//
// The column path writes every display pixel as three byte stores. The display is written and
// never read, so it is never in the cache, and on the handheld each store that misses the cache
// takes one of the write buffer's four places and 12 cycles to drain: the core waits for the
// buffer more than a cycle in five. Four display columns are twelve bytes of every display row,
// three whole words. So a quad walks four columns together, Surface row by Surface row, near to
// far, and paints each column as ColumnPainter paints one: the column holds the colour of its
// pending row (the row its top lies in, which a later span may still blend into) and writes
// every other row once, when it is final for that column. A display row is final for the quad
// once all four columns have risen above it; until then the quad keeps it in a ring of ring_rows
// rows of display words, four to a row (each word its pixel's three bytes at their channel
// offsets, byte 3 zero), and writes it out as three words when the ring needs its place.
//
// The cache chooses the line to evict at random, so every line the ring takes is a line that the
// Surface rows streaming in may evict, whatever its use: a ring a few dozen rows tall misses a
// fraction as often as a scratch as tall as the display. The columns of a quad seldom lie as far
// apart as the ring is tall. Where one does rise that far above another,
// the quad writes out the lowest rows before the lower column has finished them, and that
// column then writes its rows from there down straight into the display, byte by byte, as the
// column path does.
//
// Walking four columns together also reads each Surface row's four Pixels from one or two cache
// lines at a time, where the column path reads a column, a line for every Pixel. The loop over
// the rows tests the four Pixels against their columns' limits (shown_from) and does no more
// where none shows, nearly two rows in three; rows where some column shows come in runs as the
// ground rises (seventeen rows on average in the demo), which the quad climbs in a function of
// its own, whose registers the test loop does not have to give up. The nearest row, whose spans
// all reach down past the display's bottom, and the sky, which every column ends with, are
// whole rows of the same four words: written out at once, not kept in the ring.
#include "views/perspective_quads.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kelvaron::views::quads {
namespace {

// Display rows a quad keeps before it writes them out: a power of two.
constexpr int ring_rows = 64;

// One quad: its four columns' tops, limits and pending colours, and its ring.
class Quad {
   public:
    Quad(uint32_t *ring, uint8_t *display, std::ptrdiff_t pitch, const LitWords &colours,
         const Projection &projection, int h)
        : ring_(ring),
          display_(display),
          pitch_(pitch),
          colours_(colours),
          base_(projection.base),
          cos16_(projection.cos16),
          h_(h),
          out_(h) {}

    uint32_t limit(int k) const { return limit_[k]; }

    // Where a quad's walk over the Surface rows has come: the Surface row at p, which lies acc
    // display rows (16 fraction bits) above the nearest one before heights, and row, one more
    // than that row's number.
    struct Walk {
        const Pixel *p;
        uint32_t acc;
        int row;
    };

    // The nearest Surface row, at p. Every column starts below the display, so each of its
    // Pixels shows, from its top down to the display's last row with no blend: the rows below
    // every column's first row are written out at once.
    void nearest(const Pixel *p) {
        int lowest = 0;  // the lowest of the columns' first rows
        for (int k = 0; k < width; ++k) {
            const uint32_t t = (uint32_t{p[k].z} * cos16_) >> 8;
            top_[k] = rules::clamped(base_ - static_cast<int32_t>(t >> 8));
            limit_[k] = shown_from(base_, top_[k]);
            pending_[k] = colours_.lit(p[k]);
            lowest = std::max(lowest, top_[k] >> 8);
        }
        write_rows(lowest + 1, h_, pending_);
        out_ = lowest + 1;
        for (int k = 0; k < width; ++k) put_rows(k, (top_[k] >> 8) + 1, lowest + 1, pending_[k]);
    }

    // From a Surface row in which some column's Pixel shows, on through the rows after it, until
    // a row in which none shows, or the last row; leaves walk at the last row it took.
    void climb(Walk &walk, std::ptrdiff_t pitch, uint32_t sin16) {
        if (colours_.swapped()) {
            climb<true>(walk, pitch, sin16);
        } else {
            climb<false>(walk, pitch, sin16);
        }
    }

    // The column tops, before the sky, to the four 32-bit integers at tops.
    void copy_tops(unsigned char *tops) const { std::memcpy(tops, top_, sizeof top_); }

    // The sky above every column, and every row left written out: the quad is done.
    void finish(uint32_t sky) {
        int highest = h_;  // the highest pending row
        for (const int32_t top : top_) highest = std::min(highest, top >> 8);
        // The sky's spans as far as that row; every row above it is sky in every column.
        for (int k = 0; k < width; ++k) span(k, sky, row_top(highest));
        if (highest < h_) {
            for (int k = 0; k < width; ++k) put_rows(k, highest, highest + 1, pending_[k]);
        }
        write_out(highest);
        const uint32_t row[width] = {sky, sky, sky, sky};
        write_rows(0, highest, row);
    }

   private:
    static constexpr int ring_mask = ring_rows - 1;

    uint32_t *slot(int y) const { return ring_ + (y & ring_mask) * width; }

    // climb for the display's order of red and blue, out of the loop over the hidden rows.
    template <bool Swapped>
    [[gnu::noinline]] void climb(Walk &walk, std::ptrdiff_t pitch, uint32_t sin16) {
        const Pixel *p = walk.p;
        uint32_t acc = walk.acc;
        int row = walk.row;
        for (;;) {
            bool shown = false;
            // Each column's Pixel, unrolled so that every column's state has its own place.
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
        if (__builtin_expect(first + 1 < out_ - ring_rows, 0)) write_out(first + 1 + ring_rows);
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
        for (int n = rows; n > 0; --n) *(w -= width) = c;
    }

    // Column k's rows from..to - 1 (to at most h) are final, in colour c: into the ring, which
    // makes room for them first, or into the display for rows already written out.
    [[gnu::noinline]] void put_rows(int k, int from, int to, uint32_t c) {
        if (from < out_ - ring_rows) write_out(from + ring_rows);
        // The members in locals: the display's byte stores could change them, for all the
        // compiler knows.
        const int ring_end = std::min(to, out_);
        uint32_t *const ring = ring_;
        for (int y = from; y < ring_end; ++y) ring[(y & ring_mask) * width + k] = c;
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
            write_row(to, ring + (y & ring_mask) * width);
        }
        out_ = y;
    }

    // Twelve bytes of a display row: the first three bytes of each of the quad's four words.
    struct Packed {
        uint32_t words[3];
    };
    // Words in place of display bytes, which they may alias.
    using DisplayWord = uint32_t __attribute__((may_alias));
    struct [[gnu::may_alias]] DisplayPacked {
        uint32_t words[3];
    };

    static KELVARON_INLINE Packed pack(const uint32_t *w) {
        return {{w[0] | w[1] << 24, w[1] >> 8 | w[2] << 16, w[2] >> 16 | w[3] << 8}};
    }

    // Writes the quad's twelve bytes of the display row at to, a word boundary, from its four
    // words.
    static KELVARON_INLINE void write_row(uint8_t *to, const uint32_t *w) {
        const Packed packed = pack(w);
        auto *out = static_cast<DisplayWord *>(__builtin_assume_aligned(to, 4));
        out[0] = packed.words[0];
        out[1] = packed.words[1];
        out[2] = packed.words[2];
    }

    // Writes rows from..to - 1 of the quad, all alike, from the four words w. The row is
    // copied from memory, which the compiler does with one load and one store of three registers
    // each (twelve bytes that reach the display as one transfer where they lie in one 16-byte
    // block), where from registers it stores them in two parts.
    void write_rows(int from, int to, const uint32_t *w) {
        const Packed packed = pack(w);
        std::memcpy(&alike_, &packed, sizeof alike_);
        uint8_t *p = display_ + from * pitch_;
        for (int y = from; y < to; ++y, p += pitch_) {
            *static_cast<DisplayPacked *>(__builtin_assume_aligned(p, 4)) = alike_;
        }
    }

    uint32_t *ring_;
    uint8_t *display_;  // the quad's first pixel in display row 0, at a word boundary
    std::ptrdiff_t pitch_;
    LitWords colours_;
    int32_t base_;
    uint32_t cos16_;
    int h_;
    int out_;  // rows out_..h - 1 are written out
    uint32_t limit_[width] = {};
    int32_t top_[width] = {row_top(h_), row_top(h_), row_top(h_), row_top(h_)};
    uint32_t pending_[width] = {};
    DisplayPacked alike_;  // the row write_rows writes
};

}  // namespace

bool can_draw(const Canvas<3> &canvas) {
    const ChannelOffsets &o = canvas.offsets;
    const auto address = reinterpret_cast<std::uintptr_t>(canvas.pixels);
    return o.green == 1 && o.red + o.blue == 2 && o.red != o.blue && address % 4 == 0 &&
           canvas.pitch % 4 == 0 && canvas.h <= max_rows;
}

int draw(const Surface *source, const Canvas<3> &canvas, const Projection &projection,
         unsigned char *tops) {
    if (!can_draw(canvas)) return 0;
    const int start = projection.start;
    const uint32_t sin16 = projection.sin16, cos16 = projection.cos16;
    const LitWords colours(canvas.offsets);
    const std::ptrdiff_t pitch = source->pitch;
    const uint32_t sky_word = colours.lit(sky);
    // Cleared once: a row written out before every column has finished it packs the words the
    // ring holds there, whose byte 3 must be 0 as in every word the quads write.
    uint32_t ring[ring_rows * width] = {};
    int x0 = 0;
    for (; x0 + width <= canvas.w; x0 += width) {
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
                if (__builtin_expect(t0 >= limit0 || t1 >= limit1 || t2 >= limit2 || t3 >= limit3,
                                     0)) {
                    Quad::Walk walk = {p, acc, row};
                    quad.climb(walk, pitch, sin16);
                    p = walk.p, acc = walk.acc, row = walk.row;
                    limit0 = quad.limit(0), limit1 = quad.limit(1), limit2 = quad.limit(2),
                    limit3 = quad.limit(3);
                }
            }
        }
        quad.copy_tops(tops + sizeof(int32_t) * x0);
        quad.finish(sky_word);
    }
    return x0;
}

}  // namespace kelvaron::views::quads
