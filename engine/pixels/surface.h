/** @file
 * Pixels, render contexts, surfaces and the engine's random source.
 *
 * A Pixel carries a colour, an alpha, a light intensity and a height, so one array of them is
 * both an image and a height field. Surfaces either own their pixels or view a rectangle of a
 * parent surface; both hold a reference on their RenderContext, which owns the two scratch spans
 * that shapes and the span pipeline work in, and the state of the random source.
 *
 * Contexts and surfaces are reference-counted: a create operation returns the object holding one
 * reference, which the caller gives back with the matching release.
 *
 * Every function here but surface_pixel takes any argument: a null pointer makes it do nothing
 * (and return null, -1 or 0 where it returns something), rectangles are clipped or refused as
 * each one says. surface_pixel checks nothing, for the speed of the callers that have.
 */
#ifndef KELVARON_SURFACE_H
#define KELVARON_SURFACE_H

#include <stdint.h>

/** Marks the engine's public functions: the only symbols a shared build of the library exports. */
#define KELVARON_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/** One picture element, which is also one sample of a height field.
 *
 * Aligned to its size, so that a whole pixel, or either half of it, is one aligned word: the
 * handheld's processor has no unaligned loads. */
typedef struct __attribute__((aligned(8))) Pixel {
    uint8_t r;  /**< Red, 0..255. */
    uint8_t g;  /**< Green, 0..255. */
    uint8_t b;  /**< Blue, 0..255. */
    uint8_t a;  /**< Opacity, 0..255; the weight of a colour blend. */
    uint16_t i; /**< Light intensity, 256 = 1.0; values above 256 brighten. */
    uint16_t z; /**< Height, 256 steps per height unit (one height unit spans one pixel's width). */
} Pixel;

#if defined(__cplusplus)
static_assert(sizeof(Pixel) == 8 && alignof(Pixel) == 8, "Pixel is packed into 8 bytes");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(Pixel) == 8 && _Alignof(Pixel) == 8, "Pixel is packed into 8 bytes");
#endif

/** A selection of a Pixel's channels: an OR of the CHAN_ bits. Operations keep only the low six
 * bits, so higher bits are ignored. */
typedef int ChannelMask;

/** The channel bits of a ChannelMask. */
enum {
    CHAN_R = 0x01,  /**< Red. */
    CHAN_G = 0x02,  /**< Green. */
    CHAN_B = 0x04,  /**< Blue. */
    CHAN_A = 0x08,  /**< Alpha. */
    CHAN_I = 0x10,  /**< Intensity. */
    CHAN_Z = 0x20,  /**< Height. */
    CHAN_ALL = 0x3f /**< All six channels. */
};

/** What the surfaces, pipelines and random draws of one client share: two scratch spans at least
 * as wide as every surface created on it, and the state of the random source.
 *
 * Created by context_create and released by context_release; every Surface and Pipeline on it
 * holds a reference, so it lives until the last of them is released. One context serves one
 * thread: its spans and random state are used without locks. */
typedef struct RenderContext {
    /** Pixels in each scratch span: at least 100 and the widest surface's width. A failed
     * context_reserve leaves 0; the next reserve that succeeds gives at least 100 again, and the
     * width it was asked for, not the width of every surface created before. */
    int capacity;
    Pixel *span_a; /**< Scratch span: the source run a shape hands to the pipeline. */
    /** Scratch span: the pipeline's working span, and light_landscape's shadow levels while it
     * lights in one walk. */
    Pixel *span_b;
    int refcount;  /**< Holders of the context; the creator holds the first reference. */
    uint32_t lcg_state; /**< Random source: state of the first generator. */
    uint32_t pm_state;  /**< Random source: state of the second generator. */
    int balance;        /**< Weight of the first generator, 0..16383 of 16384 (context_reseed). */
    /** random_below's divisor for the last n it was asked for, kept so that runs of draws with
     * one n (a terrain level) divide by multiplication; not part of the generator state. */
    uint32_t below_n;
    uint64_t below_magic; /**< The multiplier that divides by random_below's divisor for below_n. */
} RenderContext;

/** Surface::flags bits. */
enum {
    owns_pixels = 0x1 /**< The surface allocated its pixels and frees them; clear for a view. */
};

/** A rectangle of pixels: an owning surface (surface_create) or a view of a rectangle of another
 * surface (surface_create_view). Pixel (x, y) lies at index y × pitch + x from pixels; see
 * surface_pixel. */
typedef struct Surface {
    RenderContext *context; /**< The context; the surface holds a reference on it. */
    struct Surface *parent; /**< The surface a view looks into, holding a reference on it; null
                                 for an owning surface. */
    Pixel *pixels;          /**< Pixel (0, 0). */
    int refcount;           /**< Holders of the surface; the creator holds the first reference. */
    int w;                  /**< Width in pixels. */
    int h;                  /**< Height in pixels. */
    int pitch;              /**< Pixels from one row to the next: w for an owning surface, the
                                 parent's pitch for a view. */
    int flags;              /**< owns_pixels or 0. */
} Surface;

/** A rectangle in a surface's pixel coordinates. Operations that take one accept null for the
 * whole surface, and clip a given one in place with rect_clip (so afterwards the caller's Rect
 * holds the clipped rectangle, or a partly rewritten one when nothing remained). */
typedef struct Rect {
    int x; /**< Left column. */
    int y; /**< Top row. */
    int w; /**< Width in pixels. */
    int h; /**< Height in pixels. */
} Rect;

#if defined(__cplusplus)
static_assert(sizeof(Rect) == 16, "Rect is four ints");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(Rect) == 16, "Rect is four ints");
#endif

