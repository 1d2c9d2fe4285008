/* Pixels, render contexts, surfaces and the engine's random source.
 *
 * A Pixel carries a colour, an alpha, a light intensity and a height, so one array of them is
 * both an image and a height field. Surfaces either own their pixels or view a rectangle of a
 * parent surface; both hold a reference on their RenderContext, which owns the two scratch spans
 * that shapes and the span pipeline work in, and the state of the random source. */
#ifndef KELVARON_SURFACE_H
#define KELVARON_SURFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Aligned to its size, so that a whole pixel, or either half of it, is one aligned word: the
 * handheld's processor has no unaligned loads. */
typedef struct __attribute__((aligned(8))) Pixel {
    uint8_t r, g, b;
    uint8_t a;  /* opacity, 0..255 */
    uint16_t i; /* intensity, 256 = 1.0 */
    uint16_t z; /* height, 256 steps per height unit */
} Pixel;

#ifdef __cplusplus
static_assert(sizeof(Pixel) == 8 && alignof(Pixel) == 8, "Pixel is packed into 8 bytes");
#else
_Static_assert(sizeof(Pixel) == 8 && _Alignof(Pixel) == 8, "Pixel is packed into 8 bytes");
#endif

/* Channel selection; operations keep only the low six bits. */
typedef int ChannelMask;
enum {
    CHAN_R = 0x01,
    CHAN_G = 0x02,
    CHAN_B = 0x04,
    CHAN_A = 0x08,
    CHAN_I = 0x10,
    CHAN_Z = 0x20,
    CHAN_ALL = 0x3f
};

typedef struct RenderContext {
    int capacity;  /* pixels in each scratch span */
    Pixel *span_a; /* source run a shape hands to the pipeline */
    Pixel *span_b; /* the pipeline's working span */
    int refcount;
    uint32_t lcg_state; /* random source: first generator */
    uint32_t pm_state;  /* random source: second generator */
    int balance;        /* weight of the first generator, 0..16383 of 16384 */
    /* random_below's divisor for the last n it was asked for, kept so that runs of draws with
     * one n (a terrain level) divide by multiplication; not part of the generator state. */
    uint32_t below_n;
    uint64_t below_magic;
} RenderContext;

/* Surface.flags bit: the surface allocated its pixels and frees them. */
enum { owns_pixels = 0x1 };

typedef struct Surface {
    RenderContext *context;
    struct Surface *parent; /* the surface a view looks into; null when owning */
    Pixel *pixels;          /* pixel (0, 0) */
    int refcount;
    int w, h;
    int pitch; /* pixels from one row to the next */
    int flags;
} Surface;

typedef struct Rect {
    int x, y, w, h;
} Rect;

#ifdef __cplusplus
static_assert(sizeof(Rect) == 16, "Rect is four ints");
#else
_Static_assert(sizeof(Rect) == 16, "Rect is four ints");
#endif

RenderContext *context_create(void);
void context_release(RenderContext *context);
int context_reserve(RenderContext *context, int n);

Surface *surface_create(RenderContext *context, int w, int h);
Surface *surface_create_view(Surface *parent, const Rect *rect);
void surface_release(Surface *surface);

static inline Pixel *surface_pixel(const Surface *surface, int x, int y) {
    return surface->pixels + (intptr_t)y * surface->pitch + x;
}

int rect_clip(Rect *rect, int w, int h);
void surface_fill(ChannelMask mask, Surface *surface, Rect *rect, const Pixel *value);
void surface_copy(ChannelMask mask, const Surface *source, Rect *rect, Surface *destination, int dx,
                  int dy);

/* Random source: reproducible per context after context_reseed. */
void context_reseed(RenderContext *context, float v);
uint32_t random_below(RenderContext *context, uint32_t n);
uint32_t lcg_next(RenderContext *context);
uint32_t pm_next(RenderContext *context);

#ifdef __cplusplus
}
#endif

#endif
