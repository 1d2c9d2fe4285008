// A whole relighting in one walk over the rows: reset from the unlit surface, slope shading,
// shadows, water and haze, each pixel taken through all of them while its row is in the cache.
//
// Run one after another, the passes walk a screen-sized surface five times; on the handheld, whose
// 16 KiB data cache holds six rows of 321 pixels, each walk fetches every line of the surface from
// memory again, and the fetches cost as much as the arithmetic. The order of the walk does not
// change a result: no pass changes a height, so the slope of a cell and the shadow line along a
// diagonal follow from the unlit heights alone, and each pass changes a pixel's intensity and
// colour from their values before it and from nothing else of its neighbours. So row by row, top
// to bottom, every pixel can take the passes in their order, with the shadow lines carried from
// row to row: the diagonal through column x of row y continues in column x + 1 of the row below.
// The diagonals crossing a row are w consecutive ones, so their levels live in a ring of w ints
// (the context's second scratch span, which is at least a row of pixels wide): diagonal x - y at
// index (x - y) mod w, where the diagonal that leaves at the right edge makes room for the one
// that starts in column 0 of the next row.
//
// The plain path takes each pixel through every pass in one loop (see below), reading each unlit
// pixel and writing each lit one once; on the ARMv4T class the loop for the demo's lighting is
// written in assembly (relight_arm.h). Where the passes' rows have lanes paths (light_rows.h),
// the lanes walk runs each pass's row, one after another, while the row is in the cache: the rows
// this processor takes, so that the walk and the passes on their own run the same lanes, written
// once.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "terrain/light_rows.h"
#include "terrain/ground.h"
#include "terrain/light_rules.h"
#include "terrain/relight.h"
#include "terrain/relight_arm.h"
#include "terrain/terrain.h"

namespace kelvaron::light {

namespace {

constexpr uint32_t kUnlit = 256;  // the intensity a reset without an unlit surface gives

// The ring of shadow levels: the slot of column x in a row whose column 0 is at slot `first`.
struct Ring {
    int *levels;
    int w;
    int first = 0;

    // The slot of column 0 is first, of the columns from w - first on first - w: as a base that
    // column numbers index, one for each part of the row.
    int *base_before_wrap() const { return levels + first; }
    int *base_after_wrap() const { return levels + first - w; }
    int wrap() const { return w - first; }
    // The next row: its column 0 starts a new diagonal in the slot the diagonal leaving at the
    // right edge had.
    void next_row() { first = first == 0 ? w - 1 : first - 1; }
};

// Calls part(x0, x1, base) for the parts of columns [0, w) between the ring's wrap and the last
// column (which has no cell of its own for the slope shading), base indexing the ring for them.
template <class Part>
KELVARON_INLINE void for_each_part(const Ring &ring, int cells_end, Part part) {
    const int wrap = ring.wrap();
    const int w = ring.w;
    const int cuts[] = {std::min(wrap, cells_end), wrap, std::max(wrap, cells_end), w};
    int x = 0;
    for (int cut : cuts) {
        if (cut <= x) continue;
        part(x, cut, x < wrap ? ring.base_before_wrap() : ring.base_after_wrap());
        x = cut;
    }
}

// The plain walk takes each pixel of a row through every pass in one loop: it reads the unlit
// pixel and the height below-right of it once and writes the lit pixel whole. The rare cases
// (cells near facing the sun, shadows the common intensity's table does not hold) are calls, so
// that the loop's values stay in the registers of a small processor.

// The ground's colour mixed with the first blend by each weight f (0 .. 256), worked out once per
// walk: most pixels of a built landscape have it, where no shape stands.
struct GroundMix {
    uint32_t by_weight[257];

