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

// The offsets of a run of displacements with one range, drawn ahead in batches from a random
// stream of its own: a copy of a context's generator state, which the run advances by exactly
// `count` draws, as many as it has displacements (stream() gives it back afterwards).
class Offsets {
   public:
    // A small cache holds the rows better beside three small batches.
    static constexpr int kBatch = KELVARON_SMALL_CACHE ? 32 : 256;

    Offsets(const RenderContext &stream, int range, int64_t count)
        : stream_(stream),
          range_(range),
          bound_(draw_bound(range)),
          left_(count),
          // A draw is below 2^18 (random_below's blend is shifted right by 14), so for a range of
          // at most 2^30 either way a draw less the range fits an int: the draws are kept as
          // they come, and the range is taken off where they are used.
          bias_(range != 0 && range >= -(1 << 30) && range <= (1 << 30) ? range : 0) {}

    // What to take off each of the values take() gives to make it an offset.
    int32_t bias() const { return bias_; }

    // The offsets, less bias(), of the next count (at most kBatch) displacements of the run, side
    // by side.
    const int32_t *take(int count) {
        if (drawn_ - next_ < count) draw_more();
        const int32_t *taken = offsets_ + next_;
        next_ += count;
        return taken;
    }

    // The stream's state once every draw of the run is made.
    const RenderContext &stream() const { return stream_; }

