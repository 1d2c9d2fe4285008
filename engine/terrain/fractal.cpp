// Fractal terrain: a height field by midpoint displacement of the diamond-square family.
//
// Heights are first drawn at random on a coarse grid; then at every level the spacing halves and
// each new point takes the mean of four neighbours plus a random offset whose range shrinks by the
// roughness factor. The surface may have any size: the last row and column are seeded and refined
// as extra grid lines, and every read outside the surface is clamped to its border. Every
// displacement makes exactly one draw from the context's random source, in a fixed order, so a
// reseeded context reproduces the same landscape.
//
// A level is built in six passes over lattices of points. No point of a pass reads another point
// of the same pass (only, at the borders, itself before it moves), so the draws of a whole pass
// can be made ahead, in batches, before the points that use them.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "pixels/convert.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "pixels/random_batch.h"
#include "terrain/ground.h"
#include "terrain/terrain.h"
#include "terrain/terrain_paths.h"

namespace {

using kelvaron::kGround;

// Calls fn(v) for v = first, first + step, ... while v <= last. Counting in 64 bits keeps the last
// step from overflowing however large the step is.
template <class Fn>
void for_each_step(int first, int step, int last, Fn fn) {
    for (int64_t v = first; v <= last; v += step) fn(static_cast<int>(v));
}

// How many values for_each_step visits.
int64_t count_steps(int first, int step, int last) {
    return last < first ? 0 : (int64_t{last} - first) / step + 1;
}

// Height units to z steps: a single-precision product, truncated toward zero.
int to_steps(float units) {
    return kelvaron::trunc_to_int(units * 256.0f);
}

// A grid spacing below 1 would never advance; it builds as 1.
int valid_spacing(int spacing) {
    return std::max(spacing, 1);
}

// The spacing of the seed grid for a tile size. Each level halves the spacing of the one before,
// so the levels meet the seed grid only when its spacing is a power of two; any other would leave
// most heights ungenerated. The largest power of two not above the tile size serves: powers of two
// build as they always have, and no other size gets coarser seeds than it asked for.
int seed_spacing(int tile_size) {
    return static_cast<int>(std::bit_floor(static_cast<unsigned>(valid_spacing(tile_size))));
}

// The bound a displacement of this range draws below: 2 × range as the random source takes it,
// unsigned and wrapping (a negative range gives a huge bound). A zero range still draws, below 10,
// to keep the sequence aligned with other ranges; range INT_MIN, which wraps to 0, takes the
// largest bound.
uint32_t draw_bound(int range) {
    if (range == 0) return 10;
    const uint32_t bound = static_cast<uint32_t>(range) * 2u;
    return bound != 0 ? bound : UINT32_MAX;
}

// The offset a draw gives: -range .. range - 1, or nothing for a zero range.
int64_t offset_of(uint32_t draw, int range) {
    return range == 0 ? 0 : int64_t{draw} - range;
}

// A value moved by an offset, clamped to the range of z.
uint16_t displaced(int64_t value, int64_t offset) {
    return static_cast<uint16_t>(std::clamp<int64_t>(value + offset, 0, 65535));
}

// The offset a draw gives a height (0 .. 65535), kept within ±65536: beyond that every height
// clamps to the same end of the range as with the offset itself. So a height and its offset add
// up in an int, with no wider arithmetic per point.
int32_t height_offset(uint32_t draw, int range) {
    return static_cast<int32_t>(std::clamp<int64_t>(offset_of(draw, range), -65536, 65536));
}

// A height moved by a height offset, clamped to the range of z.
uint16_t displaced_height(int32_t height, int32_t offset) {
    return static_cast<uint16_t>(std::clamp(height + offset, 0, 65535));
}

// The floor of the mean of four values, in a type wide enough for their sum.
template <class Int>
KELVARON_INLINE Int average4(Int h1, Int h2, Int h3, Int h4) {
    return (h1 + h2 + h3 + h4) >> 2;
}

// How the draws of a run are made: in batches by random_fill_below (in vector lanes where the
// processor has them), or, for a run clear of the states random_fill_clear cannot follow, by it,
// as this processor makes them or as the handheld does (plain).
enum class Draws { batches, clear, plain };

// The offsets of a run of displacements with one range, drawn ahead in batches from a random
// stream of its own: a copy of a context's generator state, which the run advances by exactly
// `count` draws, as many as it has displacements (stream() gives it back afterwards).
class Offsets {
   public:
    static constexpr int kBatch = 256;

