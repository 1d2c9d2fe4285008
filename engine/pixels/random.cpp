// The engine's reproducible random source: two 32-bit generators whose draws are blended by
// the context's balance, so moving the balance morphs one random world into another.
// All arithmetic is unsigned 32-bit and wraps.
#include <array>
#include <cstdint>
#include <cstring>

#include "pixels/convert.h"
#include "pixels/platform.h"
#include "pixels/random_batch.h"
#include "pixels/surface.h"

#if KELVARON_X86
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kSeed = 16576;
constexpr int kBalanceUnity = 16384;

// A generator step as the map s -> s * a + c (mod 2^32). Maps like this compose into maps like
// this, so k steps of a generator are one multiply-add: that lets a batch of draws be made side
// by side, each lane jumping ahead by the number of lanes.
struct Affine {
    uint32_t a, c;
    constexpr uint32_t operator()(uint32_t s) const { return s * a + c; }
    // This map, then the next one.
    constexpr Affine then(Affine next) const { return {a * next.a, c * next.a + next.c}; }
    // This map k times over, by repeated squaring.
    constexpr Affine power(uint32_t k) const {
        Affine result = {1, 0};
        for (Affine square = *this; k != 0; k >>= 1, square = square.then(square)) {
            if (k & 1) result = result.then(square);
        }
        return result;
    }
};

constexpr Affine kLcgStep = {1566083941u, 1u};

// The second generator's step: t = s * 16807, less 4294967294 when t reaches that, then t - 1.
constexpr uint32_t kPmMultiplier = 16807u;
constexpr uint32_t kPmReduction = 4294967294u;

uint32_t lcg_output(uint32_t state) {
    return state * (state >> 16);
}

uint32_t pm_step(uint32_t state) {
    uint32_t t = state * kPmMultiplier;
    if (t >= kPmReduction) t -= kPmReduction;
    return t - 1u;
}

// Division of any 32-bit x by a fixed q as one multiplication: with magic = ceil(2^64 / q),
// (magic * x) >> 64 is exactly x / q for every 32-bit x. q = 1 gives magic 0 (the sum wraps),
// which stands for "x itself".
uint64_t divide_magic(uint32_t q) {
    return UINT64_MAX / q + 1;
}

// The top word of the 96-bit product comes from two 32 x 32-bit products, as
// (high * x + ((low * x) >> 32)) >> 32, whose sum stays below 2^64: a 32-bit processor's long
// multiplies do it, with no wider type.
uint32_t divide_nonzero(uint32_t x, uint64_t magic) {
    const uint64_t low = static_cast<uint64_t>(static_cast<uint32_t>(magic)) * x;
    const uint64_t high = (magic >> 32) * x;
    return static_cast<uint32_t>((high + (low >> 32)) >> 32);
}

uint32_t divide(uint32_t x, uint64_t magic) {
    return magic == 0 ? x : divide_nonzero(x, magic);
}

// The magic that scales a draw below n (n not 0), cached in the context for the next call with
// the same n.
uint64_t below_magic(RenderContext *context, uint32_t n) {
    if (n != context->below_n) {
        context->below_n = n;
        context->below_magic = divide_magic(UINT32_MAX / n);
    }
    return context->below_magic;
}

// The two generators' draws, each scaled below n, weighed by the balance.
uint32_t weigh(uint32_t x1, uint32_t x2, uint32_t balance) {
    return (x1 * balance + x2 * (16383u - balance)) >> 14;
}

uint32_t blend(uint32_t lcg_draw, uint32_t pm_draw, uint64_t magic, uint32_t balance) {
    return weigh(divide(lcg_draw, magic), divide(pm_draw, magic), balance);
}

#if KELVARON_X86

// The second generator's step without the reduction: the same for every state but the two whose
// product is 4294967294 or 4294967295.
constexpr Affine kPmAffineStep = {kPmMultiplier, UINT32_MAX};

