// Water and haze: passes over the pixels at or below a reference height.
//
// A reference pixel carries each pass's parameters: its z is the reference height, and for a blend
// its colour, alpha and intensity are the colour mixed in, the weight at the reference height and
// the intensity mixed in. raise_below pulls heights up towards the reference; blend_below mixes
// the reference in with a weight that grows with depth (light_rules.h's Blend). The passes build
// on these two.
#include <algorithm>
#include <cstdint>

#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "terrain/light_rows.h"
#include "terrain/light_rules.h"
#include "terrain/terrain.h"

namespace {

using kelvaron::load_colour;
using kelvaron::PixelWords;
using kelvaron::store_colour;
using kelvaron::light::Blend;

// Calls fn(first, end) for the pixels of each row of the rectangle. Null means the whole surface;
// a given rectangle is clipped in place, and nothing happens when nothing of it remains.
template <class Fn>
KELVARON_INLINE void for_each_row(Surface *surface, Rect *rect, Fn fn) {
    Rect whole = {0, 0, surface->w, surface->h};
    if (rect == nullptr) {
        rect = &whole;
    } else if (!rect_clip(rect, surface->w, surface->h)) {
        return;
    }
    const Rect area = *rect;  // a copy: the pixel stores cannot then change the loop bounds
    for (int y = area.y; y < area.y + area.h; ++y) {
        Pixel *const row = surface_pixel(surface, area.x, y);
        fn(row, row + area.w);
    }
}

// Calls fn(words, depth) for the pixels of a row, depth being how many z steps the pixel lies
// below the reference height (negative above it), and stores the words back. The operations leave
// pixels above the reference alone by giving them no weight, so with a vector unit the loop calls
// fn for every pixel, has no branch and compiles to vector code (inlined, so that it does in each
// of the callers' builds); elsewhere it skips them.
template <class Fn>
KELVARON_INLINE void for_each_depth(Pixel *p, Pixel *end, int reference_z, Fn fn) {
    for (; p != end; ++p) {
        PixelWords words = kelvaron::load_words(*p);
        const int depth = reference_z - static_cast<int>(words.height());
        if (!KELVARON_VECTOR_UNIT && depth < 0) continue;
        fn(words, depth);
        kelvaron::store_words(*p, words);
    }
}

}  // namespace

namespace kelvaron::light {

// Height and intensity as fields, so that neither word needs taking apart and putting back.
void plain::blend_row(Pixel *p, int n, const Blend &blend) {
    for (Pixel *end = p + n; p != end; ++p) {
        const int depth = blend.z - p->z;
        if (depth < 0) continue;
        const Mixed<uint32_t> m = mix<uint32_t>(load_colour(*p), p->i, blend,
                                                blend.weight_at(static_cast<uint32_t>(depth)));
        store_colour(*p, m.colour);
        p->i = static_cast<uint16_t>(m.intensity);
    }
}

#if KELVARON_VECTOR_UNIT
namespace lanes {
KELVARON_INLINE void blend_row(Pixel *p, int n, const Blend &blend) {
    for_each_depth(p, p + n, blend.z, [&](PixelWords &pixel, int depth) KELVARON_INLINE_LAMBDA {
        const uint32_t f = depth < 0 ? 0 : blend.weight_at(static_cast<uint32_t>(depth));
        const Mixed<uint32_t> m = mix(pixel.colour, pixel.intensity(), blend, f);  // 0: as is
        pixel.colour = m.colour;
        pixel.set_intensity(m.intensity);
    });
}
}  // namespace lanes
#endif

KELVARON_CHOOSE(void, blend_row, (Pixel *row, int n, const Blend &blend), (row, n, blend),
                plain::blend_row, lanes::blend_row, lanes::blend_row, lanes::blend_row)

}  // namespace kelvaron::light

extern "C" {

KELVARON_CLONES void raise_below(Surface *surface, Rect *rect, const Pixel *reference, int weight) {
    if (surface == nullptr || reference == nullptr) return;
    for_each_row(surface, rect, [&](Pixel *p, Pixel *end) {
        for_each_depth(p, end, reference->z, [weight](PixelWords &pixel, int depth) {
            // z keeps its low 16 bits, which are bits 8 to 23 of depth × weight: the product's
            // low 32 bits, wrapping, hold them for any weight.
            const uint32_t raise =
                depth < 0 ? 0
                          : (static_cast<uint32_t>(depth) * static_cast<uint32_t>(weight)) >> 8;
            pixel.light += raise << 16;
        });
    });
}

void blend_below(Surface *surface, Rect *rect, const Pixel *reference, int k) {
    if (surface == nullptr || reference == nullptr) return;
    const Blend blend(*reference, k);
    for_each_row(surface, rect, [&](Pixel *p, Pixel *end) {
        kelvaron::light::blend_row(p, static_cast<int>(end - p), blend);
    });
}

void flatten_water(Surface *surface, int level) {
    Pixel reference = {};
    reference.z = kelvaron::light::level_z(level);
    raise_below(surface, nullptr, &reference, 96);
}

void tint_water(Surface *surface, float elevation, int level) {
    if (surface == nullptr) return;
    const Blend water = kelvaron::light::water_blend(elevation, level);
    for_each_row(surface, nullptr, [&](Pixel *p, Pixel *end) {
        kelvaron::light::blend_row(p, static_cast<int>(end - p), water);
    });
}

void apply_haze(Surface *surface, float elevation, float haze) {
    if (surface == nullptr) return;
    const Blend violet = kelvaron::light::haze_blend(elevation, haze);
    for_each_row(surface, nullptr, [&](Pixel *p, Pixel *end) {
        kelvaron::light::blend_row(p, static_cast<int>(end - p), violet);
    });
}

}  // extern "C"