    // Unless the draws come in batches, a run of at least this many draws with a range of at most
    // 2^30 either way is checked once for being clear of the states random_fill_clear cannot
    // follow, which then makes its draws, the range already taken off: a run of random draws
    // meets such a state about once in 2^30 draws.
    static constexpr int64_t kClearRun = 64;

    Offsets(const RenderContext &stream, int range, int64_t count, Draws draws)
        : stream_(stream),
          range_(range),
          bound_(draw_bound(range)),
          left_(count),
          // A draw is below 2^18 (random_below's blend is shifted right by 14), so for a range of
          // at most 2^30 either way a draw less the range fits an int: the draws are kept as
          // they come, and the range is taken off where they are used.
          bias_(range != 0 && range >= -(1 << 30) && range <= (1 << 30) ? range : 0) {
        if (draws == Draws::batches || bias_ == 0 || count < kClearRun) return;
        divider_ = kelvaron::random_divider(bound_);
        if (!divider_.valid || kelvaron::random_clear_draws(&stream_) < count) return;
        clear_ = draws == Draws::plain ? kelvaron::plain::random_fill_clear
                                       : kelvaron::random_fill_clear;
        bias_ = 0;
    }

    // What to take off each of the values take() gives to make it an offset.
    int32_t bias() const { return bias_; }

    // The offsets, less bias(), of the next count (at most kBatch) displacements of the run, side
    // by side.
    const int32_t *take(int count) {
        if (drawn_ - next_ < count) draw_more(count);
        const int32_t *taken = offsets_ + next_;
        next_ += count;
        return taken;
    }

    // The stream's state once every draw of the run is made.
    const RenderContext &stream() const { return stream_; }

   private:
    // Moves the offsets not yet taken to the front and draws new ones after them: as many as the
    // batch holds, or, where they are drawn one after another, as many as `count` needs, so that
    // runs that take whole rows leave none to move.
    void draw_more(int count) {
        const int kept = drawn_ - next_;
        std::copy(offsets_ + next_, offsets_ + drawn_, offsets_);
        const int more =
            static_cast<int>(std::min<int64_t>((clear_ != nullptr ? count : kBatch) - kept, left_));
        int32_t *offsets = offsets_ + kept;
        if (clear_ != nullptr) {
            clear_(&stream_, divider_, static_cast<uint32_t>(range_), offsets, more);
        } else {
            auto *draws = reinterpret_cast<uint32_t *>(offsets);  // converted in place, if at all
            kelvaron::random_fill_below(&stream_, bound_, draws, more);
            if (range_ == 0) {
                std::fill_n(offsets, more, 0);
            } else if (bias_ == 0) {
                for (int k = 0; k < more; ++k) offsets[k] = height_offset(draws[k], range_);
            }
        }
        left_ -= more;
        next_ = 0;
        drawn_ = kept + more;
    }

    RenderContext stream_;
    int range_;
    uint32_t bound_;
    int64_t left_;  // draws not yet made
    int32_t bias_;
    kelvaron::ClearDivider divider_{};
    // The random_fill_clear that makes the draws of a clear run, or none.
    void (*clear_)(RenderContext *, const kelvaron::ClearDivider &, uint32_t, int32_t *,
                   int) = nullptr;
    int next_ = 0, drawn_ = 0;
    int32_t offsets_[kBatch];
};

// A height kept in memory that holds pixels, read and written as a height.
using Height = uint16_t __attribute__((may_alias));

// Paints the pixel at `to` as one of a built landscape, the ground's colour, alpha and intensity
// and its height, and moves `to` on to the next. The pixel goes as one 64-bit value kept whole in
// registers (the empty asm), through a pointer that steps after it: on the handheld one two-word
// store, which its write buffer takes as one entry, where a compiler left alone may make two.
KELVARON_INLINE void paint_next(Pixel *&to, uint32_t height) {
    uint64_t pixel = kelvaron::kGroundColour | uint64_t{kGround.i | height << 16} << 32;
    asm("" : "+r"(pixel));
    kelvaron::store_pixel(*to, pixel);
    ++to;
    asm("" : "+r"(to));
}

// Where a build keeps the heights while it generates them. row(y) is the address of the height of
// column 0 of row y (0 <= y < h); the heights of a row lie kBytes apart.
//
// In the pixels' own z fields: terrain_generate, and terrain_build where the cache is large.
struct PixelHeights {
    using Value = uint16_t;  // the z field itself
    static constexpr std::ptrdiff_t kBytes = sizeof(Pixel);
    Surface *surface;