// The batch in eight AVX2 lanes: lane l makes draws l, l + 8, l + 16, ... of the run.
namespace avx2 {

constexpr int kLanes = 8;
using Lanes = __m256i;

// The states after 1 .. kLanes steps of a generator, as maps of the state before them.
constexpr std::array<Affine, kLanes> first_steps(Affine step) {
    std::array<Affine, kLanes> steps{};
    Affine f = step;
    for (Affine &s : steps) s = f, f = f.then(step);
    return steps;
}
constexpr auto kLcgFirst = first_steps(kLcgStep);
constexpr auto kPmFirst = first_steps(kPmAffineStep);

__attribute__((target("avx2"))) Lanes first_states(uint32_t state,
                                                   const std::array<Affine, kLanes> &steps) {
    alignas(32) uint32_t states[kLanes];
    for (int l = 0; l < kLanes; ++l) states[l] = steps[l](state);
    return _mm256_load_si256(reinterpret_cast<const Lanes *>(states));
}

__attribute__((target("avx2"))) Lanes apply(Affine f, Lanes s) {
    return _mm256_add_epi32(_mm256_mullo_epi32(s, _mm256_set1_epi32(static_cast<int>(f.a))),
                            _mm256_set1_epi32(static_cast<int>(f.c)));
}

// The magic's low and high words, each in the low half of every 64-bit lane.
struct Magic {
    Lanes low, high;
};

// divide() in four 64-bit lanes, each holding an x below 2^32, for a magic other than 0: the top
// word of magic * x from 32 x 32-bit products, as (high * x + ((low * x) >> 32)) >> 32, which
// stays below 2^64.
__attribute__((target("avx2"))) Lanes divide64(Lanes x, Magic magic) {
    const Lanes low = _mm256_srli_epi64(_mm256_mul_epu32(x, magic.low), 32);
    return _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epu32(x, magic.high), low), 32);
}

// divide() in eight 32-bit lanes: the even lanes, then the odd ones moved down into even places.
__attribute__((target("avx2"))) Lanes divide(Lanes x, Magic magic) {
    const Lanes even = divide64(_mm256_and_si256(x, _mm256_set1_epi64x(UINT32_MAX)), magic);
    const Lanes odd = divide64(_mm256_srli_epi64(x, 32), magic);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xaa);
}

// Stores the first min(count, kLanes) lanes at out.
__attribute__((target("avx2"))) void store(uint32_t *out, int count, Lanes lanes) {
    if (count >= kLanes) {
        _mm256_storeu_si256(reinterpret_cast<Lanes *>(out), lanes);
    } else {
        alignas(32) uint32_t all[kLanes];
        _mm256_store_si256(reinterpret_cast<Lanes *>(all), lanes);
        std::memcpy(out, all, sizeof(uint32_t) * static_cast<size_t>(count));
    }
}

// random_fill_below's draws for a magic other than 0, without touching the context. Returns
// false when the second generator reduced, which the affine jumps do not follow.
__attribute__((target("avx2"))) bool fill(const RenderContext *context, uint64_t magic,
                                          uint32_t *out, int count) {
    constexpr Affine kLcgJump = kLcgStep.power(kLanes), kPmJump = kPmAffineStep.power(kLanes);
    Lanes lcg = first_states(context->lcg_state, kLcgFirst);
    Lanes pm = first_states(context->pm_state, kPmFirst);
    const Magic words = {_mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(magic))),
                         _mm256_set1_epi32(static_cast<int>(magic >> 32))};
    const Lanes balance = _mm256_set1_epi32(context->balance);
    const Lanes rest = _mm256_set1_epi32(16383 - context->balance);
    const Lanes first_reduced = _mm256_set1_epi32(static_cast<int>(kPmReduction - 1u));
    const Lanes one = _mm256_set1_epi32(1);
    Lanes reduced = _mm256_setzero_si256();
    for (int base = 0; base < count; base += kLanes) {
        const Lanes lcg_draw = _mm256_mullo_epi32(lcg, _mm256_srli_epi32(lcg, 16));
        const Lanes x1 = divide(lcg_draw, words), x2 = divide(pm, words);
        const Lanes sum =
            _mm256_add_epi32(_mm256_mullo_epi32(x1, balance), _mm256_mullo_epi32(x2, rest));
        store(out + base, count - base, _mm256_srli_epi32(sum, 14));
        // Where the true step reduces, the product was 4294967294 or 4294967295 and the affine
        // step gave that less 1: pm - 4294967293 is then 0 or 1, which is when min(it, 1) is it.
        const Lanes above = _mm256_sub_epi32(pm, first_reduced);
        reduced = _mm256_or_si256(reduced, _mm256_cmpeq_epi32(_mm256_min_epu32(above, one), above));
        lcg = apply(kLcgJump, lcg);
        pm = apply(kPmJump, pm);
    }
    return _mm256_testz_si256(reduced, reduced);
}

}  // namespace avx2

