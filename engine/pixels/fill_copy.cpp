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
// source word of pixel x comes from source_word(x).
template <typename SourceWord>
inline void merge_row(Pixel *destination, int n, uint64_t selected, SourceWord source_word) {
    const uint64_t keep = ~selected;
    for (int x = 0; x < n; ++x) {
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

}  // namespace

extern "C" {

KELVARON_CLONES void surface_fill(ChannelMask mask, Surface *surface, Rect *rect,
                                  const Pixel *value) {
    Rect whole;
    if (!resolve_rect(rect, whole, surface)) return;
    mask &= CHAN_ALL;
    if (mask == 0) return;
    if (mask == CHAN_ALL) {
        // Every row is the first one again: block copies of it beat pixel stores where the
        // processor has no vector unit.
        const Pixel *first = surface_pixel(surface, rect->x, rect->y);
        std::fill_n(surface_pixel(surface, rect->x, rect->y), rect->w, *value);
        for (int y = rect->y + 1; y < rect->y + rect->h; ++y) {
            std::memcpy(surface_pixel(surface, rect->x, y), first,
                        sizeof(Pixel) * static_cast<size_t>(rect->w));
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
    Rect whole;
    if (!resolve_rect(rect, whole, source)) return;
    mask &= CHAN_ALL;
    if (mask == 0) return;
    if (mask == CHAN_ALL && rows_are_contiguous(source, rect->x, rect->w) &&
        rows_are_contiguous(destination, dx, rect->w)) {
        std::memcpy(surface_pixel(destination, dx, dy), surface_pixel(source, rect->x, rect->y),
                    sizeof(Pixel) * static_cast<size_t>(rect->w) * static_cast<size_t>(rect->h));
        return;
    }
    const uint64_t selected = channel_bytes(mask);
    for (int i = 0; i < rect->h; ++i) {
        const Pixel *from = surface_pixel(source, rect->x, rect->y + i);
        Pixel *to = surface_pixel(destination, dx, dy + i);
        if (mask == CHAN_ALL)
            std::memcpy(to, from, sizeof(Pixel) * static_cast<size_t>(rect->w));
        else
            merge_row(to, rect->w, selected, [from](int x) { return load_pixel(from[x]); });
    }
}

}  // extern "C"