    unsigned char *row(int y) const {
        return reinterpret_cast<unsigned char *>(&surface_pixel(surface, 0, y)->z);
    }
};

// In a plane of 16-bit heights kept in the surface's own pixels: row y of the plane in the last
// quarter of pixel row y. A level's rows then take a quarter of the cache lines they take in the
// pixels, and a surface that is a view keeps its plane within its own pixels. For terrain_build
// where the cache is small, which paints every pixel from the plane once its row of heights is
// read no more (Painter).
struct PlaneHeights {
    using Value = Height;
    static constexpr std::ptrdiff_t kBytes = sizeof(Height);
    Surface *surface;

    unsigned char *row(int y) const {
        return reinterpret_cast<unsigned char *>(surface_pixel(surface, 0, y)) +
               3 * std::ptrdiff_t{surface->w} * kBytes;
    }
};

// One refinement level: new points lie s pixels from the neighbours they are averaged from.
template <class Heights>
struct Level {
    Heights heights;
    int s;
    int range;  // displacement range in z steps
    int last_x, last_y;
    bool lanes;    // the finest level's interior in vector lanes, where the processor has them
    bool rowwise;  // the centres and grid lines row by row together (refine_level)
    Draws draws;   // how runs of draws are made (Offsets)

    Surface *surface() const { return heights.surface; }

