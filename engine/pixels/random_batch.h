// Runs of random numbers with one bound, drawn ahead in a batch: for passes that make many draws
// in a row with the same n (a terrain level), so the draws can be generated side by side.
#ifndef KELVARON_RANDOM_BATCH_H
#define KELVARON_RANDOM_BATCH_H

#include <cstdint>

#include "pixels/surface.h"

namespace kelvaron {

// Writes to out[0 .. count - 1] exactly the numbers that count calls of random_below(context, n)
// would return, and leaves the context as those calls would.
void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count);

// Leaves the context as count calls of random_below would, without drawing: for a pass whose
// draws come later in the sequence than others still to be made (terrain levels worked row by
// row for the cache).
void random_skip(RenderContext *context, uint32_t count);

// The builds random_fill_below chooses from, each doing what it does for a count above 0, for
// tests: one draw after another; four draws side by side in vector lanes, compiled where
// KELVARON_VECTOR_UNIT; and eight in AVX2 lanes, which may run only where KELVARON_X86_BUILDS
// and on a processor that has x86-64-v3 (cpu_has).
namespace plain {
void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count);
void random_skip(RenderContext *context, uint32_t count);
}  // namespace plain
namespace lanes {
void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count);
void random_skip(RenderContext *context, uint32_t count);
}  // namespace lanes
namespace avx2 {
void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count);
void random_skip(RenderContext *context, uint32_t count);
}  // namespace avx2

}  // namespace kelvaron

#endif
