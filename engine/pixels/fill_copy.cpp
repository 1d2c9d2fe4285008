// Channel fill and copy over rectangles.
//
// A pixel is one 8-byte word, so "these channels from that value" is a masked word merge:
// keep = the bytes of the unselected channels, pixel = (pixel & keep) | (value & ~keep). One
// loop of word merges serves every mask, and all channels go through a row in a single pass;
// the all-channel mask is a plain store or block copy.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pixels/pixel_words.h"
#include "pixels/platform.h"
#include "pixels/surface.h"

namespace {

using kelvaron::load_pixel;
using kelvaron::store_pixel;

// The bytes of the channels a mask selects, as a word mask in the Pixel's memory order.
uint64_t channel_bytes(int mask) {
    Pixel bytes{};
    if (mask & CHAN_R) bytes.r = 0xff;
    if (mask & CHAN_G) bytes.g = 0xff;
    if (mask & CHAN_B) bytes.b = 0xff;
    if (mask & CHAN_A) bytes.a = 0xff;
    if (mask & CHAN_I) bytes.i = 0xffff;
    if (mask & CHAN_Z) bytes.z = 0xffff;
    return load_pixel(bytes);
}

// Merges the selected bytes of each pixel's source word into n destination pixels; the
// source word of pixel x comes from source_word(x). Backward, the last pixel goes first.
template <bool kBackward = false, typename SourceWord>
inline void merge_row(Pixel *destination, int n, uint64_t selected, SourceWord source_word) {
    const uint64_t keep = ~selected;
    for (int k = 0; k < n; ++k) {
        const int x = kBackward ? n - 1 - k : k;
        store_pixel(destination[x],
                    (load_pixel(destination[x]) & keep) | (source_word(x) & selected));
    }
}

// The whole surface when rect is null, else the rect clipped in place; false when empty.
bool resolve_rect(Rect *&rect, Rect &whole, const Surface *surface) {
    if (!rect) {
        whole = Rect{0, 0, surface->w, surface->h};
        rect = &whole;
        return true;
    }
    return rect_clip(rect, surface->w, surface->h);
}

// Whole rows of a surface whose rows follow one another form one block of memory.
bool rows_are_contiguous(const Surface *surface, int x, int w) {
    return x == 0 && w == surface->pitch;
}

// Whether a copy must go backward, from its last row up and each row from its right end: when the
// destination area begins inside the source area, as it does one row down or one pixel right
// within one surface. Going forward, the copy would overwrite source pixels before it read them.
// Areas in one block of pixels share its pitch, so every destination pixel lies the same distance
// d on from its source pixel; backward, the pixels are copied in falling order of address, and
// when source pixel p is read the writes made so far lie beyond p + d, above every source pixel
// still to be read: as if through a buffer. Forward serves d < 0 in the same way.
bool must_copy_backward(const Pixel *from, int pitch, const Pixel *to, int w, int h) {
    const auto source = reinterpret_cast<uintptr_t>(from);
    const auto target = reinterpret_cast<uintptr_t>(to);
    const auto source_pixels = static_cast<uintptr_t>(int64_t{h - 1} * pitch + w);
    return target > source && target < source + sizeof(Pixel) * source_pixels;
}

}  // namespace

extern "C" {

KELVARON_CLONES void surface_fill(ChannelMask mask, Surface *surface, Rect *rect,
                                  const Pixel *value) {
    if (surface == nullptr || value == nullptr) return;
    Rect whole;
    if (!resolve_rect(rect, whole, surface)) return;
    mask &= CHAN_ALL;
    if (mask == 0) return;
    if (mask == CHAN_ALL) {
        // Vector stores fill a row without reading anything, where GCC makes them of the loop
        // (its x86-64 builds); elsewhere block copies of the first row beat pixel stores.
        constexpr bool copy_first_row = !KELVARON_X86_BUILDS;
        const Pixel *first = surface_pixel(surface, rect->x, rect->y);
        for (int y = rect->y; y < rect->y + rect->h; ++y) {
            Pixel *row = surface_pixel(surface, rect->x, y);
            if (copy_first_row && y > rect->y) {
                std::memcpy(row, first, sizeof(Pixel) * static_cast<size_t>(rect->w));
            } else {
                std::fill_n(row, rect->w, *value);
            }
        }
        return;
    }
    const uint64_t selected = channel_bytes(mask);
    for (int y = rect->y; y < rect->y + rect->h; ++y) {
        merge_row(surface_pixel(surface, rect->x, y), rect->w, selected,
                  [word = load_pixel(*value)](int) { return word; });
    }
}

void surface_copy(ChannelMask mask, const Surface *source, Rect *rect, Surface *destination, int dx,
                  int dy) {
    if (source == nullptr || destination == nullptr) return;
    Rect whole;
    if (!resolve_rect(rect, whole, source)) return;
    mask &= CHAN_ALL;
    if (mask == 0) return;
    // Only the part of the destination area that lies inside the destination is written, as a
    // blit clips: the area is clipped (in 64 bits, for positions near the int limits), and the
    // source rectangle loses what the area lost.
    const int64_t left = std::max<int64_t>(dx, 0), top = std::max<int64_t>(dy, 0);
    const int64_t right = std::min<int64_t>(int64_t{dx} + rect->w, destination->w);
    const int64_t bottom = std::min<int64_t>(int64_t{dy} + rect->h, destination->h);
    if (right <= left || bottom <= top) return;
    const int sx = static_cast<int>(rect->x + (left - dx)), sy = static_cast<int>(rect->y + (top - dy));
    const int tx = static_cast<int>(left), ty = static_cast<int>(top);
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    const size_t row_bytes = sizeof(Pixel) * static_cast<size_t>(w);
    // Block moves: a caller may name one surface as both source and destination.
    if (mask == CHAN_ALL && rows_are_contiguous(source, sx, w) &&
        rows_are_contiguous(destination, tx, w)) {
        std::memmove(surface_pixel(destination, tx, ty), surface_pixel(source, sx, sy),
                     row_bytes * static_cast<size_t>(h));
        return;
    }
    const uint64_t selected = channel_bytes(mask);
    const bool backward = must_copy_backward(surface_pixel(source, sx, sy), source->pitch,
                                             surface_pixel(destination, tx, ty), w, h);
    for (int n = 0; n < h; ++n) {
        const int i = backward ? h - 1 - n : n;
        const Pixel *from = surface_pixel(source, sx, sy + i);
        Pixel *to = surface_pixel(destination, tx, ty + i);
        auto source_word = [from](int x) { return load_pixel(from[x]); };
        if (mask == CHAN_ALL)
            std::memmove(to, from, row_bytes);  // memmove minds an overlap within the row
        else if (backward)
            merge_row<true>(to, w, selected, source_word);
        else
            merge_row(to, w, selected, source_word);
    }
}

}  // extern "C"