    // Row y, clamped to the surface.
    unsigned char *row(int y) const { return heights.row(std::clamp(y, 0, last_y)); }
};

// What the mean of a point may read, as offsets in bytes from the point's height: the rows s above
// and below (clamped to the surface) and the columns to the left and right (clamped or mirrored
// at the borders).
struct Neighbours {
    std::ptrdiff_t up, down, left, right;
};

// Reads the memory at p and throws the value away, so that a data cache that takes in a line only
// on a read (the handheld's) holds p's line before it is written: a store that misses the cache
// goes to memory on its own, and the line would be read in anyway moments later for the next
// pass's neighbours. Where the cache takes lines in on writes too, nothing.
KELVARON_INLINE void touch([[maybe_unused]] const void *p) {
#if KELVARON_SMALL_CACHE
    const uint32_t word = *static_cast<const volatile uint8_t *>(p);
    asm volatile("" ::"r"(word));
#endif
}

// The four ways a pass averages a point's neighbours, each as the sum of the four heights
// (average4's, so the same floor of the mean) split into a part on either side of the point and
// a part in its column: side(at, across, n) is the part in the column `across` bytes away, and
// middle(at, n) the rest; at(offset) gives the height at that offset from the point. The next
// point of a pass's row lies 2s to the right, so its left part is this point's right part,
// which a run reads once. Heights all, so the sums fit an int.
struct Across {  // on a border row: its two neighbours on the row, each counted twice
    template <class At>
    static KELVARON_INLINE int side(At at, std::ptrdiff_t across, const Neighbours &) {
        return 2 * at(across);
    }
    template <class At>
    static KELVARON_INLINE int middle(At, const Neighbours &) {
        return 0;
    }
};
struct Along {  // on the border column: its two neighbours on it, each counted twice
    template <class At>
    static KELVARON_INLINE int side(At, std::ptrdiff_t, const Neighbours &) {
        return 0;
    }
    template <class At>
    static KELVARON_INLINE int middle(At at, const Neighbours &n) {
        return 2 * (at(n.up) + at(n.down));
    }
};
struct Corners {  // a square's centre: the corners above and below on either side
    template <class At>
    static KELVARON_INLINE int side(At at, std::ptrdiff_t across, const Neighbours &n) {
        return at(n.up + across) + at(n.down + across);
    }
    template <class At>
    static KELVARON_INLINE int middle(At, const Neighbours &) {
        return 0;
    }
};
struct Cross {  // a grid line's midpoint: left, right, up and down
    template <class At>
    static KELVARON_INLINE int side(At at, std::ptrdiff_t across, const Neighbours &) {
        return at(across);
    }
    template <class At>
    static KELVARON_INLINE int middle(At at, const Neighbours &n) {
        return at(n.up) + at(n.down);
    }
};

// A point's mean from its parts.
template <class Mean, class At>
KELVARON_INLINE int mean_of(int left, At at, const Neighbours &n, int right) {
    return (Mean::middle(at, n) + left + right) >> 2;
}

// The heights around the height at p, at offsets in bytes, and a store of the height at p, where
// Heights keeps them.
template <class Heights>
KELVARON_INLINE auto heights_around(const unsigned char *p) {
    return [p](std::ptrdiff_t bytes) KELVARON_INLINE_LAMBDA {
        return int{*reinterpret_cast<const typename Heights::Value *>(p + bytes)};
    };
}
template <class Heights>
KELVARON_INLINE void store_height(unsigned char *p, uint16_t height) {
    *reinterpret_cast<typename Heights::Value *>(p) = height;
}

// The points of one pass: rows first_y, first_y + 2s, ... up to last_y, and in each the columns
// first_x, first_x + 2s, ... up to last_x.
struct Lattice {
    int first_x, last_x, first_y, last_y;
};

#if KELVARON_VECTOR_UNIT
// The finest level (s = 1) holds three quarters of the points. In the interior of a row, its
// square centres and grid line midpoints go through vector lanes: eight pixels at a time, with a
// point in every even lane; the odd lanes' pixels are written back as they were. That pays in
// registers of 256 bits or more (x86-64-v3 and v4); 128-bit ones (NEON, the x86-64 baseline)
// take eight 64-bit lanes apart for more than the plain loop costs, and take the plain path.
namespace lanes {

using Words = uint64_t __attribute__((vector_size(64)));  // eight pixels
using Heights = int64_t __attribute__((vector_size(64)));
using Points = int32_t __attribute__((vector_size(16)));  // a value for each of the four points
constexpr int kPixels = 8, kPoints = kPixels / 2;

// (Filled through a reference: a function returning a wide vector would change the ABI of the
// clone that has no such registers.)
void load(Words &words, const Pixel *pixels) {
    std::memcpy(&words, pixels, sizeof words);
}

void add_heights(Heights &sum, const Words &words) {
    sum += reinterpret_cast<Heights>(words >> 48);
}

// Displaces the points x, x + 2, ... from their sum of four neighbour heights, the four points in
// the even lanes of the pixels from x on, and returns the number displaced: as many as the whole
// groups of four of count that lie at least two pixels from the last column.
template <class Mean>
KELVARON_INLINE int refine(Pixel *row, const Pixel *up, const Pixel *down, int64_t x,
                           int64_t last_x, const int32_t *offsets, int32_t bias, int count) {
    uint64_t left;  // the first point's left neighbour, as the last of the pixels before x
    std::memcpy(&left, row + x - 1, sizeof left);
    Words before = Words{} + left;
    int done = 0;
    for (; done + kPoints <= count && x + kPixels <= last_x; done += kPoints, x += kPixels) {
        Words here, a, b;
        load(here, row + x);
        Heights sum = {};
        if constexpr (std::is_same_v<Mean, Corners>) {
            load(a, up + x - 1), add_heights(sum, a);
            load(a, up + x + 1), add_heights(sum, a);
            load(a, down + x - 1), add_heights(sum, a);
            load(a, down + x + 1), add_heights(sum, a);
        } else {
            load(a, up + x), add_heights(sum, a);
            load(b, down + x), add_heights(sum, b);
            // The row's left and right neighbours, shifted into place from the pixels already
            // loaded: loading them again would meet the previous group's store.
            add_heights(sum, __builtin_shufflevector(before, here, 7, 8, 9, 10, 11, 12, 13, 14));
            add_heights(sum, __builtin_shufflevector(here, here, 1, 2, 3, 4, 5, 6, 7, 0));
        }
        Points four;  // the points' offsets, spread to the even lanes
        std::memcpy(&four, offsets + done, sizeof four);
        const Heights offset =
            __builtin_convertvector(__builtin_shufflevector(four, four, 0, 0, 1, 1, 2, 2, 3, 3),
                                    Heights) -
            bias;
        Heights z = (sum >> 2) + offset;
        z = z < 0 ? 0 : z > 65535 ? 65535 : z;
        // The points' heights replaced, everything else kept.
        constexpr uint64_t kZ = 0xffff000000000000u;
        constexpr Words kPointZ = {kZ, 0, kZ, 0, kZ, 0, kZ, 0};
        const Words out = (here & ~kPointZ) | ((reinterpret_cast<Words>(z) << 48) & kPointZ);
        std::memcpy(row + x, &out, sizeof out);
        before = here;
    }
    return done;
}

}  // namespace lanes
#endif

// Paints the rows of a landscape built over a plane (PlaneHeights) from it, top down, each pixel
// once: the ground with its height. A row may be painted once its heights are final and are read
// no more. Left to right: painting pixel x overwrites the heights of the row's last quarter,
// 6w + 2x' in 8x .. 8x + 7, x' from 4x - 3w to 4x - 3w + 3 <= x for every x < w, so the heights
// of pixels painted already or (x' = x, when x = w - 1) of the pixel itself, read before.
//
// The finest level, refining top down, hands it rows as it finishes them (allow), and its grid
// line runs paint two pixels a point of the rows it allows (refine_row): the stores then go out
// while the core works on the points, and they meet the rows' last quarters in the cache. The
// rows left are painted at the end (finish).
class Painter {
   public:
    explicit Painter(Surface *surface) : surface_(surface), plane_{surface} {}

