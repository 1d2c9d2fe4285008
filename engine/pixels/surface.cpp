// Render contexts, surfaces and their reference-counted lifetimes, and rectangle clipping.
#include "pixels/surface.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "pixels/memory.h"

namespace {

constexpr int kInitialSpan = 100;

// Both spans are dropped before the new ones are allocated: their contents are scratch, and
// freeing first keeps the peak footprint at one pair of spans.
void drop_spans(RenderContext *context) {
    std::free(context->span_a);
    std::free(context->span_b);
    context->span_a = nullptr;
    context->span_b = nullptr;
    context->capacity = 0;
}

int narrow(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

// Whether count pixels fit one allocation: their byte count must be a size_t, which on a 32-bit
// processor holds less than every int count of 8-byte pixels.
bool pixels_fit(uint64_t count) {
    return count <= SIZE_MAX / sizeof(Pixel);
}

}  // namespace

extern "C" {

RenderContext *context_create(void) {
    auto *context = static_cast<RenderContext *>(engine_calloc(1, sizeof(RenderContext)));
    if (!context) return nullptr;
    context->refcount = 1;
    if (context_reserve(context, kInitialSpan) != 0) {
        std::free(context);
        return nullptr;
    }
    return context;
}

void context_release(RenderContext *context) {
    if (context == nullptr || --context->refcount > 0) return;
    drop_spans(context);
    std::free(context);
}

int context_reserve(RenderContext *context, int n) {
    if (context == nullptr) return -1;
    if (context->capacity >= n) return 0;
    // Spans are never made narrower than a new context's: after a failed reserve has dropped
    // them, the first reserve that succeeds gives the context its 100 pixels back.
    n = std::max(n, kInitialSpan);
    drop_spans(context);
    if (!pixels_fit(static_cast<uint64_t>(n))) return -1;
    // A failed reserve leaves no spans and capacity 0, so the context never claims room it
    // does not have, and a later reserve starts clean.
    auto *a = static_cast<Pixel *>(engine_malloc(sizeof(Pixel) * static_cast<size_t>(n)));
    auto *b =
        a ? static_cast<Pixel *>(engine_malloc(sizeof(Pixel) * static_cast<size_t>(n))) : nullptr;
    if (!a || !b) {
        std::free(a);
        return -1;
    }
    context->span_a = a;
    context->span_b = b;
    context->capacity = n;
    return 0;
}

Surface *surface_create(RenderContext *context, int w, int h) {
    // Refuse sizes whose byte count cannot be represented rather than let it wrap into a small
    // allocation that the surface would then overrun.
    if (context == nullptr || w < 1 || h < 1) return nullptr;
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    if (!pixels_fit(count)) return nullptr;

    auto *surface = static_cast<Surface *>(engine_calloc(1, sizeof(Surface)));
    if (!surface) return nullptr;
    if (context_reserve(context, w) != 0) {
        std::free(surface);
        return nullptr;
    }
    surface->refcount = 1;
    surface->context = context;
    surface->pixels =
        static_cast<Pixel *>(engine_calloc(static_cast<size_t>(count), sizeof(Pixel)));
    if (!surface->pixels) {
        std::free(surface);
        return nullptr;
    }
    surface->pitch = w;
    surface->w = w;
    surface->h = h;
    surface->flags = owns_pixels;
    context->refcount++;
    return surface;
}

// A view's rectangle must be non-empty and lie wholly inside its parent: its pixels are the
// parent's. Anything else gives no view.
Surface *surface_create_view(Surface *parent, const Rect *rect) {
    if (parent == nullptr || rect == nullptr || rect->x < 0 || rect->y < 0 || rect->w < 1 ||
        rect->h < 1 || int64_t{rect->x} + rect->w > parent->w ||
        int64_t{rect->y} + rect->h > parent->h) {
        return nullptr;
    }
    auto *view = static_cast<Surface *>(engine_calloc(1, sizeof(Surface)));
    if (!view) return nullptr;
    view->context = parent->context;
    view->parent = parent;
    view->pitch = parent->pitch;
    view->w = rect->w;
    view->h = rect->h;
    view->pixels = surface_pixel(parent, rect->x, rect->y);
    view->flags = 0;
    view->refcount = 1;
    parent->refcount++;
    parent->context->refcount++;
    return view;
}

// A view's last release releases its parent, and so on up: done in two loops rather than by
// recursion, so that no depth of views of views can exhaust the stack. The first walks up while
// the releases free, linking the surfaces to free through their parent fields, top last; the
// second frees them from the top down, in the order the recursion would: the owning surface's
// pixels, then each surface's context reference and record.
void surface_release(Surface *surface) {
    Surface *freed = nullptr;  // the surfaces to free, topmost first
    while (surface != nullptr && --surface->refcount <= 0) {
        Surface *parent = (surface->flags & owns_pixels) ? nullptr : surface->parent;
        surface->parent = freed;
        freed = surface;
        surface = parent;
    }
    while (freed != nullptr) {
        Surface *below = freed->parent;
        if (freed->flags & owns_pixels) std::free(freed->pixels);
        context_release(freed->context);
        std::free(freed);
        freed = below;
    }
}

int rect_clip(Rect *rect, int w, int h) {
    if (rect == nullptr) return 0;
    // The far edges are formed in 64 bits so that rectangles near the int limits clip instead
    // of overflowing; every stored result of a non-empty clip fits the surface.
    int64_t x1 = int64_t{rect->x} + rect->w;
    int64_t y1 = int64_t{rect->y} + rect->h;
    if (rect->x < 0) rect->x = 0;
    if (x1 > w) x1 = w;
    if (rect->y < 0) rect->y = 0;
    if (y1 > h) y1 = h;
    rect->w = narrow(x1 - rect->x);
    if (rect->w <= 0) return 0;
    rect->h = narrow(y1 - rect->y);
    return rect->h > 0;
}

}  // extern "C"
