// The golden-hash suite's shared pieces: a seeded source of test inputs, a 64-bit digest that
// folds in everything a pass produced, and owners of the engine objects that are not a test's own
// Surface (support/test_surface.h).
//
// Each pass runs a few hundred seeded cases and folds their results into one digest, compared
// with a committed value: any change of behaviour in a pass shows up as a changed digest. The
// inputs come from std::mt19937_64, whose output the C++ standard fixes, mapped to ranges here
// rather than by the standard distributions (whose results differ between libraries). They never
// come from the engine's own random source, so a change there cannot hide behind changed inputs.
#ifndef KELVARON_TESTS_GOLDEN_H
#define KELVARON_TESTS_GOLDEN_H

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>

#include "pixels/surface.h"
#include "support/display.h"
#include "support/test_surface.h"

namespace golden {

// Cases folded into each digest.
constexpr int kCases = 300;

class Inputs {
   public:
    explicit Inputs(uint64_t seed) : bits_(seed) {}

    uint64_t bits() { return bits_(); }

    // A uniform int in [lo, hi].
    int between(int lo, int hi) {
        const uint64_t span = static_cast<uint64_t>(int64_t{hi} - lo) + 1;
        return static_cast<int>(lo + static_cast<int64_t>(bits() % span));
    }

    // A float in [lo, hi), from 24 random bits.
    float real(float lo, float hi) {
        const double unit = static_cast<double>(bits() >> 40) / 16777216.0;
        return static_cast<float>(lo + (static_cast<double>(hi) - lo) * unit);
    }

    bool one_in(int n) { return bits() % static_cast<uint64_t>(n) == 0; }

    // Mostly a value from [lo, hi); one time in `rare` a value no caller should pass but every
    // operation must survive: NaN, an infinity, a huge or a negative value, or zero.
    float real_or_extreme(float lo, float hi, int rare = 16) {
        if (!one_in(rare)) return real(lo, hi);
        constexpr float kExtremes[] = {std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       3.0e38f,
                                       -3.0e38f,
                                       1.0e9f,
                                       -1.0e9f,
                                       0.0f};
        return kExtremes[bits() % std::size(kExtremes)];
    }

    Pixel pixel() {
        const uint64_t v = bits();
        Pixel p;
        p.r = static_cast<uint8_t>(v);
        p.g = static_cast<uint8_t>(v >> 8);
        p.b = static_cast<uint8_t>(v >> 16);
        p.a = static_cast<uint8_t>(v >> 24);
        p.i = static_cast<uint16_t>(v >> 32);
        p.z = static_cast<uint16_t>(v >> 48);
        return p;
    }

    // A rectangle around a w x h area that may overhang or miss it.
    Rect rect(int w, int h) {
        const int x = between(-w / 2 - 2, w + 2);
        const int y = between(-h / 2 - 2, h + 2);
        return {x, y, between(-2, w + 4), between(-2, h + 4)};
    }

   private:
    std::mt19937_64 bits_;
};

// FNV-1a over bytes: simple, and the same on every platform of one byte order.
class Digest {
   public:
    void bytes(const void *data, size_t n) {
        const auto *p = static_cast<const unsigned char *>(data);
        for (size_t k = 0; k < n; ++k) value_ = (value_ ^ p[k]) * 0x100000001b3u;
    }

    template <class T>
    void add(const T &v) {
        static_assert(std::has_unique_object_representations_v<T>, "no padding bytes");
        bytes(&v, sizeof v);
    }

    // The w x h pixels of a Surface, row by row; the bytes between rows of a view are not its own.
    void surface(const Surface *s) {
        add(s->w);
        add(s->h);
        for (int y = 0; y < s->h; ++y) bytes(surface_pixel(s, 0, y), sizeof(Pixel) * s->w);
    }

    // The pixel bytes of a display's rows, without the padding at the end of each row.
    void display(const DisplayBuffer *d) {
        const auto *pixels = static_cast<const unsigned char *>(d->pixels);
        for (int y = 0; y < d->h; ++y) bytes(pixels + y * d->pitch, d->w * d->bytes_per_pixel);
    }

    uint64_t value() const { return value_; }

   private:
    uint64_t value_ = 0xcbf29ce484222325u;
};

// Runs kCases cases of one pass, each drawing its inputs from one seeded Inputs and folding its
// results into one Digest, and returns the digest.
template <class Case>
uint64_t digest_of(uint64_t seed, Case one_case) {
    Inputs in(seed);
    Digest digest;
    for (int k = 0; k < kCases; ++k) one_case(in, digest);
    return digest.value();
}

inline std::string hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
    return text;
}

// Compares a pass's digest with its committed value, naming the pass and the new value.
inline void expect_golden(const char *pass, uint64_t actual, uint64_t committed) {
    EXPECT_EQ(hex(actual), hex(committed))
        << "the " << pass << " pass changed behaviour; if the change is intended, commit "
        << hex(actual) << " as its value";
}

struct ContextRelease {
    void operator()(RenderContext *c) const { context_release(c); }
};
struct SurfaceRelease {
    void operator()(Surface *s) const { surface_release(s); }
};
using ContextPtr = std::unique_ptr<RenderContext, ContextRelease>;
using SurfacePtr = std::unique_ptr<Surface, SurfaceRelease>;

// Every channel of every pixel from the inputs.
inline void randomise(Inputs &in, Surface *s) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) *surface_pixel(s, x, y) = in.pixel();
}

// Heights of rolling ground: a random tilt in each direction plus bumps, clamped to 0..65535,
// so that lighting and water passes meet slopes, ridges and hollows rather than pure noise.
inline void rolling_heights(Inputs &in, Surface *s) {
    const int base = in.between(0, 60000);
    const int dx = in.between(-900, 900), dy = in.between(-900, 900);
    const int bump = in.between(0, 4000);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const int z = base + dx * x + dy * y + (bump ? in.between(-bump, bump) : 0);
            surface_pixel(s, x, y)->z = static_cast<uint16_t>(z < 0 ? 0 : z > 65535 ? 65535 : z);
        }
}

}  // namespace golden

#endif