    // Rows above `last` have their final heights, which are read no more.
    void allow(int last) {
        last_ = last;
        if (ready_ == 0 && row_ < last_) ready_ = surface_->w - column_;
    }

    // The pixels of the current row that may be painted now, from `to`, their heights from
    // `from`; advance() takes the count painted.
    int ready() const { return ready_; }
    Pixel *to() const { return surface_pixel(surface_, column_, row_); }
    const Height *from() const {
        return reinterpret_cast<const Height *>(plane_.row(row_)) + column_;
    }
    void advance(int painted) {
        column_ += painted;
        ready_ -= painted;
        if (ready_ == 1) {  // the last pixel of a row, which a run paints no pair of
            Pixel *last = to();
            paint_next(last, *from());
            ++column_, ready_ = 0;
        }
        if (column_ == surface_->w) {
            column_ = 0, ++row_;
            if (row_ < last_) ready_ = surface_->w;
        }
    }

    // Paints every row not painted yet: at the end, when no height is read any more.
    void finish() {
        for (; row_ < surface_->h; ++row_, column_ = 0) {
            const auto *heights = reinterpret_cast<const Height *>(plane_.row(row_));
            Pixel *to = surface_pixel(surface_, column_, row_);
            for (int x = column_; x < surface_->w; ++x) paint_next(to, heights[x]);
        }
    }

