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
// The plain path takes a row in two steps (see below), reading each unlit pixel and writing each
// lit one once. Where the passes' rows have lanes paths (light_rows.h), the lanes walk runs each
// pass's row, one after another, while the row is in the cache: the rows this processor takes,
// so that the walk and the passes on their own run the same lanes, written once.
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

// The plain walk takes a row in two steps, each a loop with few enough values at hand to keep
// them in the registers of a small processor: first the row's new intensities, from the unlit ones
// and the heights (slope shading and shadows), into a scratch row that stays in the cache; then
// each pixel's colour and intensity through the blends, written into lit whole.

// The first step for columns [x0, x1), their diagonals' levels at levels[x]. Cells: the columns
// are the top-left corner of a cell, whose other corners are the next column and the row below;
// each cell's right-hand heights are the next one's left-hand ones. FarIsFloor:
// light.far_is_floor.
template <bool Reset, bool FarIsFloor, bool Cells, bool Shadows>
KELVARON_INLINE void light_part(const Relighting &r, const Pixel *from, const Pixel *below,
                                uint16_t *lights, int *levels, int x0, int x1) {
    const PlainQuotient quotient;
    const CellLight &light = r.cells;
    const int slope = r.slope;
    int top = from[x0].z, bottom = Cells ? below[x0].z : 0;
    for (int x = x0; x < x1; ++x) {
        const int z = Cells ? top : from[x].z;
        uint32_t i = Reset ? kUnlit : from[x].i;
        if constexpr (Cells) {
            const int top_right = from[x + 1].z, bottom_right = below[x + 1].z;
            i = scaled(i, plain_factor<FarIsFloor>(top, top_right, bottom, bottom_right, light));
            top = top_right;
            bottom = bottom_right;
        }
        if constexpr (Shadows) i = shadow_pixel(i, z, levels[x], slope, quotient);
        lights[x] = static_cast<uint16_t>(i);
    }
}

template <bool Reset, bool FarIsFloor, bool Slopes, bool Shadows>
void light_row(const Relighting &r, const Ring &ring, const Pixel *from, const Pixel *below,
               uint16_t *lights) {
    const int cells_end = Slopes && below != nullptr ? ring.w - 1 : 0;
    for_each_part(ring, cells_end, [&](int x0, int x1, int *base) KELVARON_INLINE_LAMBDA {
        if (x0 < cells_end) {
            light_part<Reset, FarIsFloor, Slopes, Shadows>(r, from, below, lights, base, x0, x1);
        } else {
            light_part<Reset, FarIsFloor, false, Shadows>(r, from, below, lights, base, x0, x1);
        }
    });
}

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

// The blends, and the row into lit.
template <int Blends>
void blend_into(const Blend *given, const GroundMix *ground, const Pixel *from,
                const uint16_t *lights, Pixel *to, int w) {
    // Copies, which the stores into lit cannot change, for all the compiler knows: their values
    // stay in registers.
    Blend blends[Blends > 0 ? Blends : 1];
    std::copy_n(given, Blends, blends);
    const uint32_t *ground_by_weight = Blends > 0 ? ground->by_weight : nullptr;
    for (int x = 0; x < w; ++x) {
        const uint32_t light_word = load_light(from[x]);
        uint32_t colour = load_colour(from[x]);
        uint32_t i = lights[x];
        for (int b = 0; b < Blends; ++b) {
            const Blend &blend = blends[b];
            const int depth = blend.z - static_cast<int>(light_word >> 16);
            if (depth < 0) continue;
            const uint32_t f = blend.weight_at(static_cast<uint32_t>(depth));
            // A mixed intensity, at most 65535 × 256 before the shift, keeps to 16 bits.
            if (b == 0 && colour == kGroundColour) {
                colour = ground_by_weight[f];
                i = mix<uint32_t>(0, i, blend, f).intensity;
            } else {
                const Mixed<uint32_t> m = mix<uint32_t>(colour, i, blend, f);
                colour = m.colour;
                i = m.intensity;
            }
        }
        store_pixel(to[x], colour | uint64_t{(light_word >> 16 << 16) | i} << 32);
    }
}

using LightRow = void (*)(const Relighting &, const Ring &, const Pixel *, const Pixel *,
                          uint16_t *);
using BlendInto = void (*)(const Blend *, const GroundMix *, const Pixel *, const uint16_t *,
                           Pixel *, int);

template <bool Reset, bool FarIsFloor>
LightRow light_row_for(const Relighting &r) {
    return r.slopes ? (r.shadows ? light_row<Reset, FarIsFloor, true, true>
                                 : light_row<Reset, FarIsFloor, true, false>)
                    : (r.shadows ? light_row<Reset, FarIsFloor, false, true>
                                 : light_row<Reset, FarIsFloor, false, false>);
}

LightRow light_row_for(const Relighting &r, bool reset) {
    return reset ? (r.cells.far_is_floor ? light_row_for<true, true>(r)
                                         : light_row_for<true, false>(r))
                 : (r.cells.far_is_floor ? light_row_for<false, true>(r)
                                         : light_row_for<false, false>(r));
}

BlendInto blend_into_for(const Relighting &r) {
    return r.blend_count == 0 ? blend_into<0> : r.blend_count == 1 ? blend_into<1> : blend_into<2>;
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
    const int w = lit->w, h = lit->h;
    const Surface *source = unlit != nullptr ? unlit : lit;
    const LightRow light = light_row_for(r, unlit == nullptr);
    const BlendInto blend = blend_into_for(r);
    std::optional<GroundMix> ground;
    if (r.blend_count > 0) ground.emplace(r.blends[0]);
    // The scratch row of intensities follows the ring.
    auto *lights = reinterpret_cast<uint16_t *>(levels + w);
    Ring ring{levels, w};
    for (int y = 0; y < h; ++y) {
        const Pixel *from = surface_pixel(source, 0, y);
        const Pixel *below = y + 1 < h ? surface_pixel(source, 0, y + 1) : nullptr;
        if (r.shadows) start_diagonals(ring.levels, ring.first, from, w, y);
        light(r, ring, from, below, lights);
        blend(r.blends, ground ? &*ground : nullptr, from, lights, surface_pixel(lit, 0, y), w);
        ring.next_row();
    }
}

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
                (r, lit, unlit, levels), plain::relight, lanes::relight, lanes::relight,
                lanes::relight)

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