    explicit GroundMix(const Blend &blend) {
        for (uint32_t f = 0; f <= 256; ++f) {
            by_weight[f] = mix<uint32_t>(kGroundColour, 0, blend, f).colour;
        }
    }
};

// What the loop measures every pixel against, worked out once per walk.
struct Walk {
    const Relighting &r;
    const CommonShadow &common;
    const GroundMix *ground;
#if KELVARON_ARM_KERNELS
    FarCells *far;  // for the ARM walk, the kernel's record with the walk's numbers filled in
#endif
};

// Which columns of a row are the top-left corner of a cell, and how their cells are lit: the
// cells far from facing the sun (nearly all where it is low) get the floor, and the others
// plain_factor; or, where the far ones do not simply get the floor (CellLight::far_is_floor
// false), every cell plain_factor.
enum class Cells { none, far_is_floor, every };

// The factor of a cell near facing the sun, or of any cell where the far ones do not simply get
// the floor: out of the loop.
[[gnu::noinline]] int careful_factor(const CellLight &light, const Pixel *top,
                                     const Pixel *bottom) {
    return plain_factor(top[0].z, top[1].z, bottom[0].z, bottom[1].z, light);
}

// A far cell's intensity other than the unlit one: out of the loop (which most pixels of a
// landscape have, and take no multiplication for).
[[gnu::noinline]] uint32_t scaled_apart(uint32_t i, int factor) {
    return scaled(i, factor);
}

// A shadow the common intensity's runs do not hold: out of the loop.
[[gnu::noinline]] uint32_t shadow_apart(const CommonShadow &common, uint32_t i, uint32_t depth) {
    return common.shadow(i, depth, PlainQuotient{});
}

#if KELVARON_ARM_KERNELS
}  // namespace

// The calls out of the ARM kernel.
extern "C" int kelvaron_careful_factor(const CellLight *light, const Pixel *top,
                                       const Pixel *bottom) {
    return careful_factor(*light, top, bottom);
}
extern "C" uint32_t kelvaron_shadow_apart(const CommonShadow *common, uint32_t i, uint32_t depth) {
    return shadow_apart(*common, i, depth);
}

namespace {
#endif

// How the shadow line moves: not at all (no shadows), falling or level (a sun above the horizon:
// levels then stay heights, and depths below 65536, so no cap is needed and the common table holds
// every depth), or rising.
enum class Line { none, falling, rising };

// A lit pixel computed but not yet stored: on the small-cache processors each is stored after the
// next pixel's reads, so that a line those reads fill (the fill waits for every buffered store to
// drain) finds the stores already drained; the first of a row goes to a scratch pixel. Elsewhere
// each is stored at once.
constexpr bool kStoreAfterNextReads = KELVARON_SMALL_CACHE;
struct Pending {
    Pixel *to;
    uint64_t pixel;  // in memory order