   private:
    Surface *surface_;
    PlaneHeights plane_;
    int last_ = 0;              // rows above it may be painted
    int row_ = 0, column_ = 0;  // the next pixel to paint
    int ready_ = 0;             // pixels of row_ from column_ that may be painted now
};

// The plain path displaces the points one by one (refine_row): none here.
namespace plain {
inline int refine(Pixel *, const Pixel *, const Pixel *, int64_t, int64_t, const int32_t *, int32_t,
                  int) {
    return 0;
}
}  // namespace plain

KELVARON_CHOOSE(int, refine_centres,
                (Pixel * row, const Pixel *up, const Pixel *down, int64_t x, int64_t last_x,
                 const int32_t *offsets, int32_t bias, int count),
                (row, up, down, x, last_x, offsets, bias, count), plain::refine,
                plain::refine, lanes::refine<Corners>, lanes::refine<Corners>)

KELVARON_CHOOSE(int, refine_lines,
                (Pixel * row, const Pixel *up, const Pixel *down, int64_t x, int64_t last_x,
                 const int32_t *offsets, int32_t bias, int count),
                (row, up, down, x, last_x, offsets, bias, count), plain::refine,
                plain::refine, lanes::refine<Cross>, lanes::refine<Cross>)

// Displaces the lattice's points on row y, left to right, each from its mean. The columns s to
// either side are the neighbours; left of column 0 the grid is mirrored (onto column s), beyond
// the last column it is clamped. Only the first and the last point can lie that close to the
// border, so the points between them read their neighbours directly.
template <class Mean, class Heights>
void refine_row(const Level<Heights> &level, const Lattice &lattice, int y, Offsets &offsets,
                Painter *painter = nullptr) {
    constexpr std::ptrdiff_t kBytes = Heights::kBytes;
    const int s = level.s, last_x = level.last_x;
    const int64_t step = 2 * int64_t{s}, last = lattice.last_x;
    // The row's heights, and the byte offsets of the rows s above and below.
    unsigned char *row = level.heights.row(y);
    const std::ptrdiff_t up = level.row(y - s) - row, down = level.row(y + s) - row;
    const int32_t bias = offsets.bias();
    auto displace_at_border = [&](int64_t x) {
        // The point and its neighbours lie within the row, so their columns are ints.
        const auto left = static_cast<int>(std::min(std::abs(x - s), int64_t{last_x}));
        const auto right = static_cast<int>(std::min(x + s, int64_t{last_x}));
        const int at_x = static_cast<int>(x);
        const Neighbours n = {up, down, (left - at_x) * kBytes, (right - at_x) * kBytes};
        unsigned char *z = row + at_x * kBytes;
        const auto at = heights_around<Heights>(z);
        const int mean =
            mean_of<Mean>(Mean::side(at, n.left, n), at, n, Mean::side(at, n.right, n));
        store_height<Heights>(z, displaced_height(mean, *offsets.take(1) - bias));
    };
    int64_t x = lattice.first_x;
    if (x < s && x <= last) displace_at_border(x), x += step;
    while (x + s <= last) {  // in runs of at most one batch of offsets
        // These points and their neighbours lie within the row, so their columns are ints. The
        // step is a power of two, so the points up to the last are counted with a shift.
        const int first = static_cast<int>(x), stride = static_cast<int>(step);
        const int steps =
            (static_cast<int>(last) - s - first) >> std::countr_zero(static_cast<unsigned>(stride));
        const int count = std::min(steps + 1, Offsets::kBatch);
        const int32_t *offset = offsets.take(count);
        int k = 0;
        if constexpr (std::is_same_v<Heights, PixelHeights> &&
                      (std::is_same_v<Mean, Corners> || std::is_same_v<Mean, Cross>)) {
            if (s == 1 && level.lanes) {
                const auto pixels = [&](int r) {
                    return surface_pixel(level.surface(), 0, std::clamp(r, 0, level.last_y));
                };
                k = (std::is_same_v<Mean, Corners> ? refine_centres : refine_lines)(
                    pixels(y), pixels(y - 1), pixels(y + 1), x, last_x, offset, bias, count);
            }
        }
        // A pointer to each point's height and the byte offsets of its neighbours': every height
        // then takes a single load on a processor whose loads add only a register or a constant
        // to an address.
        unsigned char *z = row + (first + k * stride) * kBytes;
        const auto displace = [&](int mean, int32_t offset) KELVARON_INLINE_LAMBDA {
            // The first pass to write a row of a level: its lines come in before the stores.
            if constexpr (std::is_same_v<Mean, Corners>) touch(z);
            store_height<Heights>(z, displaced_height(mean, offset));
        };
        if constexpr (std::is_same_v<Heights, PlaneHeights>) {
            // The handheld's path, one point at a time: each point's right part is the next
            // one's left, a load fewer a point. It lies in column x + s, which is no point of the
            // pass, so the store at x leaves it as read. With a painter, points each paint two
            // pixels it has ready, as long as it has. The finest level's spacing, where most
            // points are, and the bias of clear runs of draws, none, are constants of their own
            // loops.
            const auto run = [&](auto spacing, auto point_bias) KELVARON_INLINE_LAMBDA {
                const Neighbours n = {up, down, -spacing * kBytes, spacing * kBytes};
                const std::ptrdiff_t advance = 2 * spacing * kBytes;
                const unsigned char *const end = z + (count - k) * advance;
                int left = Mean::side(heights_around<Heights>(z), n.left, n);
                const int32_t *point = offset + k;
                const auto refine = [&]() KELVARON_INLINE_LAMBDA {
                    const auto at = heights_around<Heights>(z);
                    const int right = Mean::side(at, n.right, n);
                    displace(mean_of<Mean>(left, at, n, right), *point - point_bias);
                    left = right;
                };
                for (int pairs; painter != nullptr && z != end &&
                                (pairs = std::min(static_cast<int>((end - z) / advance),
                                                  painter->ready() / 2)) != 0;) {
                    Pixel *to = painter->to();
                    const Height *from = painter->from();
                    const unsigned char *const end_of_pairs = z + pairs * advance;
                    for (; z != end_of_pairs; z += advance, ++point, from += 2) {
                        refine();
                        paint_next(to, from[0]);
                        paint_next(to, from[1]);
                    }
                    painter->advance(2 * pairs);
                }
                for (; z != end; z += advance, ++point) refine();
            };
            constexpr std::integral_constant<int, 1> kFinest;
            constexpr std::integral_constant<int32_t, 0> kNoBias;
            if (s == 1 && bias == 0) {
                run(kFinest, kNoBias);
            } else {
                run(s, bias);
            }
        } else {
            // Every point on its own, so that compilers can make vector lanes of the loop.
            const Neighbours n = {up, down, -s * kBytes, s * kBytes};
            for (; k < count; ++k, z += stride * kBytes) {
                const auto at = heights_around<Heights>(z);
                displace(
                    mean_of<Mean>(Mean::side(at, n.left, n), at, n, Mean::side(at, n.right, n)),
                    offset[k] - bias);
            }
        }
        x += count * step;
    }
    if (x <= last) displace_at_border(x);  // the next point would lie beyond the last column
}

// How many points a lattice has: its rows times its columns.
int64_t points(const Lattice &lattice, int step) {
    return count_steps(lattice.first_y, step, lattice.last_y) *
           count_steps(lattice.first_x, step, lattice.last_x);
}

// Displaces the points of the lattice, row by row (the order of the draws), from the context's
// random source.
template <class Mean, class Heights>
void refine_lattice(const Level<Heights> &level, const Lattice &lattice) {
    const int step = 2 * level.s;
    RenderContext *context = level.surface()->context;
    Offsets offsets(*context, level.range, points(lattice, step), level.draws);
    for_each_step(lattice.first_y, step, lattice.last_y,
                  [&](int y) { refine_row<Mean>(level, lattice, y, offsets); });
    context->lcg_state = offsets.stream().lcg_state;
    context->pm_state = offsets.stream().pm_state;
}

// The six passes of one level, in the order that fixes the sequence of draws: the three edges,
// then the square centres, the vertical and the horizontal grid lines. Those three cover the
// surface. One after another, each walks every row of the surface the level reaches; for a small
// cache (level.rowwise) they run row by row together, so that the cache holds each row while all
// three work on it: each takes its draws from a stream of its own,
// started where the draws of the passes before it end (random_skip). Step j does the centres and
// the vertical lines on row (2j + 1) s and then the horizontal lines on row 2js. That reads every
// height as the passes one after another do: a centre reads the rows s above and below, which
// the horizontal lines change only in their odd columns (and in column X when X is an odd
// multiple of s, which row 2js then still has as before, and row (2j + 2) s too); a vertical
// line point reads the centres either side on its own row, already done, and heights above and
// below in even columns, which no pass of this level changes again; a horizontal line point reads
// the centres above and below, done in this step and the one before. Once step j is done, rows
// 2js and (2j + 1) s take no further height from this level.
template <class Heights>
void refine_level(const Level<Heights> &level, Painter *painter) {
    const int s = level.s, X = level.last_x, Y = level.last_y;
    refine_lattice<Across>(level, {s, X, 0, 0});  // top edge
    refine_lattice<Across>(level, {s, X, Y, Y});  // bottom edge
    refine_lattice<Along>(level, {X, X, s, Y});   // right edge

    const Lattice centres = {s, X, s, Y}, verticals = {0, X, s, Y}, horizontals = {s, X, 0, Y};
    if (!level.rowwise) {
        refine_lattice<Corners>(level, centres);
        refine_lattice<Cross>(level, verticals);
        refine_lattice<Cross>(level, horizontals);
        return;
    }
    const int step = 2 * s;
    RenderContext *context = level.surface()->context;
    RenderContext start = *context;
    // The stream after n more draws, in skips that fit random_skip's count.
    const auto skip = [&start](int64_t n) {
        for (; n > 0; n -= UINT32_MAX) {
            kelvaron::random_skip(&start, static_cast<uint32_t>(std::min<int64_t>(n, UINT32_MAX)));
        }
    };
    Offsets centre_offsets(start, level.range, points(centres, step), level.draws);
    skip(points(centres, step));
    Offsets vertical_offsets(start, level.range, points(verticals, step), level.draws);
    skip(points(verticals, step));
    Offsets horizontal_offsets(start, level.range, points(horizontals, step), level.draws);
    for (int64_t row = 0; row <= Y; row += step) {
        const int r = static_cast<int>(row);
        // Rows above r - s have their final heights, which are read no more.
        if (painter != nullptr) painter->allow(r - s);
        if (row + s <= Y) {
            refine_row<Corners>(level, centres, r + s, centre_offsets);
            refine_row<Cross>(level, verticals, r + s, vertical_offsets, painter);
        }
        refine_row<Cross>(level, horizontals, r, horizontal_offsets, painter);
    }
    // Every draw of the three is made: the source goes on from where the last stream ends.
    context->lcg_state = horizontal_offsets.stream().lcg_state;
    context->pm_state = horizontal_offsets.stream().pm_state;
}

// The value v moved by one draw of the context's random source for the range, as a height.
uint16_t displacement(RenderContext *context, int v, int range) {
    return displaced(v, offset_of(random_below(context, draw_bound(range)), range));
}

// Seeds row `row` (0 <= row < h) of the heights: the grid columns, then the last column once
// more (a second draw there wins). The base may be any int, so these take the displacement in
// wide arithmetic, one draw at a time.
template <class Heights>
void seed_row(const Heights &heights, int spacing, int base, int range, int row) {
    RenderContext *context = heights.surface->context;
    const int last = heights.surface->w - 1;
    unsigned char *at = heights.row(row);
    const auto seed = [&](int x) {
        store_height<Heights>(at + x * Heights::kBytes, displacement(context, base, range));
    };
    for_each_step(0, spacing, last, seed);
    seed(last);
}

// How a build goes: the handheld's plain path (rowwise over a plane of heights), or the finest
// level in vector lanes where the processor has them.
struct Schedule {
    bool lanes, rowwise;  // rowwise: row by row, and in build() over a plane of heights
    Draws draws;
};
constexpr Schedule kChosen = {true, KELVARON_SMALL_CACHE != 0,
                              KELVARON_VECTOR_UNIT ? Draws::batches : Draws::clear};
constexpr Schedule kPlain = {false, true, Draws::plain};

// The height field: seeds, then every level down to spacing 1, the finest one handing its rows to
// the painter, if any.
template <class Heights>
void generate(const Heights &heights, float base, float amplitude, float roughness, int tile_size,
              Schedule schedule, Painter *painter = nullptr) {
    const int spacing = seed_spacing(tile_size);
    const int last_row = heights.surface->h - 1;
    const int base_steps = to_steps(base);
    float range = amplitude;

    auto seed = [&](int row) { seed_row(heights, spacing, base_steps, to_steps(range), row); };
    for_each_step(0, spacing, last_row, seed);
    seed(last_row);  // the last row is a grid line too, even when already seeded

    for (int s = spacing >> 1; s != 0; s >>= 1) {
        range *= roughness;
        refine_level(Level<Heights>{heights, s, to_steps(range), heights.surface->w - 1, last_row,
                                    schedule.lanes, schedule.rowwise, schedule.draws},
                     s == 1 ? painter : nullptr);
    }
}

// The surface painted with the ground, its heights generated. Over a plane of heights, each pixel
// is painted once, while the finest level runs or after it.
void build(Surface *surface, float base, float amplitude, float roughness, int tile_size,
           Schedule schedule) {
    if (surface == nullptr || surface->w < 1 || surface->h < 1) return;
    if (schedule.rowwise) {
        Painter painter(surface);
        generate(PlaneHeights{surface}, base, amplitude, roughness, tile_size, schedule, &painter);
        painter.finish();
        return;
    }
    surface_fill(CHAN_ALL, surface, nullptr, &kGround);
    generate(PixelHeights{surface}, base, amplitude, roughness, tile_size, schedule);
}

}  // namespace

