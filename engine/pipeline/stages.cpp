// The span stages. Each one is a single loop over its run followed by the call of the next
// stage. Stages that work pixel by pixel share one loop, for_each_pixel, and differ only in the
// per-pixel rule they pass it; the height tests split the run, and the final stages end it.
//
// Notation of the rules: s is the source pixel, d the destination pixel, w the working pixel
// (the same place in the pipeline's working span). All arithmetic is unsigned 32-bit; results
// are saturated, floored or truncated to their channel as each rule says.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "pipeline/chains.h"
#include "pipeline/pipeline.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"

namespace {

using kelvaron::load_colour;
using kelvaron::load_light;
using kelvaron::store_colour;
using kelvaron::store_light;

// Channel copies are word merges: r, g, b are the colour word less its alpha byte, z the light
// word's high half.
constexpr uint32_t kAlphaByte = 0xff000000u;
constexpr uint32_t kLowHalf = 0x0000ffffu;

template <typename Rule>
inline void for_each_pixel(Pipeline *p, int k, const Pixel *s, Pixel *d, int n, Rule rule) {
    Pixel *w = p->cursor;
    for (int j = 0; j < n; ++j) rule(s[j], d[j], w[j]);
    run_stage(p, k + 1, s, d, n);
}

constexpr uint32_t saturate(uint32_t v, uint32_t max) {
    return v > max ? max : v;
}
constexpr uint32_t floored_difference(uint32_t a, uint32_t b) {
    return a > b ? a - b : 0;
}

// The height tests' rules: equal heights pass both.
constexpr bool at_or_above(uint32_t wz, uint32_t dz) {
    return wz >= dz;
}
constexpr bool at_or_below(uint32_t wz, uint32_t dz) {
    return wz <= dz;
}

// Splits the run into maximal runs of pixels that pass and sends each down the rest of the
// chain with the cursor moved to its first pixel.
template <typename Passes>
inline void split_by_height(Pipeline *p, int k, const Pixel *s, Pixel *d, int n, Passes passes) {
    Pixel *const base = p->cursor;
    int j = 0;
    while (j < n) {
        while (j < n && !passes(base[j].z, d[j].z)) ++j;
        const int start = j;
        while (j < n && passes(base[j].z, d[j].z)) ++j;
        if (j > start) {
            p->cursor = base + start;
            run_stage(p, k + 1, s + start, d + start, j - start);
        }
    }
    p->cursor = base;
}

// The colour blend of one channel: the working colour scaled by its intensity and weighed by
// its alpha against the destination, over a divisor of 256.
inline uint8_t blend(uint32_t wc, uint32_t wi, uint32_t wa, uint32_t dc) {
    const uint32_t t = ((wc * wi * wa) >> 8) + (255u - wa) * dc;
    return static_cast<uint8_t>(saturate(t, 65535) >> 8);
}

template <uint8_t Pixel::*channel>
void blend_channel(const Pixel *w, Pixel *d, int n) {
    for (int j = 0; j < n; ++j) d[j].*channel = blend(w[j].*channel, w[j].i, w[j].a, d[j].*channel);
}

// The working alpha or intensity becomes the pipeline's level, or the source's or the
// destination's channel scaled by the level (shifted right by 8), truncated to the channel.
enum class From { level, source, destination };

template <auto channel, auto level_field, From from>
inline void take_source(Pipeline *p, int k, const Pixel *s, Pixel *d, int n) {
    using Channel = std::remove_reference_t<decltype(Pixel{}.*channel)>;
    const uint32_t level = static_cast<uint32_t>(p->*level_field);
    for_each_pixel(p, k, s, d, n, [level](const Pixel &s, Pixel &d, Pixel &w) {
        uint32_t v = level;
        if constexpr (from == From::source) v = (s.*channel * level) >> 8;
        if constexpr (from == From::destination) v = (d.*channel * level) >> 8;
        w.*channel = static_cast<Channel>(v);
    });
}

// The destination's alpha or intensity combined with the working one: set, add saturated,
// subtract floored at 0, or multiply (shifted right by 8, truncated to the channel).
enum class Write { set, add, sub, mul };

template <auto channel, Write op>
inline void write_channel(Pipeline *p, int k, const Pixel *s, Pixel *d, int n) {
    using Channel = std::remove_reference_t<decltype(Pixel{}.*channel)>;
    constexpr uint32_t max = std::numeric_limits<Channel>::max();
    for_each_pixel(p, k, s, d, n, [](const Pixel &, Pixel &d, Pixel &w) {
        const uint32_t dv = d.*channel, wv = w.*channel;
        uint32_t v;
        if constexpr (op == Write::set) v = wv;
        if constexpr (op == Write::add) v = saturate(dv + wv, max);
        if constexpr (op == Write::sub) v = floored_difference(dv, wv);
        if constexpr (op == Write::mul) v = (dv * wv) >> 8;
        d.*channel = static_cast<Channel>(v);
    });
}

}  // namespace

