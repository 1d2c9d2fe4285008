// The span stages. Each one is a single loop over its run followed by the call of the next
// stage. Stages that work pixel by pixel share one loop, for_each_pixel, and differ only in the
// per-pixel rule they pass it; the height tests split the run, and the final stages end it.
//
// Notation of the rules: s is the source pixel, d the destination pixel, w the working pixel
// (the same place in the pipeline's working span). All arithmetic is unsigned 32-bit; results
// are saturated, floored or truncated to their channel as each rule says.
#include <cstdint>

#include "pipeline/pipeline.h"

namespace {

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

}  // namespace

#define STAGE(name)                                                         \
    __attribute__((target_clones("avx512f", "avx2", "default"))) void name( \
        Pipeline *p, int k, const Pixel *s, Pixel *d, int n)

extern "C" {

// Height operation: the new height goes to the working pixel.
STAGE(stage_z_copy) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &s, Pixel &, Pixel &w) { w.z = s.z; });
}
STAGE(stage_z_add) {
    for_each_pixel(p, k, s, d, n,
                   [](const Pixel &s, Pixel &d, Pixel &w) { w.z = saturate(d.z + s.z, 65535); });
}
STAGE(stage_z_sub) {
    for_each_pixel(p, k, s, d, n,
                   [](const Pixel &s, Pixel &d, Pixel &w) { w.z = floored_difference(d.z, s.z); });
}
STAGE(stage_z_mul) {  // 4096 is unity; wraps, no saturation
    for_each_pixel(p, k, s, d, n, [](const Pixel &s, Pixel &d, Pixel &w) {
        w.z = static_cast<uint16_t>((uint32_t{d.z} * s.z) >> 12);
    });
}

// Height test: equal heights pass both tests.
STAGE(stage_ztest_above) {
    split_by_height(p, k, s, d, n, [](uint16_t wz, uint16_t dz) { return wz >= dz; });
}
STAGE(stage_ztest_below) {
    split_by_height(p, k, s, d, n, [](uint16_t wz, uint16_t dz) { return wz <= dz; });
}

STAGE(stage_rgb_copy) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &s, Pixel &, Pixel &w) {
        w.r = s.r;
        w.g = s.g;
        w.b = s.b;
    });
}

// Alpha source, L = alpha_level (255 is unity).
STAGE(stage_a_level) {
    const uint32_t level = static_cast<uint32_t>(p->alpha_level);
    for_each_pixel(p, k, s, d, n, [level](const Pixel &, Pixel &, Pixel &w) {
        w.a = static_cast<uint8_t>(level);
    });
}
STAGE(stage_a_source) {
    const uint32_t level = static_cast<uint32_t>(p->alpha_level);
    for_each_pixel(p, k, s, d, n, [level](const Pixel &s, Pixel &, Pixel &w) {
        w.a = static_cast<uint8_t>((s.a * level) >> 8);
    });
}
STAGE(stage_a_dest) {
    const uint32_t level = static_cast<uint32_t>(p->alpha_level);
    for_each_pixel(p, k, s, d, n, [level](const Pixel &, Pixel &d, Pixel &w) {
        w.a = static_cast<uint8_t>((d.a * level) >> 8);
    });
}

// Intensity source, M = intensity_level (256 is unity).
STAGE(stage_i_level) {
    const uint32_t level = static_cast<uint32_t>(p->intensity_level);
    for_each_pixel(p, k, s, d, n, [level](const Pixel &, Pixel &, Pixel &w) {
        w.i = static_cast<uint16_t>(level);
    });
}
STAGE(stage_i_source) {
    const uint32_t level = static_cast<uint32_t>(p->intensity_level);
    for_each_pixel(p, k, s, d, n, [level](const Pixel &s, Pixel &, Pixel &w) {
        w.i = static_cast<uint16_t>((s.i * level) >> 8);
    });
}
STAGE(stage_i_dest) {
    const uint32_t level = static_cast<uint32_t>(p->intensity_level);
    for_each_pixel(p, k, s, d, n, [level](const Pixel &, Pixel &d, Pixel &w) {
        w.i = static_cast<uint16_t>((d.i * level) >> 8);
    });
}

// Colour blend.
STAGE(stage_blend_rgb) {
    blend_channel<&Pixel::r>(p->cursor, d, n);
    blend_channel<&Pixel::g>(p->cursor, d, n);
    blend_channel<&Pixel::b>(p->cursor, d, n);
    run_stage(p, k + 1, s, d, n);
}
STAGE(stage_blend_channels) {
    // The mode is read when the stage runs: one or two of the three channels are blended,
    // each over the whole run.
    if (p->mode & PIPE_BLEND_R) blend_channel<&Pixel::r>(p->cursor, d, n);
    if (p->mode & PIPE_BLEND_G) blend_channel<&Pixel::g>(p->cursor, d, n);
    if (p->mode & PIPE_BLEND_B) blend_channel<&Pixel::b>(p->cursor, d, n);
    run_stage(p, k + 1, s, d, n);
}

// Alpha write.
STAGE(stage_aw_set) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &, Pixel &d, Pixel &w) { d.a = w.a; });
}
STAGE(stage_aw_add) {
    for_each_pixel(p, k, s, d, n,
                   [](const Pixel &, Pixel &d, Pixel &w) { d.a = saturate(d.a + w.a, 255); });
}
STAGE(stage_aw_sub) {
    for_each_pixel(p, k, s, d, n,
                   [](const Pixel &, Pixel &d, Pixel &w) { d.a = floored_difference(d.a, w.a); });
}
STAGE(stage_aw_mul) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &, Pixel &d, Pixel &w) {
        d.a = static_cast<uint8_t>((uint32_t{d.a} * w.a) >> 8);
    });
}

// Intensity write.
STAGE(stage_iw_set) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &, Pixel &d, Pixel &w) { d.i = w.i; });
}
STAGE(stage_iw_add) {
    for_each_pixel(p, k, s, d, n,
                   [](const Pixel &, Pixel &d, Pixel &w) { d.i = saturate(d.i + w.i, 65535); });
}
STAGE(stage_iw_sub) {
    for_each_pixel(p, k, s, d, n,
                   [](const Pixel &, Pixel &d, Pixel &w) { d.i = floored_difference(d.i, w.i); });
}
STAGE(stage_iw_mul) {  // wraps, no saturation
    for_each_pixel(p, k, s, d, n, [](const Pixel &, Pixel &d, Pixel &w) {
        d.i = static_cast<uint16_t>((uint32_t{d.i} * w.i) >> 8);
    });
}
STAGE(stage_iw_blend) {
    for_each_pixel(p, k, s, d, n, [](const Pixel &, Pixel &d, Pixel &w) {
        d.i = static_cast<uint16_t>((uint32_t{w.i} * w.a + uint32_t{d.i} * (255u - w.a)) >> 8);
    });
}

// Final stages: they end the chain.
STAGE(stage_end) {
    (void)p, (void)k, (void)s, (void)d, (void)n;
}
STAGE(stage_z_write) {
    (void)k, (void)s;
    const Pixel *w = p->cursor;
    for (int j = 0; j < n; ++j) d[j].z = w[j].z;
}

}  // extern "C"
