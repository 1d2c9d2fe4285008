// Water and haze: passes over the pixels at or below a reference height.
//
// A reference pixel carries each pass's parameters: its z is the reference height, and for a blend
// its colour, alpha and intensity are the colour mixed in, the weight at the reference height and
// the intensity mixed in. raise_below pulls heights up towards the reference; blend_below mixes
// the reference in with a weight that grows with depth. The passes build on these two.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "pixels/convert.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "terrain/terrain.h"

namespace {

using kelvaron::load_colour;
using kelvaron::PixelWords;
using kelvaron::store_colour;
using kelvaron::trunc_to_int;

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

// Calls fn(words, depth) for the pixels of the rectangle, depth being how many z steps the pixel
// lies below the reference height (negative above it), and stores the words back. Null means the
// whole surface; a given rectangle is clipped in place, and nothing happens when nothing of it
// remains. The operations leave pixels above the reference alone by giving them no weight, so on
// x86-64 the loop calls fn for every pixel, has no branch and compiles to vector code (inlined,
// so that it does in each of the callers' instruction-set clones); elsewhere it skips them.
template <class Fn>
KELVARON_INLINE void for_each_depth(Surface *surface, Rect *rect, uint16_t reference_z, Fn fn) {
    for_each_row(surface, rect, [&](Pixel *p, Pixel *end) {
        for (; p != end; ++p) {
            PixelWords words = kelvaron::load_words(*p);
            const int depth = reference_z - static_cast<int>(words.height());
            if (!KELVARON_VECTOR_UNIT && depth < 0) continue;
            fn(words, depth);
            kelvaron::store_words(*p, words);
        }
    });
}

// What a blend mixes in: the reference's red and blue in one word, a channel to each 16-bit half,
// its green and its intensity.
struct MixIn {
    uint32_t red_blue, green, intensity;

    explicit MixIn(const Pixel &reference)
        : red_blue(reference.r | uint32_t{reference.b} << 16),
          green(reference.g),
          intensity(reference.i) {}
};

constexpr uint32_t kRedBlue = 0x00ff00ffu;

// Mixes the reference's colour and intensity into the pixel with weight f of 256, the pixel
// keeping 256 - f; alpha and height stay. Each weighted sum theirs × f + ours × (256 - f) is
// taken as ours × 256 + (theirs - ours) × f, one multiplication, in unsigned arithmetic that
// wraps: the sum itself is at most 255 × 256 (65535 × 256 for the intensity), so wrapping on the
// way changes nothing. Red and blue are mixed side by side in one word: neither half's sum
// reaches into the other.
struct Mixed {
    uint32_t colour, intensity;
};
KELVARON_INLINE Mixed mix(uint32_t colour, uint32_t intensity, const MixIn &in, uint32_t f) {
    const auto weigh = [f](uint32_t theirs, uint32_t ours) {
        return (ours << 8) + (theirs - ours) * f;
    };
    const uint32_t red_blue = (weigh(in.red_blue, colour & kRedBlue) >> 8) & kRedBlue;
    const uint32_t green = weigh(in.green, (colour >> 8) & 0xffu) >> 8;
    return {(colour & 0xff000000u) | red_blue | green << 8, weigh(in.intensity, intensity) >> 8};
}

// Sine of the sun's elevation: the doubling in single precision, the rest in double.
float sun_term(float elevation) {
    const float doubled = elevation + elevation;
    return static_cast<float>(std::sin(static_cast<double>(doubled) * std::numbers::pi / 360.0));
}

// A level in height units as a z value: level × 256 kept to 16 bits (unsigned, so it wraps).
uint16_t level_z(int level) {
    return static_cast<uint16_t>(static_cast<uint32_t>(level) * 256u);
}

// A reference intensity: truncated, negative values giving 0, kept to 16 bits.
uint16_t intensity_of(float v) {
    return static_cast<uint16_t>(kelvaron::trunc_to_u32(v));
}

}  // namespace

extern "C" {

KELVARON_CLONES void raise_below(Surface *surface, Rect *rect, const Pixel *reference, int weight) {
    if (surface == nullptr || reference == nullptr) return;
    for_each_depth(surface, rect, reference->z, [weight](PixelWords &pixel, int depth) {
        // z keeps its low 16 bits, which are bits 8 to 23 of depth × weight: the product's low
        // 32 bits, wrapping, hold them for any weight.
        const uint32_t raise =
            depth < 0 ? 0 : (static_cast<uint32_t>(depth) * static_cast<uint32_t>(weight)) >> 8;
        pixel.light += raise << 16;
    });
}

KELVARON_CLONES void blend_below(Surface *surface, Rect *rect, const Pixel *reference, int k) {
    if (surface == nullptr || reference == nullptr) return;
    // Weight gained per z step of depth, in 1/65536; k of 0 or below counts as 1.
    const uint32_t per_step = k > 0 ? 65536u / static_cast<uint32_t>(k) : 65536u;
    const uint32_t weight = reference->a;
    const MixIn in(*reference);
    // Unsigned: depth (at most 65535) × per_step (at most 65536) stays below 2^32 for any k.
    const auto weight_at = [=](int depth) {
        return std::min(weight + ((static_cast<uint32_t>(depth) * per_step) >> 16), 256u);
    };
#if KELVARON_VECTOR_UNIT
    for_each_depth(surface, rect, reference->z, [=](PixelWords &pixel, int depth) {
        const Mixed m = mix(pixel.colour, pixel.intensity(), in,
                            depth < 0 ? 0 : weight_at(depth));  // 0 leaves it as is
        pixel.colour = m.colour;
        pixel.set_intensity(m.intensity);
    });
#else
    // Height and intensity as fields, so that neither word needs taking apart and putting back.
    const int reference_z = reference->z;
    for_each_row(surface, rect, [=](Pixel *p, Pixel *end) {
        for (; p != end; ++p) {
            const int depth = reference_z - p->z;
            if (depth < 0) continue;
            const Mixed m = mix(load_colour(*p), p->i, in, weight_at(depth));
            store_colour(*p, m.colour);
            p->i = static_cast<uint16_t>(m.intensity);
        }
    });
#endif
}

void flatten_water(Surface *surface, int level) {
    Pixel reference = {};
    reference.z = level_z(level);
    raise_below(surface, nullptr, &reference, 96);
}

void tint_water(Surface *surface, float elevation, int level) {
    const float s = sun_term(elevation);
    const float bright = s * 100.0f;
    const Pixel water = {80, 112, 160, 80, intensity_of(bright + (bright * s) * s), level_z(level)};
    blend_below(surface, nullptr, &water, trunc_to_int(s * -24.0f + 48.0f));
}

void apply_haze(Surface *surface, float elevation, float haze) {
    const float s = sun_term(elevation);
    const float clear = 256.0f - haze;
    const Pixel violet = {255, 192, 255, 0, intensity_of(s * 120.0f), 38400};
    blend_below(surface, nullptr, &violet,
                trunc_to_int((clear * clear) / 128.0f + 100.0f + s * -90.0f));
}

}  // extern "C"
