// What the fuzz targets share: reading engine arguments from the fuzzer's bytes, a failed-check
// abort the fuzzer reports as a crash, and a Surface framed by sentinel pixels so that a write
// outside it is caught even where the sanitizers see valid memory. The framing Surface is the
// tests' own (tests/support), which needs nothing but the engine.
#ifndef KELVARON_FUZZ_SUPPORT_H
#define KELVARON_FUZZ_SUPPORT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../tests/support/test_surface.h"
#include "pipeline/pipeline.h"
#include "pixels/surface.h"

namespace fuzz {

// Stops the run with a message; libFuzzer saves the input that got here.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// Any float: half the time any bit pattern (NaN, infinities, denormals and huge values
// included), half the time a value of the size callers usually pass.
inline float any_float(FuzzedDataProvider &in) {
    if (in.ConsumeBool()) return std::bit_cast<float>(in.ConsumeIntegral<uint32_t>());
    return in.ConsumeFloatingPointInRange(-400.0f, 400.0f);
}

// Any int, half the time from a small range around 0.
inline int any_int(FuzzedDataProvider &in) {
    if (in.ConsumeBool()) return in.ConsumeIntegral<int>();
    return in.ConsumeIntegralInRange(-300, 300);
}

inline Pixel any_pixel(FuzzedDataProvider &in) {
    return std::bit_cast<Pixel>(in.ConsumeIntegral<uint64_t>());
}

inline Rect any_rect(FuzzedDataProvider &in) {
    Rect r;
    r.x = any_int(in);
    r.y = any_int(in);
    r.w = any_int(in);
    r.h = any_int(in);
    return r;
}

// One setter call with any bits and level: any mode word and any levels after a few, broken
// chains and values no constant names included.
inline void set_any_field(FuzzedDataProvider &in, Pipeline *p) {
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            pipeline_set_z_mode(p, bits);
            break;
        case 1:
            pipeline_set_aux(p, bits);
            break;
        case 2:
            pipeline_set_alpha(p, bits, any_float(in));
            break;
        case 3:
            pipeline_set_intensity(p, bits, any_float(in));
            break;
        default:
            pipeline_set_flags(p, bits);
            break;
    }
}

// Fills the Surface's pixels from the next bytes of the input, zero where the input ends.
inline void fill_from(FuzzedDataProvider &in, Surface *s) {
    for (int y = 0; y < s->h; ++y) {
        const size_t bytes = sizeof(Pixel) * static_cast<size_t>(s->w);
        const auto row = in.ConsumeBytes<uint8_t>(bytes);
        Pixel *to = surface_pixel(s, 0, y);
        std::memset(to, 0, bytes);
        if (!row.empty()) std::memcpy(to, row.data(), row.size());
    }
}

// A w x h view into a Surface one pixel larger on every side, whose border holds a sentinel
// that no pass may change. Owns the framing Surface, with its context, and the view.
class FramedSurface {
   public:
    FramedSurface(int w, int h) : frame_(w + 2, h + 2) {
        FUZZ_CHECK(frame_.get() != nullptr);
        frame_.fill(kSentinel);
        const Rect inside = {1, 1, w, h};
        view_ = surface_create_view(frame_.get(), &inside);
        FUZZ_CHECK(view_ != nullptr);
    }
    ~FramedSurface() {
        FUZZ_CHECK(frame_intact());
        surface_release(view_);
    }
    FramedSurface(const FramedSurface &) = delete;
    FramedSurface &operator=(const FramedSurface &) = delete;

    Surface *get() const { return view_; }
    RenderContext *context() const { return frame_.context; }

   private:
    static constexpr Pixel kSentinel = {0x5a, 0xa5, 0x3c, 0xc3, 0x1234, 0x4321};

    bool frame_intact() const {
        for (int y = 0; y < frame_.h(); ++y)
            for (int x = 0; x < frame_.w(); ++x) {
                const bool border = x == 0 || y == 0 || x == frame_.w() - 1 || y == frame_.h() - 1;
                if (border && frame_.at(x, y) != kSentinel) return false;
            }
        return true;
    }

    TestSurface frame_;
    Surface *view_ = nullptr;
};

}  // namespace fuzz

#endif