   private:
    // Moves the offsets not yet taken to the front and fills the rest of the batch with new ones.
    void draw_more() {
        const int kept = drawn_ - next_;
        std::copy(offsets_ + next_, offsets_ + drawn_, offsets_);
        const int more = static_cast<int>(std::min<int64_t>(kBatch - kept, left_));
        int32_t *offsets = offsets_ + kept;
        auto *draws = reinterpret_cast<uint32_t *>(offsets);  // converted in place, if at all
        kelvaron::random_fill_below(&stream_, bound_, draws, more);
        if (range_ == 0) {
            std::fill_n(offsets, more, 0);
        } else if (bias_ == 0) {
            for (int k = 0; k < more; ++k) offsets[k] = height_offset(draws[k], range_);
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
    int next_ = 0, drawn_ = 0;
    int32_t offsets_[kBatch];
};

// One refinement level: new points lie s pixels from the neighbours they are averaged from.
struct Level {
    Surface *surface;
    int s;
    int range;  // displacement range in z steps
    int last_x, last_y;
    bool lanes;    // the finest level's interior in vector lanes, where the processor has them
    bool rowwise;  // the centres and grid lines row by row together (refine_level)

    // Row y, clamped to the surface.
    const Pixel *row(int y) const { return surface_pixel(surface, 0, std::clamp(y, 0, last_y)); }
};

// What the mean of a point may read, as offsets in pixels from the point: the rows s above and
// below (clamped to the surface) and the columns to the left and right (clamped or mirrored at
// the borders).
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

// The four ways a pass averages a point's neighbours; height(offset) gives the height of the pixel
// at that offset from the point. Heights all, so their sum fits an int.
struct Across {  // on a border row: its two neighbours on the row
    template <class Height>
    KELVARON_INLINE int operator()(Height height, const Neighbours &n) const {
        const int a = height(n.left), b = height(n.right);
        return average4(a, b, b, a);
    }
};
struct Along {  // on the border column: its two neighbours on it
    template <class Height>
    KELVARON_INLINE int operator()(Height height, const Neighbours &n) const {
        const int a = height(n.up), b = height(n.down);
        return average4(a, b, b, a);
    }
};
struct Corners {  // a square's centre
    template <class Height>
    KELVARON_INLINE int operator()(Height height, const Neighbours &n) const {
        return average4(height(n.up + n.left), height(n.down + n.left), height(n.up + n.right),
                        height(n.down + n.right));
    }
};
struct Cross {  // a grid line's midpoint
    template <class Height>
    KELVARON_INLINE int operator()(Height height, const Neighbours &n) const {
        return average4(height(n.up), height(n.down), height(n.left), height(n.right));
    }
};

// Heights around the pixel p.
KELVARON_INLINE auto heights_around(const Pixel *p) {
    return [p](std::ptrdiff_t offset) KELVARON_INLINE_LAMBDA { return int{p[offset].z}; };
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
template <class Mean>
void refine_row(const Level &level, const Lattice &lattice, int y, Offsets &offsets) {
    const int s = level.s, last_x = level.last_x;
    const int64_t step = 2 * int64_t{s}, last = lattice.last_x;
    Pixel *row = surface_pixel(level.surface, 0, y);
    const Pixel *up = level.row(y - s), *down = level.row(y + s);
    auto displace = [&](int x, int left, int right, int32_t offset) {
        const Neighbours n = {up - row, down - row, left - x, right - x};
        row[x].z = displaced_height(Mean()(heights_around(row + x), n), offset);
    };
    const int32_t bias = offsets.bias();
    auto displace_at_border = [&](int64_t x) {
        const auto left = std::min(std::abs(x - s), int64_t{last_x});
        const auto right = std::min(x + s, int64_t{last_x});
        displace(static_cast<int>(x), static_cast<int>(left), static_cast<int>(right),
                 *offsets.take(1) - bias);
    };
    int64_t x = lattice.first_x;
    if (x < s && x <= last) displace_at_border(x), x += step;
    while (x + s <= last) {  // in runs of at most one batch of offsets
        // These points and their neighbours lie within the row, so their columns are ints.
        const int first = static_cast<int>(x), stride = static_cast<int>(step);
        const int count =
            std::min((static_cast<int>(last) - s - first) / stride + 1, Offsets::kBatch);
        const int32_t *offset = offsets.take(count);
        int k = 0;
        if constexpr (std::is_same_v<Mean, Corners> || std::is_same_v<Mean, Cross>) {
            if (s == 1 && level.lanes) {
                k = (std::is_same_v<Mean, Corners> ? refine_centres : refine_lines)(
                    row, up, down, x, last_x, offset, bias, count);
            }
        }
        // A pointer to each point's height field and the byte offsets of its neighbours' ones:
        // every height then takes a single load on a processor whose loads add only a register
        // or a constant to an address.
        constexpr std::ptrdiff_t kPixelBytes = sizeof(Pixel);
        const Neighbours interior = {(up - row) * kPixelBytes, (down - row) * kPixelBytes,
                                     -s * kPixelBytes, s * kPixelBytes};
        auto *z = reinterpret_cast<unsigned char *>(&row[first + k * stride].z);
        for (; k < count; ++k, z += stride * kPixelBytes) {
            const auto height = [z](std::ptrdiff_t bytes) KELVARON_INLINE_LAMBDA {
                return int{*reinterpret_cast<const uint16_t *>(z + bytes)};
            };
            touch(z);
            *reinterpret_cast<uint16_t *>(z) =
                displaced_height(Mean()(height, interior), offset[k] - bias);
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
template <class Mean>
void refine_lattice(const Level &level, const Lattice &lattice) {
    const int step = 2 * level.s;
    RenderContext *context = level.surface->context;
    Offsets offsets(*context, level.range, points(lattice, step));
    for_each_step(lattice.first_y, step, lattice.last_y,
                  [&](int y) { refine_row<Mean>(level, lattice, y, offsets); });
    context->lcg_state = offsets.stream().lcg_state;
    context->pm_state = offsets.stream().pm_state;
}

// What happens to a row once a level has given it its last height: for terrain_build, the ground
// colour and unlit intensity, written while the row is in the cache.
using FinishRow = void (*)(Surface *surface, int y);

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
void refine_level(const Level &level, FinishRow finish) {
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
    RenderContext *context = level.surface->context;
    RenderContext start = *context;
    // The stream after n more draws, in skips that fit random_skip's count.
    const auto skip = [&start](int64_t n) {
        for (; n > 0; n -= UINT32_MAX) {
            kelvaron::random_skip(&start, static_cast<uint32_t>(std::min<int64_t>(n, UINT32_MAX)));
        }
    };
    Offsets centre_offsets(start, level.range, points(centres, step));
    skip(points(centres, step));
    Offsets vertical_offsets(start, level.range, points(verticals, step));
    skip(points(verticals, step));
    Offsets horizontal_offsets(start, level.range, points(horizontals, step));
    for (int64_t row = 0; row <= Y; row += step) {
        const int r = static_cast<int>(row);
        if (row + s <= Y) {
            refine_row<Corners>(level, centres, r + s, centre_offsets);
            refine_row<Cross>(level, verticals, r + s, vertical_offsets);
        }
        refine_row<Cross>(level, horizontals, r, horizontal_offsets);
        if (finish != nullptr) {
            finish(level.surface, r);
            if (row + s <= Y) finish(level.surface, r + s);
        }
    }
    // Every draw of the three is made: the source goes on from where the last stream ends.
    context->lcg_state = horizontal_offsets.stream().lcg_state;
    context->pm_state = horizontal_offsets.stream().pm_state;
}

// How a build goes: the handheld's plain path (rowwise, painting rows as they are done), or the
// finest level in vector lanes where the processor has them.
struct Schedule {
    bool lanes, rowwise;
};
constexpr Schedule kChosen = {true, KELVARON_SMALL_CACHE != 0};
constexpr Schedule kPlain = {false, true};

// The height field: seeds, then every level down to spacing 1. When the levels run row by row,
// the finest one's rows take `finish` as they are done.
void generate(Surface *surface, float base, float amplitude, float roughness, int tile_size,
              FinishRow finish, Schedule schedule) {
    const int spacing = seed_spacing(tile_size);
    const int last_row = surface->h - 1;
    const int base_steps = to_steps(base);
    float range = amplitude;

    auto seed = [&](int row) {
        terrain_seed_row(surface, spacing, base_steps, to_steps(range), row);
    };
    for_each_step(0, spacing, last_row, seed);
    seed(last_row);  // the last row is a grid line too, even when already seeded

    for (int s = spacing >> 1; s != 0; s >>= 1) {
        range *= roughness;
        refine_level(Level{surface, s, to_steps(range), surface->w - 1, last_row,
                           schedule.lanes, schedule.rowwise},
                     s == 1 ? finish : nullptr);
    }
}

// A row of a built landscape: every pixel's colour, alpha and intensity the ground's, its height
// as generated.
void paint_ground(Surface *surface, int y) {
    Pixel *row = surface_pixel(surface, 0, y);
    const uint32_t colour = kelvaron::kGroundColour;
    for (int x = 0; x < surface->w; ++x) {
        kelvaron::store_colour(row[x], colour);
        row[x].i = kGround.i;
    }
}

// The surface painted with the ground, then generated. Where the levels run row by row and reach
// every pixel (a tile size of 2 or more), each row is painted as the finest level finishes it,
// while it is in the cache, rather than all of them first: the heights it holds by then are the
// generated ones whatever the surface held before.
void build(Surface *surface, float base, float amplitude, float roughness, int tile_size,
           Schedule schedule) {
    if (surface == nullptr || surface->w < 1 || surface->h < 1) return;
    if (schedule.rowwise && seed_spacing(tile_size) >= 2) {
        generate(surface, base, amplitude, roughness, tile_size, paint_ground, schedule);
        return;
    }
    surface_fill(CHAN_ALL, surface, nullptr, &kGround);
    generate(surface, base, amplitude, roughness, tile_size, nullptr, schedule);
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
    generate(surface, base, amplitude, roughness, tile_size, nullptr, kChosen);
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
    pixel->z = displaced(v, offset_of(random_below(context, draw_bound(range)), range));
}

void terrain_seed_row(Surface *surface, int spacing, int base, int range, int row) {
    if (surface == nullptr || row < 0 || row >= surface->h) return;  // no row to seed
    const int last = surface->w - 1;
    if (last < 0) return;  // no pixel to seed
    spacing = valid_spacing(spacing);
    // The grid columns, then the last column once more (a second draw there wins). The base may
    // be any int, so these take the displacement in wide arithmetic, one draw at a time.
    Pixel *pixels = surface_pixel(surface, 0, row);
    for_each_step(0, spacing, last,
                  [&](int x) { terrain_displace(surface->context, base, range, &pixels[x]); });
    terrain_displace(surface->context, base, range, &pixels[last]);
}

}  // extern "C"