// Whether the pipeline's working span, from its cursor on, holds n pixels: always in a run that
// run_stage started; not when a stage is called on its own with a cursor left from before the
// context's spans moved, or with more pixels than they hold. A stage then does nothing.
bool working_span_holds(const Pipeline *p, int n) {
    if (n <= 0) return true;
    const auto at = [](const Pixel *pixel) { return reinterpret_cast<uintptr_t>(pixel); };
    const RenderContext *c = p->context;
    const uintptr_t begin = at(c->span_b);
    const uintptr_t end = begin + sizeof(Pixel) * static_cast<size_t>(c->capacity);
    const uintptr_t cursor = at(p->cursor);
    return cursor >= begin && cursor <= end &&
           static_cast<size_t>(n) <= (end - cursor) / sizeof(Pixel);
}

// A stage's body, with a SpanStage's parameters under the names each use spells out: the
// pipeline p, the stage's own index k, the source run s, the destination run d and its length n.
// The stage itself, which checks the span first, is made from the list at the end of the file.
#define STAGE(name, p, k, s, d, n) \
    static KELVARON_INLINE void name##_body(Pipeline *p, int k, const Pixel *s, Pixel *d, int n)

// Height operation: the new height goes to the working pixel.
STAGE(stage_z_copy, p, k, s, d, n) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &s, Pixel &, Pixel &w) {
        store_light(w, (load_light(w) & kLowHalf) | (load_light(s) & ~kLowHalf));
    });
}
STAGE(stage_z_add, p, k, s, d, n) {
    for_each_pixel(p, k, s, d, n,
                   [](const Pixel &s, Pixel &d, Pixel &w) { w.z = saturate(d.z + s.z, 65535); });
}
STAGE(stage_z_sub, p, k, s, d, n) {
    for_each_pixel(p, k, s, d, n,
                   [](const Pixel &s, Pixel &d, Pixel &w) { w.z = floored_difference(d.z, s.z); });
}
STAGE(stage_z_mul, p, k, s, d, n) {  // 4096 is unity; wraps, no saturation
    for_each_pixel(p, k, s, d, n, [](const Pixel &s, Pixel &d, Pixel &w) {
        w.z = static_cast<uint16_t>((uint32_t{d.z} * s.z) >> 12);
    });
}

// Height test: equal heights pass both tests.
STAGE(stage_ztest_above, p, k, s, d, n) {
    split_by_height(p, k, s, d, n, at_or_above);
}
STAGE(stage_ztest_below, p, k, s, d, n) {
    split_by_height(p, k, s, d, n, at_or_below);
}

STAGE(stage_rgb_copy, p, k, s, d, n) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &s, Pixel &, Pixel &w) {
        store_colour(w, (load_colour(w) & kAlphaByte) | (load_colour(s) & ~kAlphaByte));
    });
}

// Alpha source (L = alpha_level, 255 is unity) and intensity source (M = intensity_level,
// 256 is unity).
STAGE(stage_a_level, p, k, s, d, n) {
    take_source<&Pixel::a, &Pipeline::alpha_level, From::level>(p, k, s, d, n);
}
STAGE(stage_a_source, p, k, s, d, n) {
    take_source<&Pixel::a, &Pipeline::alpha_level, From::source>(p, k, s, d, n);
}
STAGE(stage_a_dest, p, k, s, d, n) {
    take_source<&Pixel::a, &Pipeline::alpha_level, From::destination>(p, k, s, d, n);
}
STAGE(stage_i_level, p, k, s, d, n) {
    take_source<&Pixel::i, &Pipeline::intensity_level, From::level>(p, k, s, d, n);
}
STAGE(stage_i_source, p, k, s, d, n) {
    take_source<&Pixel::i, &Pipeline::intensity_level, From::source>(p, k, s, d, n);
}
STAGE(stage_i_dest, p, k, s, d, n) {
    take_source<&Pixel::i, &Pipeline::intensity_level, From::destination>(p, k, s, d, n);
}

// Colour blend.
STAGE(stage_blend_rgb, p, k, s, d, n) {
    // Pixels as words, so that the three channels of a pixel share its weights in vector lanes.
    const Pixel *w = p->cursor;
    for (int j = 0; j < n; ++j) {
        const kelvaron::PixelWords wj = kelvaron::load_words(w[j]);
        kelvaron::PixelWords dj = kelvaron::load_words(d[j]);
        const uint32_t wi = wj.intensity(), wa = wj.alpha();
        dj.set_rgb(blend(wj.red(), wi, wa, dj.red()), blend(wj.green(), wi, wa, dj.green()),
                   blend(wj.blue(), wi, wa, dj.blue()));
        kelvaron::store_words(d[j], dj);
    }
    run_stage(p, k + 1, s, d, n);
}
STAGE(stage_blend_channels, p, k, s, d, n) {
    // The mode is read when the stage runs: one or two of the three channels are blended,
    // each over the whole run.
    if (p->mode & PIPE_BLEND_R) blend_channel<&Pixel::r>(p->cursor, d, n);
    if (p->mode & PIPE_BLEND_G) blend_channel<&Pixel::g>(p->cursor, d, n);
    if (p->mode & PIPE_BLEND_B) blend_channel<&Pixel::b>(p->cursor, d, n);
    run_stage(p, k + 1, s, d, n);
}

