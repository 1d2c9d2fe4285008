// The engine's reproducible random source: two 32-bit generators whose draws are blended by
// the context's balance, so moving the balance morphs one random world into another.
// All arithmetic is unsigned 32-bit and wraps.
#include <cstdint>

#include "pixels/convert.h"
#include "pixels/surface.h"

namespace {

constexpr uint32_t kSeed = 16576;
constexpr int kBalanceUnity = 16384;

// Division of any 32-bit x by a fixed q as one multiplication: with magic = ceil(2^64 / q),
// (magic * x) >> 64 is exactly x / q for every 32-bit x. q = 1 gives magic 0 (the sum wraps),
// which stands for "x itself".
uint64_t divide_magic(uint32_t q) {
    return UINT64_MAX / q + 1;
}

uint32_t divide(uint32_t x, uint64_t magic) {
    if (magic == 0) return x;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(magic) * x) >> 64);
}

}  // namespace

extern "C" {

void context_reseed(RenderContext *context, float v) {
    context->pm_state = kSeed;
    context->lcg_state = kSeed;
    if (v < 0.0f)
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    // NaN fails both comparisons above; it weighs like 0.
    int balance = kelvaron::trunc_to_int(v * static_cast<float>(kBalanceUnity));
    context->balance = balance == kBalanceUnity ? kBalanceUnity - 1 : balance;
}

uint32_t lcg_next(RenderContext *context) {
    uint32_t s = context->lcg_state * 1566083941u + 1u;
    context->lcg_state = s;
    return s * (s >> 16);
}

uint32_t pm_next(RenderContext *context) {
    uint32_t t = context->pm_state * 16807u;
    if (t >= 4294967294u) t -= 4294967294u;
    t -= 1u;
    context->pm_state = t;
    return t;
}

uint32_t random_below(RenderContext *context, uint32_t n) {
    const uint32_t a = lcg_next(context);
    const uint32_t b = pm_next(context);
    // n = 0 has no quotient to scale by; it still steps both generators, so the sequence of
    // later draws is the same as for any other n.
    if (n == 0) return 0;
    if (n != context->below_n) {
        context->below_n = n;
        context->below_magic = divide_magic(UINT32_MAX / n);
    }
    const uint32_t x1 = divide(a, context->below_magic);
    const uint32_t x2 = divide(b, context->below_magic);
    const uint32_t weight = static_cast<uint32_t>(context->balance);
    return (x1 * weight + x2 * (16383u - weight)) >> 14;
}

}  // extern "C"