    KELVARON_INLINE void store() const { store_pixel(*to, pixel); }
};

// Columns [x0, x1) of a row, their diagonals' levels at levels[x]. Cells: the columns are the
// top-left corner of a cell, whose other corners are the next column and the row below.
template <bool Reset, Cells Cells, Line Shadows, int Blends>
KELVARON_INLINE void light_part(const Walk &k, const Pixel *from, const Pixel *below, Pixel *to,
                                int *levels, int x0, int x1, const Blend *blends,
                                Pending &pending) {
    // Copies, which the stores into lit cannot change, for all the compiler knows: their values
    // stay in registers or on the stack (as do the blends, the row's copies).
    const Relighting &r = k.r;
    const int near_low = r.cells.near_low, floor = r.cells.floor, slope = r.slope;
    const uint32_t common = k.common.intensity;
    const int32_t *const common_by_run = k.common.by_run;
    const uint32_t *ground_by_weight = Blends > 0 ? k.ground->by_weight : nullptr;
    Pending out = pending;
    const Pixel *p = from + x0, *const end = from + x1;
    const Pixel *q = Cells != Cells::none ? below + x0 : nullptr;  // the cell's bottom-left corner
    int bottom_left = Cells == Cells::far_is_floor ? q->z : 0;
    int *level = levels + x0;
    for (Pixel *o = to + x0; p != end; ++p, ++o) {
        const uint32_t light_word = load_light(*p);
        const uint32_t below_word = Cells == Cells::far_is_floor ? load_light(q[1]) : 0;
        uint32_t colour = load_colour(*p);
        if constexpr (kStoreAfterNextReads) out.store();
        const int z = static_cast<int>(light_word >> 16);
        uint32_t i = Reset ? kUnlit : light_word & 0xffffu;
        if constexpr (Cells == Cells::far_is_floor) {
            // CellLight's test of a cell near facing the sun.
            const int bottom_right = static_cast<int>(below_word >> 16);
            const auto near = static_cast<uint32_t>(bottom_right - z - near_low);
            if (near >> 13 == 0) [[unlikely]] {
                // Where the integer steps give no factor, the floor, as for the far cells.
                i = scaled(i, near_factor(near, p[1].z, bottom_left, r.cells).value_or(floor));
            } else if (Reset || i == kUnlit) [[likely]] {
                i = common;  // the unlit intensity scaled by the floor
            } else {
                i = scaled_apart(i, floor);
            }
            bottom_left = bottom_right;
            ++q;
        } else if constexpr (Cells == Cells::every) {
            i = scaled(i, careful_factor(r.cells, p, q));
            ++q;
        }
        if constexpr (Shadows != Line::none) {
            const int line = *level + slope;
            if (line <= z) [[unlikely]] {  // most ground lies in shadow while the sun is low
                *level = z;
            } else {
                *level = Shadows == Line::rising ? std::min(line, kLevelCap) : line;
                const auto depth = static_cast<uint32_t>(line - z);
                if (Shadows == Line::rising || i != common) {
                    // Two divisions where the processor has them, else a call.
                    i = KELVARON_HARDWARE_DIVIDE ? shadowed(i, depth, PlainQuotient{})
                                                 : shadow_apart(k.common, i, depth);
                } else if (const int32_t e = CommonShadow::in_run(common_by_run, depth); e >= 0)
                    [[likely]] {
                    i = static_cast<uint32_t>(e) >> CommonShadow::kShift;
                } else {
                    i = shadow_apart(k.common, i, depth);
                }
            }
            ++level;
        }
        for (int b = 0; b < Blends; ++b) {
            const Blend &blend = blends[b];
            const int depth = blend.z - z;
            if (depth < 0) [[unlikely]] {  // the haze lies over nearly all ground
                continue;
            }
            const uint32_t f = blend.weight_at(static_cast<uint32_t>(depth));
            // A mixed intensity, at most 65535 × 256 before the shift, keeps to 16 bits.
            colour = b == 0 && colour == kGroundColour ? ground_by_weight[f]
                                                       : mix<uint32_t>(colour, 0, blend, f).colour;
            i = mixed_one(blend.intensity, i, f);
        }
        out = {o, colour | uint64_t{(light_word & 0xffff0000u) | i} << 32};
        if constexpr (!kStoreAfterNextReads) out.store();
    }
    pending = out;
}

#if KELVARON_ARM_KERNELS
// Columns [x0, x1) of a row as light_part<false, Cells::far_is_floor, Line::falling, 1> takes
// them, by the ARM kernel.
void far_cells(const Walk &k, const Pixel *from, const Pixel *below, Pixel *to, int *levels, int x0,
               int x1, Pending &pending) {
    FarCells &run = *k.far;
    run.from = from + x0;
    run.from_end = from + x1;
    run.below = below + x0;
    run.to = to + x0;
    run.levels = levels + x0;
    run.pending_to = pending.to;
    run.pending_colour = static_cast<uint32_t>(pending.pixel);
    run.pending_light = static_cast<uint32_t>(pending.pixel >> 32);
    kelvaron_light_far_cells(&run);
    pending = {run.pending_to, run.pending_colour | uint64_t{run.pending_light} << 32};
}
#endif

// A row of lit. Kernel: the ARM kernel takes the far cells (for the lighting it is written for).
template <bool Reset, Line Shadows, int Blends, bool Kernel = false>
void light_row(const Walk &k, const Ring &ring, const Pixel *from, const Pixel *below, Pixel *to) {
    const int cells_end = k.r.slopes && below != nullptr ? ring.w - 1 : 0;
    Blend blends[Blends > 0 ? Blends : 1];
    std::copy_n(k.r.blends, Blends, blends);
    Pixel scratch;
    Pending pending = {&scratch, 0};
    for_each_part(ring, cells_end, [&](int x0, int x1, int *base) KELVARON_INLINE_LAMBDA {
        if (x0 >= cells_end) {
            light_part<Reset, Cells::none, Shadows, Blends>(k, from, below, to, base, x0, x1,
                                                            blends, pending);
        } else if (k.r.cells.far_is_floor) {
#if KELVARON_ARM_KERNELS
            if constexpr (Kernel) return far_cells(k, from, below, to, base, x0, x1, pending);
#endif
            light_part<Reset, Cells::far_is_floor, Shadows, Blends>(k, from, below, to, base, x0,
                                                                    x1, blends, pending);
        } else {
            light_part<Reset, Cells::every, Shadows, Blends>(k, from, below, to, base, x0, x1,
                                                             blends, pending);
        }
    });
    pending.store();
}

using LightRow = void (*)(const Walk &, const Ring &, const Pixel *, const Pixel *, Pixel *);

template <bool Reset, Line Shadows>
LightRow light_row_for(const Relighting &r) {
    return r.blend_count == 0   ? light_row<Reset, Shadows, 0>
           : r.blend_count == 1 ? light_row<Reset, Shadows, 1>
                                : light_row<Reset, Shadows, 2>;
}

template <bool Reset>
LightRow light_row_for(const Relighting &r) {
    return !r.shadows     ? light_row_for<Reset, Line::none>(r)
           : r.slope <= 0 ? light_row_for<Reset, Line::falling>(r)
                          : light_row_for<Reset, Line::rising>(r);
}

// The row for the lighting, with the ARM kernel where it is written for it (Kernel).
template <bool Kernel>
LightRow light_row_for(const Relighting &r, bool reset) {
#if KELVARON_ARM_KERNELS
    if (Kernel && !reset && r.shadows && r.slope <= 0 && r.blend_count == 1) {
        return light_row<false, Line::falling, 1, true>;
    }
#endif
    return reset ? light_row_for<true>(r) : light_row_for<false>(r);
}

// The walk, plain (Kernel false) or with the ARM kernel.
template <bool Kernel>
void relight_walk(const Relighting &r, Surface *lit, const Surface *unlit, int *levels) {
    const int w = lit->w, h = lit->h;
    const Surface *source = unlit != nullptr ? unlit : lit;
    const LightRow light = light_row_for<Kernel>(r, unlit == nullptr);
    std::optional<GroundMix> ground;
    if (r.blend_count > 0) ground.emplace(r.blends[0]);
    // The intensity most pixels reach the shadows with, the unlit one through a cell far from
    // facing the sun (which light_part gives such pixels as it is), and where the shadow line
    // falls, its shadows' table: it pays for itself on surfaces of a few thousand pixels.
    CommonShadow common(r.slopes ? scaled(kUnlit, r.cells.floor) : kUnlit);
    if (r.shadows && r.slope <= 0) common.tabulate(w * h >= 4096);
#if KELVARON_ARM_KERNELS
    FarCells far{};
    if (Kernel && r.blend_count > 0) {
        const Blend &blend = r.blends[0];
        far.near_low = r.cells.near_low;
        far.slope = r.slope;
        far.common = common.intensity;
        far.common_by_run = common.by_run;
        far.blend_z = blend.z;
        far.per_step = blend.per_step;
        far.weight = blend.weight;
        far.intensity = blend.intensity;
        far.red_blue = blend.red_blue;
        far.green = blend.green;
        far.ground = kGroundColour;
        far.ground_by_weight = ground->by_weight;
        far.cells = &r.cells;
        far.common_table = &common;
        far.floor = r.cells.floor;
        far.shallow = common.shallow;
        far.shallow_end = common.shallow_end;
    }
    const Walk walk = {r, common, ground ? &*ground : nullptr, &far};
#else
    const Walk walk = {r, common, ground ? &*ground : nullptr};
#endif
    Ring ring{levels, w};
    for (int y = 0; y < h; ++y) {
        const Pixel *from = surface_pixel(source, 0, y);
        const Pixel *below = y + 1 < h ? surface_pixel(source, 0, y + 1) : nullptr;
        if (r.shadows) start_diagonals(ring.levels, ring.first, from, w, y);
        light(walk, ring, from, below, surface_pixel(lit, 0, y));
        ring.next_row();
    }
}

}  // namespace

// The diagonals a row starts: every column's in row 0, column 0's in the rows below. A diagonal's
// level starts as the height of its first pixel.
void start_diagonals(int *levels, int first, const Pixel *row, int w, int y) {
    if (y == 0) {
        for (int x = 0; x < w; ++x) levels[x] = row[x].z;
    } else {
        levels[first] = row[0].z;
    }
}

Relighting::Relighting(const Lighting &lighting)
    : slopes(lighting.slopes != 0),
      cells(lighting.elevation, lighting.shade_floor),
      shadows(lighting.shadows != 0 && !(lighting.elevation >= 90.0f)),
      slope(shadow_slope(lighting.elevation)) {
    if (lighting.water != 0) {
        blends[blend_count++] = water_blend(lighting.elevation, lighting.water_level);
    }
    if (lighting.haze != 0.0f) blends[blend_count++] = haze_blend(lighting.elevation, lighting.haze);
}

void plain::relight(const Relighting &r, Surface *lit, const Surface *unlit, int *levels) {
    relight_walk<false>(r, lit, unlit, levels);
}

#if KELVARON_ARM_KERNELS
void arm::relight(const Relighting &r, Surface *lit, const Surface *unlit, int *levels) {
    relight_walk<true>(r, lit, unlit, levels);
}
#endif

// Each row: reset, then each pass's row as this processor takes it.
void lanes::relight(const Relighting &r, Surface *lit, const Surface *unlit, int *levels) {
    const int w = lit->w, h = lit->h;
    // The heights below are the unlit ones, which lit's row below takes only later.
    const Surface *source = unlit != nullptr ? unlit : lit;
    Ring ring{levels, w};
    for (int y = 0; y < h; ++y) {
        Pixel *to = surface_pixel(lit, 0, y);
        const Pixel *from = surface_pixel(source, 0, y);
        if (unlit == nullptr) {
            for (int x = 0; x < w; ++x) to[x].i = kUnlit;
        } else if (from != to) {  // an unlit surface on lit's own pixels copies nothing
            std::memcpy(to, from, sizeof(Pixel) * w);
        }
        if (r.slopes && y + 1 < h) shade_row(to, surface_pixel(source, 0, y + 1), w - 1, r.cells);
        if (r.shadows) {
            start_diagonals(ring.levels, ring.first, to, w, y);
            for_each_part(ring, w, [&](int x0, int x1, int *base) {
                shadow_row(to + x0, base + x0, x1 - x0, r.slope);
            });
        }
        for (int b = 0; b < r.blend_count; ++b) blend_row(to, w, r.blends[b]);
        ring.next_row();
    }
}

// The walk the rows' choice goes with: the lanes walk wherever the rows have lanes.
KELVARON_CHOOSE(void, relight,
                (const Relighting &r, Surface *lit, const Surface *unlit, int *levels),
                (r, lit, unlit, levels), KELVARON_ARM_OR(plain::relight, arm::relight),
                lanes::relight, lanes::relight, lanes::relight)

}  // namespace kelvaron::light