// Alpha and intensity writes.
STAGE(stage_aw_set, p, k, s, d, n) {
    write_channel<&Pixel::a, Write::set>(p, k, s, d, n);
}
STAGE(stage_aw_add, p, k, s, d, n) {
    write_channel<&Pixel::a, Write::add>(p, k, s, d, n);
}
STAGE(stage_aw_sub, p, k, s, d, n) {
    write_channel<&Pixel::a, Write::sub>(p, k, s, d, n);
}
STAGE(stage_aw_mul, p, k, s, d, n) {
    write_channel<&Pixel::a, Write::mul>(p, k, s, d, n);
}
STAGE(stage_iw_set, p, k, s, d, n) {
    write_channel<&Pixel::i, Write::set>(p, k, s, d, n);
}
STAGE(stage_iw_add, p, k, s, d, n) {
    write_channel<&Pixel::i, Write::add>(p, k, s, d, n);
}
STAGE(stage_iw_sub, p, k, s, d, n) {
    write_channel<&Pixel::i, Write::sub>(p, k, s, d, n);
}
STAGE(stage_iw_mul, p, k, s, d, n) {
    write_channel<&Pixel::i, Write::mul>(p, k, s, d, n);
}  // wraps
STAGE(stage_iw_blend, p, k, s, d, n) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &, Pixel &d, Pixel &w) {
        d.i = static_cast<uint16_t>((uint32_t{w.i} * w.a + uint32_t{d.i} * (255u - w.a)) >> 8);
    });
}

// Final stages: they end the chain.
STAGE(stage_end, p, k, s, d, n) {
    (void)p, (void)k, (void)s, (void)d, (void)n;
}
STAGE(stage_z_write, p, k, s, d, n) {
    (void)k, (void)s;
    const Pixel *w = p->cursor;
    for (int j = 0; j < n; ++j)
        store_light(d[j], (load_light(d[j]) & kLowHalf) | (load_light(w[j]) & ~kLowHalf));
}

// Every stage of the list: the check above, then its body.
#define CHECKED_STAGE(name)                                                          \
    KELVARON_CLONES void name(Pipeline *p, int k, const Pixel *s, Pixel *d, int n) { \
        if (working_span_holds(p, n)) name##_body(p, k, s, d, n);                    \
    }
extern "C" {
KELVARON_STAGE_LIST(CHECKED_STAGE)
}

namespace kelvaron {

// Asked before every run: a pointer compared at a time, with no library call.
bool is_default_chain(const Pipeline *pipeline) {
    if (pipeline->stage_count != kDefaultChain.count) return false;
    for (int k = 0; k < kDefaultChain.count; ++k) {
        if (pipeline->stages[k] != function_of(kDefaultChain.stages[k])) return false;
    }
    return true;
}

// The working pixel of a passing pixel would hold the source's colour and height, the levels as
// its alpha and intensity (kept to their channels); the blend and the height write read just
// those. At full alpha (the default) the destination's colour has no weight, so a blended colour
// depends on the source colour alone, which a shape keeps for a whole run: it is worked out again
// only when that changes.
// The blended colour of a source colour over a destination colour at the pipeline's levels.
KELVARON_INLINE uint32_t default_blend(const Pipeline *p, uint32_t source, uint32_t destination) {
    const uint32_t wa = static_cast<uint8_t>(p->alpha_level);
    const uint32_t wi = static_cast<uint16_t>(p->intensity_level);
    const PixelWords s = {source, 0};
    PixelWords d = {destination, 0};
    d.set_rgb(::blend(s.red(), wi, wa, d.red()), ::blend(s.green(), wi, wa, d.green()),
              ::blend(s.blue(), wi, wa, d.blue()));
    return d.colour;
}

bool is_full_alpha_default_chain(const Pipeline *pipeline) {
    return static_cast<uint8_t>(pipeline->alpha_level) == 255 && is_default_chain(pipeline);
}

uint32_t full_alpha_blend(const Pipeline *pipeline, uint32_t source_colour) {
    return default_blend(pipeline, source_colour, 0);
}

template <bool full_alpha>
KELVARON_INLINE void default_chain(const Pipeline *p, const Pixel *s, Pixel *d, int n) {
    uint32_t known_source = 0;
    FullAlphaChain known(p, 0);
    for (int j = 0; j < n; ++j) {
        const uint16_t z = s[j].z;
        if (!at_or_above(z, d[j].z)) continue;
        if constexpr (full_alpha) {
            const uint32_t source = load_colour(s[j]) & ~kAlphaByte;
            if (source != known_source) {
                known_source = source;
                known = FullAlphaChain(p, source);
            }
            known.put(d[j], z);
        } else {
            store_colour(d[j], default_blend(p, load_colour(s[j]), load_colour(d[j])));
            d[j].z = z;
        }
    }
}

KELVARON_CLONES void run_default_chain(Pipeline *p, const Pixel *s, Pixel *d, int n) {
    if (static_cast<uint8_t>(p->alpha_level) == 255) {
        default_chain<true>(p, s, d, n);
    } else {
        default_chain<false>(p, s, d, n);
    }
}

}  // namespace kelvaron