/** Creates a render context with scratch spans of 100 pixels and the random source's state and
 * balance at 0 (context_reseed sets them).
 * @return the context, holding one reference for the caller; null when memory runs out. */
KELVARON_API RenderContext *context_create(void);

/** Drops one reference on @p context; the last one frees its spans and the context itself. */
KELVARON_API void context_release(RenderContext *context);

/** Makes both scratch spans of @p context hold at least @p n pixels, and never fewer than 100.
 * Growing replaces both spans: their contents are lost and their addresses change (a Pipeline on
 * the context follows them by itself, see run_stage).
 * @return 0 when the spans are large enough, also when they already were (any @p n up to the
 * current capacity changes nothing); -1 when memory runs out or @p n pixels do not fit one
 * allocation. After -1 the context has no spans and capacity 0 until a later reserve succeeds:
 * shapes on its surfaces then draw nothing, and afterwards only on those no wider than the new
 * capacity. */
KELVARON_API int context_reserve(RenderContext *context, int n);

/** Creates an owning surface of @p w × @p h pixels on @p context, every channel of every pixel 0.
 * The surface takes a reference on the context, and the context's scratch spans grow to at least
 * @p w pixels (see context_reserve for what that means to an existing Pipeline).
 * @return the surface, holding one reference for the caller; null when @p w or @p h is below 1,
 * when @p w × @p h pixels do not fit one allocation, or when memory runs out (growing the spans
 * may have failed then, with the consequences context_reserve states), and for a null
 * @p context. */
KELVARON_API Surface *surface_create(RenderContext *context, int w, int h);

/** Creates a view of the rectangle @p rect of @p parent: a surface whose pixel (x, y) is the
 * parent's pixel (rect->x + x, rect->y + y), so writes through it change the parent. The view
 * holds a reference on the parent and one on its context; views of views are allowed, to any
 * depth.
 * @return the view, holding one reference for the caller; null when @p rect is null, empty or
 * not wholly inside the parent (nothing is then allocated or referenced), when @p parent is null
 * or when memory runs out. */
KELVARON_API Surface *surface_create_view(Surface *parent, const Rect *rect);

/** Drops one reference on @p surface. The last one frees the pixels of an owning surface (or
 * releases the parent of a view), releases the context and frees the surface. */
KELVARON_API void surface_release(Surface *surface);

/** The address of pixel (@p x, @p y) of @p surface. No bounds check: the coordinates are the
 * caller's to keep inside the surface. */
static inline Pixel *surface_pixel(const Surface *surface, int x, int y) {
    return surface->pixels + (intptr_t)y * surface->pitch + x;
}

/** Clips @p rect in place to the area 0..@p w - 1 × 0..@p h - 1. Far edges are formed in 64
 * bits, so rectangles near the int limits clip instead of overflowing.
 * @return 1 when something remains (then @p rect lies inside the area), 0 when the clipped
 * rectangle is empty (then @p rect is partly rewritten and means nothing) or @p rect is null. */
KELVARON_API int rect_clip(Rect *rect, int w, int h);

/** Sets the channels @p mask selects of every pixel in @p rect of @p surface to those of
 * @p value; the other channels keep theirs.
 * @p rect may be null for the whole surface; a given one is clipped in place (rect_clip) and
 * nothing happens when nothing of it remains. A mask without any of the low six bits changes
 * nothing. */
KELVARON_API void surface_fill(ChannelMask mask, Surface *surface, Rect *rect, const Pixel *value);

/** Copies the channels @p mask selects of the pixels in @p rect of @p source to @p destination,
 * the rectangle's top-left pixel going to (@p dx, @p dy); the other channels keep theirs.
 * @p rect may be null for the whole source; a given one is clipped in place to the source, and
 * nothing happens when nothing of it remains. The destination position does not move when that
 * clipping moves the rectangle's origin. The destination area is then clipped to the destination
 * as a blit clips, for any @p dx and @p dy: only the part of it inside the destination is
 * written, from the matching part of the source rectangle. Source and destination may be one
 * surface, or views of one, with overlapping areas in any direction: a copy of any rectangle and
 * any channels is then made as if through a buffer, every source pixel read before the copy
 * writes over it, and without allocating one. */
KELVARON_API void surface_copy(ChannelMask mask, const Surface *source, Rect *rect,
                               Surface *destination, int dx, int dy);

/** Restarts the random source of @p context: both generators from one fixed state, and the
 * balance, the first generator's weight, from @p v clamped to 0..1 (NaN counts as 0) as
 * trunc(@p v × 16384), at most 16383. The same @p v and the same calls afterwards give the same
 * numbers; moving @p v slowly morphs everything built from them from one random world into
 * another. */
KELVARON_API void context_reseed(RenderContext *context, float v);

/** The next random number of @p context: a draw of each generator, each scaled below @p n,
 * weighed by the balance. Advances each generator by exactly one step, whatever @p n is.
 * @return a number below @p n for every @p n with @p n × 16383 below 2^32; for larger @p n a
 * defined 32-bit value that is neither uniform nor below @p n; 0 for @p n 0. */
KELVARON_API uint32_t random_below(RenderContext *context, uint32_t n);

/** Steps the first generator of @p context and returns its draw (random_below's building block).
 */
KELVARON_API uint32_t lcg_next(RenderContext *context);

/** Steps the second generator of @p context and returns its draw (random_below's building
 * block). */
KELVARON_API uint32_t pm_next(RenderContext *context);

#ifdef __cplusplus
}
#endif

#endif