namespace {

// Whether the walk can run on these surfaces: it reads unlit's rows below the one it writes, so
// lit may share no pixels with unlit unless it is unlit itself (whose copy onto itself changes
// nothing); and it keeps the shadow levels in the context's span.
bool walk_can_run(const Surface *lit, const Surface *unlit) {
    if (lit->w < 1 || lit->h < 1 || lit->context->capacity < lit->w) return false;
    if (unlit == nullptr) return true;
    if (unlit->w != lit->w || unlit->h != lit->h) return false;
    if (unlit->pixels == lit->pixels && unlit->pitch == lit->pitch) return true;
    const auto extent = [](const Surface *s) {
        const Pixel *first = s->pixels;
        const Pixel *end = s->pixels + static_cast<std::ptrdiff_t>(s->h - 1) * s->pitch + s->w;
        return std::pair{reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>(end)};
    };
    const auto [lit_first, lit_end] = extent(lit);
    const auto [unlit_first, unlit_end] = extent(unlit);
    return lit_end <= unlit_first || unlit_end <= lit_first;
}

// The passes one after another.
void relight_pass_by_pass(Surface *lit, const Surface *unlit, const Lighting &lighting) {
    if (unlit != nullptr) {
        surface_copy(CHAN_ALL, const_cast<Surface *>(unlit), nullptr, lit, 0, 0);
    } else {
        Pixel unlit_pixel{};
        unlit_pixel.i = 256;
        surface_fill(CHAN_I, lit, nullptr, &unlit_pixel);
    }
    if (lighting.slopes != 0) shade_slopes(lit, lighting.elevation, lighting.shade_floor);
    if (lighting.shadows != 0) cast_shadows(lit, lighting.elevation);
    if (lighting.water != 0) tint_water(lit, lighting.elevation, lighting.water_level);
    if (lighting.haze != 0.0f) apply_haze(lit, lighting.elevation, lighting.haze);
}

}  // namespace

extern "C" void light_landscape(Surface *lit, const Surface *unlit, const Lighting *lighting) {
    if (lit == nullptr || lighting == nullptr) return;
    if (!walk_can_run(lit, unlit)) return relight_pass_by_pass(lit, unlit, *lighting);
    const kelvaron::light::Relighting relighting(*lighting);
    int *levels = reinterpret_cast<int *>(lit->context->span_b);
    kelvaron::light::relight(relighting, lit, unlit, levels);
}
