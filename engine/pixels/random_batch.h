// Runs of random numbers with one bound, drawn ahead in a batch: for passes that make many draws
// in a row with the same n (a terrain level), so the draws can be generated side by side.
#ifndef KELVARON_RANDOM_BATCH_H
#define KELVARON_RANDOM_BATCH_H

#include <cstdint>

#include "pixels/divider.h"
#include "pixels/surface.h"

namespace kelvaron {

// Writes to out[0 .. count - 1] exactly the numbers that count calls of random_below(context, n)
// would return, and leaves the context as those calls would.
void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count);

// Leaves the context as count calls of random_below would, without drawing: for a pass whose
// draws come later in the sequence than others still to be made (terrain levels worked row by
// row for the cache).
void random_skip(RenderContext *context, uint32_t count);

// How many of the next draws from the context's state are clear: their steps of the second
// generator leave none of the three states where random_fill_clear could not follow it (the two
// whose step reduces, and 0, whose step gives 2^32 - 1). Below 2^30, or UINT32_MAX when no draw
// ever reaches one of them.
uint32_t random_clear_draws(const RenderContext *context);

// random_below's division for n, worked out once for the runs of random_fill_clear: a top-word
// division, and on 64-bit processors also the magic of one long multiplication. Invalid for n = 0
// and for n of 2^31 or more, whose divisor is 1.
struct ClearDivider {
    WordDivider word;
    uint64_t magic;  // x / q = (magic x) >> 64 on processors with KELVARON_WIDE_MULTIPLY
    bool valid;
};
ClearDivider random_divider(uint32_t n);

// Writes out[k] = random_below(context, n) - less (wrapping) for the next count draws and leaves
// the context as those calls would, where divider is random_divider(n), valid, and the count
// draws are clear (random_clear_draws). Made one after another, each in a few multiplications:
// for terrain levels. The plain build divides by top words on every processor, as the handheld.
void random_fill_clear(RenderContext *context, const ClearDivider &divider, uint32_t less,
                       int32_t *out, int count);

// The builds the functions above choose from, each doing what it does for a count above 0, for
// tests: one draw after another (random_fill_clear's dividing by top words, as the handheld
// does, and random_skip's exact jumps, which every processor takes); four draws side by side in
// vector lanes, compiled where KELVARON_VECTOR_UNIT; and eight in AVX2 lanes, which may run only
// where KELVARON_X86_BUILDS and on a processor that has x86-64-v3 (cpu_has).
namespace plain {
void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count);
void random_skip(RenderContext *context, uint32_t count);
void random_fill_clear(RenderContext *context, const ClearDivider &divider, uint32_t less,
                       int32_t *out, int count);
}  // namespace plain
namespace lanes {
void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count);
}  // namespace lanes
namespace avx2 {
void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count);
}  // namespace avx2

}  // namespace kelvaron

#endif
