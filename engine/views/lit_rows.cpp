// Lit colours into 3-byte display pixels, eight at a time. Four Pixels fill a 256-bit register;
// byte shuffles spread each one's colour bytes (in display order) and its intensity over 16-bit
// lanes, one multiply-high gives (c * i) >> 8, a minimum saturates it, and three more shuffles
// pack the eight pixels' 24 bytes together for two stores.
#include "views/lit_rows.h"

#include <array>

#include "pixels/platform.h"

#if KELVARON_X86
#include <immintrin.h>
#endif

namespace kelvaron::views {
namespace {

constexpr uint8_t kZeroByte = 0x80;  // a shuffle index whose byte comes out 0

// For display bytes 0, 1 and 2, the Pixel byte (0 red, 1 green, 2 blue) that ends up there when
// red, green and blue are written in that order; -1 for a byte none of them is written to.
std::array<int, 3> channel_sources(const ChannelOffsets &offsets) {
    std::array<int, 3> source{-1, -1, -1};
    source[offsets.red] = 0;
    source[offsets.green] = 1;
    source[offsets.blue] = 2;
    return source;
}

#if KELVARON_X86

bool cpu_has_avx2() {
    return cpu_has(CpuFeature::avx2);
}

// Four Pixels' lit colours in 16-bit lanes: per Pixel its three display bytes, then 0.
__attribute__((target("avx2"))) inline __m256i lit_four(const Pixel *p, __m256i colour_shuffle,
                                                        __m256i intensity_shuffle) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    // (c << 8) * i >> 16 is (c * i) >> 8.
    const __m256i shaded = _mm256_mulhi_epu16(_mm256_shuffle_epi8(pixels, colour_shuffle),
                                              _mm256_shuffle_epi8(pixels, intensity_shuffle));
    return _mm256_min_epu16(shaded, _mm256_set1_epi16(255));
}

__attribute__((target("avx2"))) int draw_avx2(const uint8_t *colours, const uint8_t *intensities,
                                              const Pixel *from, uint8_t *to, int count) {
    const __m256i colour_shuffle = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(colours));
    const __m256i intensity_shuffle =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(intensities));
    // Packing 16-bit lanes to bytes works within 128-bit halves: this puts the eight pixels'
    // 32-bit groups back in order.
    const __m256i pixel_order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    // Drops every fourth byte: each half's four pixels in its first 12 bytes.
    const __m256i squeeze =
        _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128,  //
                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
    // The upper half's 12 bytes right after the lower half's.
    const __m256i close_gap = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i bytes =
            _mm256_packus_epi16(lit_four(from + x, colour_shuffle, intensity_shuffle),
                                lit_four(from + x + 4, colour_shuffle, intensity_shuffle));
        const __m256i in_order = _mm256_permutevar8x32_epi32(bytes, pixel_order);
        const __m256i packed =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(in_order, squeeze), close_gap);
        uint8_t *row = to + 3 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(row), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(row + 16),
                         _mm256_extracti128_si256(packed, 1));
    }
    return x;
}

#else

bool cpu_has_avx2() {
    return false;
}

#endif

}  // namespace

LitRows::LitRows(const ChannelOffsets &offsets) : colours_{}, intensities_{} {
    const std::array<int, 3> source = channel_sources(offsets);
    usable_ = cpu_has_avx2() && source[0] >= 0 && source[1] >= 0 && source[2] >= 0;
    if (!usable_) return;
    // Both 128-bit halves hold two Pixels, 8 bytes each, and shuffle alike.
    for (int half = 0; half < 2; ++half) {
        for (int pixel = 0; pixel < 2; ++pixel) {
            const int first = 8 * pixel;  // the Pixel's first byte within the half
            for (int lane = 0; lane < 4; ++lane) {
                const int at = 16 * half + first + 2 * lane;
                colours_[at] = kZeroByte;
                colours_[at + 1] = lane < 3 ? uint8_t(first + source[lane]) : kZeroByte;
                intensities_[at] = uint8_t(first + 4);
                intensities_[at + 1] = uint8_t(first + 5);
            }
        }
    }
}

int LitRows::draw([[maybe_unused]] const Pixel *from, [[maybe_unused]] uint8_t *to,
                  [[maybe_unused]] int count) const {
    if (!usable_) return 0;
#if KELVARON_X86
    return draw_avx2(colours_, intensities_, from, to, count);
#else
    return 0;
#endif
}

}  // namespace kelvaron::views
