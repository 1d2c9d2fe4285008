// What the fuzz targets share: reading engine arguments from the fuzzer's bytes, a failed-check
// abort the fuzzer reports as a crash, a Surface framed by sentinel pixels so that a write
// outside it is caught even where the sanitizers see valid memory, and displays described by
// hand. The framing Surface is the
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
#include <memory>
#include <vector>

#include "../tests/support/test_surface.h"
#include "pipeline/pipeline.h"
#include "pixels/surface.h"
#include "views/views.h"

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

// Byte offsets within a display pixel of the red, green and blue bytes.
struct ColourBytes {
    int red, green, blue;
};

// A display described by hand from the input, as a user of the views might describe one: any
// size, 0 to 5 bytes a pixel, channel shifts whole bytes inside the pixel or anything, a pitch
// that holds a row exactly, with room to spare, bottom row first (negative) or too short, and
// now and then no pixels. Its memory holds only the bytes the record claims, every row's bytes
// up to the last row's end, so AddressSanitizer sees a write beyond them. After a view,
// untouched() tells whether every byte that is no display pixel's colour byte is as it was, and
// all of them where the views refuse the display.
class HandMadeDisplay {
   public:
    explicit HandMadeDisplay(FuzzedDataProvider &in) {
        const int w = in.ConsumeIntegralInRange(-1, 40), h = in.ConsumeIntegralInRange(-1, 30);
        const int bpp = in.ConsumeIntegralInRange(0, 5);
        const int row = std::max(w, 0) * bpp;
        int pitch = row;
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                break;
            case 1:
                pitch = row + in.ConsumeIntegralInRange(1, 9);
                break;
            case 2:
                pitch = -(row + in.ConsumeIntegralInRange(0, 5));
                break;
            default:
                pitch = in.ConsumeIntegralInRange(-1, std::max(row - 1, -1));
                break;
        }
        const int stride = pitch < 0 ? -pitch : pitch;
        size_ = h > 0 ? static_cast<size_t>(h - 1) * stride + static_cast<size_t>(row) : 0;
        bytes_.reset(new uint8_t[std::max<size_t>(size_, 1)]);
        for (size_t k = 0; k < size_; ++k) bytes_[k] = in.ConsumeIntegral<uint8_t>();
        before_.assign(bytes_.get(), bytes_.get() + size_);
        uint8_t *row0 = bytes_.get() + (pitch < 0 && h > 0 ? size_t(h - 1) * stride : 0);
        const bool no_pixels = in.ConsumeIntegralInRange(0, 7) == 0;
        display_ = {
            no_pixels ? nullptr : row0, w, h, pitch, bpp, any_shift(in, bpp), any_shift(in, bpp),
            any_shift(in, bpp)};
    }

    const DisplayBuffer *get() const { return &display_; }

    // Whether the display holds what it held but for the colour bytes of its own pixels (at the
    // display's channels, or at the offsets given), and those only if the views take the display.
    bool untouched() const {
        return untouched({display_.red_shift / 8, display_.green_shift / 8, display_.blue_shift / 8});
    }
    bool untouched(const ColourBytes &colour_bytes) const {
        const bool usable = display_buffer_usable(&display_) != 0;
        const std::ptrdiff_t row0 = static_cast<uint8_t *>(display_.pixels) - bytes_.get();
        const int bpp = display_.bytes_per_pixel;
        for (size_t k = 0; k < size_; ++k) {
            if (bytes_[k] == before_[k]) continue;
            if (!usable) return false;
            // Where the byte lies in its row, counted from row 0 towards the other rows.
            const std::ptrdiff_t from_row0 = static_cast<std::ptrdiff_t>(k) - row0;
            const std::ptrdiff_t stride = display_.pitch < 0 ? -display_.pitch : display_.pitch;
            const std::ptrdiff_t in_row = ((from_row0 % stride) + stride) % stride;
            const int offset = static_cast<int>(in_row % bpp);
            const bool colour = in_row < std::ptrdiff_t{display_.w} * bpp &&
                                (offset == colour_bytes.red || offset == colour_bytes.green ||
                                 offset == colour_bytes.blue);
            if (!colour) return false;
        }
        return true;
    }

   private:
    // A whole byte inside the pixel half the time, anything near that range the other half.
    static int any_shift(FuzzedDataProvider &in, int bpp) {
        if (bpp > 0 && in.ConsumeBool()) return 8 * in.ConsumeIntegralInRange(0, bpp - 1);
        return in.ConsumeIntegralInRange(-9, 41);
    }

    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
    std::vector<uint8_t> before_;
    DisplayBuffer display_;
};

}  // namespace fuzz

#endif