#endif  // KELVARON_X86

// random_fill_below in vector lanes, where the processor has them. Returns false, the random
// source left as it was, where the lanes cannot make the run: they need a magic other than 0
// (n = 0 has none, and n of 2^31 or more divides by 1), and cannot follow the second generator's
// reduction (met about once in 2^31 draws).
bool fill_in_lanes([[maybe_unused]] RenderContext *context, [[maybe_unused]] uint32_t n,
                   [[maybe_unused]] uint32_t *out, [[maybe_unused]] int count) {
#if KELVARON_X86
    const uint64_t magic = n != 0 ? below_magic(context, n) : 0;
    if (magic != 0 && kelvaron::cpu_has(kelvaron::CpuFeature::avx2) &&
        avx2::fill(context, magic, out, count)) {
        const auto steps = static_cast<uint32_t>(count);
        context->lcg_state = kLcgStep.power(steps)(context->lcg_state);
        context->pm_state = kPmAffineStep.power(steps)(context->pm_state);
        return true;
    }
#endif
    return false;
}

}  // namespace

extern "C" {

void context_reseed(RenderContext *context, float v) {
    if (context == nullptr) return;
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
    if (context == nullptr) return 0;
    context->lcg_state = kLcgStep(context->lcg_state);
    return lcg_output(context->lcg_state);
}

uint32_t pm_next(RenderContext *context) {
    if (context == nullptr) return 0;
    context->pm_state = pm_step(context->pm_state);
    return context->pm_state;
}

uint32_t random_below(RenderContext *context, uint32_t n) {
    if (context == nullptr) return 0;
    const uint32_t a = lcg_next(context);
    const uint32_t b = pm_next(context);
    // n = 0 has no quotient to scale by; it still steps both generators, so the sequence of
    // later draws is the same as for any other n.
    if (n == 0) return 0;
    return blend(a, b, below_magic(context, n), static_cast<uint32_t>(context->balance));
}

}  // extern "C"

namespace kelvaron {

void random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count) {
    if (count <= 0 || fill_in_lanes(context, n, out, count)) return;
    // random_below's steps, with the generators' states and the divisor held for the run.
    uint32_t lcg = context->lcg_state, pm = context->pm_state;
    const uint64_t magic = n != 0 ? below_magic(context, n) : 0;
    const auto balance = static_cast<uint32_t>(context->balance);
    if (magic != 0) {  // the usual case, in a loop of its own
        for (int k = 0; k < count; ++k) {
            lcg = kLcgStep(lcg);
            pm = pm_step(pm);
            out[k] = weigh(divide_nonzero(lcg_output(lcg), magic), divide_nonzero(pm, magic),
                           balance);
        }
    } else {
        for (int k = 0; k < count; ++k) {
            lcg = kLcgStep(lcg);
            pm = pm_step(pm);
            out[k] = n != 0 ? blend(lcg_output(lcg), pm, magic, balance) : 0;
        }
    }
    context->lcg_state = lcg;
    context->pm_state = pm;
}

}  // namespace kelvaron
