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
#include "pixels/platform.h"
#include "pixels/random_batch.h"
#include "terrain/terrain.h"

namespace {

constexpr Pixel kGround = {160, 128, 96, 255, 256, 0};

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

// The offsets of a run of displacements with one range, drawn ahead in batches. It makes exactly
// `count` draws, as many as the run has displacements, so that the random source ends where one
// draw per displacement leaves it.
class Offsets {
   public:
    static constexpr int kBatch = 256;

    Offsets(RenderContext *context, int range, int64_t count)
        : context_(context),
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

   private:
    // Moves the offsets not yet taken to the front and fills the rest of the batch with new ones.
    void draw_more() {
        const int kept = drawn_ - next_;
        std::copy(offsets_ + next_, offsets_ + drawn_, offsets_);
        const int more = static_cast<int>(std::min<int64_t>(kBatch - kept, left_));
        int32_t *offsets = offsets_ + kept;
        auto *draws = reinterpret_cast<uint32_t *>(offsets);  // converted in place, if at all
        kelvaron::random_fill_below(context_, bound_, draws, more);
        if (range_ == 0) {
            std::fill_n(offsets, more, 0);
        } else if (bias_ == 0) {
            for (int k = 0; k < more; ++k) offsets[k] = height_offset(draws[k], range_);
        }
        left_ -= more;
        next_ = 0;
        drawn_ = kept + more;
    }

    RenderContext *context_;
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

    // Row y, clamped to the surface.
    const Pixel *row(int y) const { return surface_pixel(surface, 0, std::clamp(y, 0, last_y)); }
};

// What the mean of a point may read, as offsets in pixels from the point: the rows s above and
// below (clamped to the surface) and the columns to the left and right (clamped or mirrored at
// the borders).
struct Neighbours {
    std::ptrdiff_t up, down, left, right;
};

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

#if KELVARON_X86
// The finest level (s = 1) holds three quarters of the points. In the interior of a row, its
// square centres and grid line midpoints go through vector lanes: eight pixels at a time, with a
// point in every even lane; the odd lanes' pixels are written back as they were. GCC's generic
// vectors compile for each instruction set the run functions are cloned for.
namespace finest {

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

KELVARON_CLONES int refine_centres(Pixel *row, const Pixel *up, const Pixel *down, int64_t x,
                                   int64_t last_x, const int32_t *offsets, int32_t bias,
                                   int count) {
    return refine<Corners>(row, up, down, x, last_x, offsets, bias, count);
}

KELVARON_CLONES int refine_lines(Pixel *row, const Pixel *up, const Pixel *down, int64_t x,
                                 int64_t last_x, const int32_t *offsets, int32_t bias, int count) {
    return refine<Cross>(row, up, down, x, last_x, offsets, bias, count);
}

}  // namespace finest
#endif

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
#if KELVARON_X86
        if constexpr (std::is_same_v<Mean, Corners> || std::is_same_v<Mean, Cross>) {
            if (s == 1) {
                k = (std::is_same_v<Mean, Corners> ? finest::refine_centres : finest::refine_lines)(
                    row, up, down, x, last_x, offset, bias, count);
            }
        }
#endif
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
            *reinterpret_cast<uint16_t *>(z) =
                displaced_height(Mean()(height, interior), offset[k] - bias);
        }
        x += count * step;
    }
    if (x <= last) displace_at_border(x);  // the next point would lie beyond the last column
}

// Displaces the points of the lattice, row by row (the order of the draws).
template <class Mean>
void refine_lattice(const Level &level, const Lattice &lattice) {
    const int step = 2 * level.s;
    const int64_t points = count_steps(lattice.first_y, step, lattice.last_y) *
                           count_steps(lattice.first_x, step, lattice.last_x);
    Offsets offsets(level.surface->context, level.range, points);
    for_each_step(lattice.first_y, step, lattice.last_y,
                  [&](int y) { refine_row<Mean>(level, lattice, y, offsets); });
}

// The six passes of one level, in the order that fixes the sequence of draws.
void refine_level(const Level &level) {
    const int s = level.s, X = level.last_x, Y = level.last_y;
    refine_lattice<Across>(level, {s, X, 0, 0});   // top edge
    refine_lattice<Across>(level, {s, X, Y, Y});   // bottom edge
    refine_lattice<Along>(level, {X, X, s, Y});    // right edge
    refine_lattice<Corners>(level, {s, X, s, Y});  // square centres
    refine_lattice<Cross>(level, {0, X, s, Y});    // vertical grid lines, column 0 too
    refine_lattice<Cross>(level, {s, X, 0, Y});    // horizontal grid lines, row 0 too
}

}  // namespace

extern "C" {

void terrain_build(Surface *surface, float base, float amplitude, float roughness, int tile_size) {
    if (surface == nullptr) return;
    surface_fill(CHAN_ALL, surface, nullptr, &kGround);
    terrain_generate(surface, base, amplitude, roughness, tile_size);
}

void terrain_generate(Surface *surface, float base, float amplitude, float roughness,
                      int tile_size) {
    if (surface == nullptr || surface->w < 1 || surface->h < 1) return;  // no pixel to seed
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
        refine_level(Level{surface, s, to_steps(range), surface->w - 1, last_row});
    }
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