void kelvaron::plain::terrain_build(Surface *surface, float base, float amplitude,
                                    float roughness, int tile_size) {
    build(surface, base, amplitude, roughness, tile_size, kPlain);
}

extern "C" {

void terrain_build(Surface *surface, float base, float amplitude, float roughness, int tile_size) {
    build(surface, base, amplitude, roughness, tile_size, kChosen);
}

void terrain_generate(Surface *surface, float base, float amplitude, float roughness,
                      int tile_size) {
    if (surface == nullptr || surface->w < 1 || surface->h < 1) return;  // no pixel to seed
    generate(PixelHeights{surface}, base, amplitude, roughness, tile_size, kChosen);
}

Pixel *terrain_height_at(const Surface *surface, int x, int y) {
    if (surface == nullptr) return nullptr;
    return surface_pixel(surface, std::clamp(x, 0, surface->w - 1),
                         std::clamp(y, 0, surface->h - 1));
}

int terrain_average4(int h1, int h2, int h3, int h4) {
    // The mean of four ints always fits an int; only the sum needs the wider type.
    return static_cast<int>(average4<int64_t>(h1, h2, h3, h4));
}

void terrain_displace(RenderContext *context, int v, int range, Pixel *pixel) {
    if (context == nullptr || pixel == nullptr) return;
    pixel->z = displacement(context, v, range);
}

void terrain_seed_row(Surface *surface, int spacing, int base, int range, int row) {
    if (surface == nullptr || row < 0 || row >= surface->h) return;  // no row to seed
    if (surface->w < 1 || surface->context == nullptr) return;       // no pixel, no draws
    seed_row(PixelHeights{surface}, valid_spacing(spacing), base, range, row);
}

}  // extern "C"
