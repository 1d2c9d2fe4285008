// The engine's reproducible random source: two 32-bit generators whose draws are blended by
// the context's balance, so moving the balance morphs one random world into another.
// All arithmetic is unsigned 32-bit and wraps.
//
// A batch of draws (random_batch.h) is made one draw after another or side by side in vector
// lanes: four where the processor has a vector unit, eight in AVX2 on x86-64-v3 and v4. All take
// the rules below, which are templates over the type of a draw: a number, or a GCC vector, whose
// lanes take the same operators.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "pixels/convert.h"
#include "pixels/divider.h"
#include "pixels/platform.h"
#include "pixels/random_batch.h"
#include "pixels/surface.h"

#if KELVARON_X86_BUILDS
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kSeed = 16576;

// The balance counts in units of 1 / kBalanceUnity.
constexpr int kBalanceBits = 14;
constexpr int kBalanceUnity = 1 << kBalanceBits;

// The largest balance. The two draws' weights, balance and kBalanceMax - balance, add up to it
// rather than to unity, which keeps a blend of two draws below n below n.
constexpr uint32_t kBalanceMax = kBalanceUnity - 1;

// A generator step as the map s -> s * a + c (mod 2^32). Maps like this compose into maps like
// this, so k steps of a generator are one multiply-add: that lets a batch of draws be made side
// by side, each lane jumping ahead by the number of lanes.
struct Affine {
    uint32_t a, c;
    // Inlined, so that on vector lanes it is compiled for the lanes' instruction set: this
    // template is defined for the baseline, which passes a 256-bit vector in memory where the
    // AVX2 build passes it in a register, so a call between them (as an unoptimised build
    // leaves it) would read a garbage argument.
    template <class States>
    KELVARON_INLINE constexpr States operator()(States s) const {
        return s * a + c;
    }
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

// The multiplier is taken as a value the compiler cannot see into, where a loop makes many steps:
// knowing it, GCC multiplies by shifts and adds, four instructions where one multiplication does.
uint32_t pm_step(uint32_t state, uint32_t multiplier = kPmMultiplier) {
    uint32_t t = state * multiplier;
    if (t >= kPmReduction) t -= kPmReduction;
    return t - 1u;
}

KELVARON_INLINE uint32_t opaque(uint32_t v) {
    asm("" : "+r"(v));
    return v;
}

// The second generator's step without the reduction: the same for every state but the two whose
// product is 4294967294 or 4294967295, from which the step reduces.
constexpr Affine kPmAffineStep = {kPmMultiplier, UINT32_MAX};
constexpr uint32_t kPmReducing[] = {1737970642u, 3016468969u};
static_assert(kPmReducing[0] * kPmMultiplier == kPmReduction &&
              kPmReducing[1] * kPmMultiplier == kPmReduction + 1u);

// Where the second generator's affine steps lead: how many steps from one state to another.
//
// With u = 16806 s - 1 taken modulo 2^33 (well defined, as 16806 is even), the affine step
// s -> 16807 s - 1 becomes u -> 16807 u, since 16806 (16807 s - 1) - 1 = 16807 (16806 s - 1);
// and s -> u maps the 2^32 states one to one onto the odd numbers below 2^33. So the steps from s
// to t are the i with 16807^i u(s) = u(t) (mod 2^33): a discrete logarithm in the odd numbers
// modulo 2^33, a group whose logarithms come out a bit at a time.
//   a = 16807 is 7 modulo 8, so a = -b with b = 9 (mod 16). Squaring 1 + 2^k c (c odd, k >= 2)
//   gives 1 + 2^(k+1) c', c' odd; so b^(2^j) = 1 + 2^(j+3) (mod 2^(j+4)), b has order 2^30, and
//   its powers are the 2^30 numbers that are 1 modulo 8. The exponent e of such a number y = b^e
//   comes out from the low bits up: with y = 1 (mod 2^(j+3)) after bits 0 .. j-1 of e are taken
//   out, bit j of e is bit j + 3 of y, and multiplying by b^(-2^j) takes it out too.
//   a^e = (-1)^e b^e, so the powers of a are the numbers 1 (mod 8) with an even exponent and
//   those 7 (mod 8) whose negation has an odd one: the odd numbers fall into four cycles of
//   2^30, the multiples of a's powers by 1, -1, 3 and -3, and a state's affine steps run round
//   its cycle in order.
namespace orbit {

constexpr int kBits = 33;
constexpr uint64_t kMask = (uint64_t{1} << kBits) - 1;
constexpr int kOrder = 30;  // log2 of the cycles' length

constexpr uint64_t times(uint64_t x, uint64_t y) {
    return (x * y) & kMask;
}

// The inverse of an odd x modulo 2^33: Newton's iteration doubles the correct low bits, and x is
// its own inverse modulo 8.
constexpr uint64_t inverse(uint64_t x) {
    uint64_t r = x;
    for (int i = 0; i < 4; ++i) r = times(r, 2 - times(x, r));
    return r;
}

constexpr uint64_t kB = (uint64_t{1} << kBits) - kPmMultiplier;  // -a

// b^(-2^j) for j = 0 .. 29.
struct InversePowers {
    uint64_t of[kOrder];
};
constexpr InversePowers inverse_powers() {
    InversePowers p{};
    p.of[0] = inverse(kB);
    for (int j = 1; j < kOrder; ++j) p.of[j] = times(p.of[j - 1], p.of[j - 1]);
    return p;
}
constexpr InversePowers kInversePowers = inverse_powers();
constexpr uint64_t kInverse3 = inverse(3);

// A state's cycle (0 .. 3) and its place on it (0 .. 2^30 - 1): u(s) = c a^place, c the cycle's
// factor 1, -1, 3 or -3.
struct Place {
    uint32_t cycle, place;
};

constexpr Place place_of(uint32_t state) {
    uint64_t w = (uint64_t{kPmMultiplier - 1} * state - 1) & kMask;
    const bool times3 = (w & 7) == 3 || (w & 7) == 5;
    if (times3) w = times(w, kInverse3);  // now 1 or 7 modulo 8
    const bool one = (w & 7) == 1;
    uint64_t y = one ? w : (kMask + 1 - w) & kMask;  // w or -w: 1 modulo 8, a power of b
    uint32_t e = 0;
    for (int j = 0; j < kOrder; ++j) {
        if ((y >> (j + 3)) & 1) {
            y = times(y, kInversePowers.of[j]);
            e |= uint32_t{1} << j;
        }
    }
    // w = +-b^e = +-(-1)^e a^e: its factor is 1 when the sign of w and the parity of e agree.
    const bool negated = one != ((e & 1) == 0);
    return {uint32_t{times3} * 2 + uint32_t{negated}, e};
}

// Affine steps from `from` to the state at `to`: below 2^30, or UINT32_MAX when they never
// meet.
constexpr uint32_t steps(Place from, Place to) {
    if (from.cycle != to.cycle) return UINT32_MAX;
    return (to.place - from.place) & ((uint32_t{1} << kOrder) - 1);
}

constexpr Place kReducingPlaces[] = {place_of(kPmReducing[0]), place_of(kPmReducing[1])};
constexpr Place kZeroPlace = place_of(0);

// Affine steps from the state until one that reduces: the number of steps that are affine.
uint32_t steps_to_reduction(uint32_t state) {
    const Place here = place_of(state);
    return std::min(steps(here, kReducingPlaces[0]), steps(here, kReducingPlaces[1]));
}

}  // namespace orbit

// Division of any 32-bit x by a fixed q, as the processor does it fastest, through a magic number
// worked out once for the q of a run of draws: 0 stands for q = 1, "x itself".
//   A 64-bit processor multiplies by magic = ceil(2^64 / q): (magic * x) >> 64 is exactly x / q
//   for every 32-bit x, and its one 64 x 64-bit multiplication makes the whole product (q = 1
//   gives magic 0: the sum wraps).
//   A 32-bit one divides with one 32 x 32-bit multiplication (divider.h), whose multiplier and
//   shift the magic holds in its low and high words.
#if KELVARON_WIDE_MULTIPLY
uint64_t divide_magic(uint32_t q) {
    return UINT64_MAX / q + 1;
}
#else
uint64_t divide_magic(uint32_t q) {
    if (q == 1) return 0;
    const kelvaron::Divider divider = kelvaron::Divider::of(q);
    return divider.multiplier | uint64_t{divider.shift} << 32;
}
#endif

// The magic that scales a draw below n (n not 0), cached in the context for the next call with
// the same n.
uint64_t below_magic(RenderContext *context, uint32_t n) {
    if (n != context->below_n) {
        context->below_n = n;
        context->below_magic = divide_magic(UINT32_MAX / n);
    }
    return context->below_magic;
}

// The rules of a draw, for one draw or for lanes of them.

// The first generator's draw from its state.
template <class Draws>
KELVARON_INLINE Draws lcg_output(Draws state) {
    return state * (state >> 16);
}

// Scaling in vector lanes, whose multiplications are 32 x 32-bit: x / q for a 64-bit magic other
// than 0 is the top word of the 96-bit product magic * x, which comes from x's products with the
// magic's low and high words, as (high * x + ((low * x) >> 32)) >> 32, whose sum stays below
// 2^64.
template <class Wide>
KELVARON_INLINE Wide quotient(Wide low_product, Wide high_product) {
    return (high_product + (low_product >> 32)) >> 32;
}

// Weighting: the two generators' draws, each scaled below n, weighed by the balance.
template <class Draws>
KELVARON_INLINE Draws weigh(Draws x1, Draws x2, uint32_t balance) {
    return (x1 * balance + x2 * (kBalanceMax - balance)) >> kBalanceBits;
}

// The same weighting with one multiplication, for a processor whose multiplications take several
// cycles: (x1 - x2) balance + x2 kBalanceMax is x1 balance + x2 (kBalanceMax - balance) modulo
// 2^32 (products distribute over wrapping sums), and x2 kBalanceMax is (x2 << 14) - x2.
KELVARON_INLINE uint32_t weigh_once(uint32_t x1, uint32_t x2, uint32_t balance) {
    return ((x1 - x2) * balance + x2 * kBalanceMax) >> kBalanceBits;
}

KELVARON_INLINE uint32_t divide_nonzero(uint32_t x, uint64_t magic) {
#if KELVARON_WIDE_MULTIPLY
    return static_cast<uint32_t>((static_cast<unsigned __int128>(magic) * x) >> 64);
#else
    return kelvaron::Divider{static_cast<uint32_t>(magic), static_cast<uint32_t>(magic >> 32)}
        .divide(x);
#endif
}

uint32_t divide(uint32_t x, uint64_t magic) {
    return magic == 0 ? x : divide_nonzero(x, magic);
}

uint32_t blend(uint32_t lcg_draw, uint32_t pm_draw, uint64_t magic, uint32_t balance) {
    return weigh(divide(lcg_draw, magic), divide(pm_draw, magic), balance);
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
    context->balance = balance == kBalanceUnity ? static_cast<int>(kBalanceMax) : balance;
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

namespace {

// The plain build: random_below's steps, with the generators' states and the divisor held for
// the run. Inlined into every caller (plain::random_fill_below is its name for tests), so that a
// batch on the handheld makes no call beyond random_fill_below itself.
KELVARON_INLINE void fill_one_by_one(RenderContext *context, uint32_t n, uint32_t *out, int count) {
    uint32_t lcg = context->lcg_state, pm = context->pm_state;
    const uint32_t multiplier = opaque(kPmMultiplier);
    const uint64_t magic = n != 0 ? below_magic(context, n) : 0;
    const auto balance = static_cast<uint32_t>(context->balance);
    if (magic != 0) {  // the usual case, in a loop of its own
        for (int k = 0; k < count; ++k) {
            lcg = kLcgStep(lcg);
            pm = pm_step(pm, multiplier);
            out[k] =
                weigh(divide_nonzero(lcg_output(lcg), magic), divide_nonzero(pm, magic), balance);
        }
    } else {
        for (int k = 0; k < count; ++k) {
            lcg = kLcgStep(lcg);
            pm = pm_step(pm, multiplier);
            out[k] = n != 0 ? blend(lcg_output(lcg), pm, magic, balance) : 0;
        }
    }
    context->lcg_state = lcg;
    context->pm_state = pm;
}

// The generators' steps of count draws, without the draws: the first generator's steps as one
// jump, the second's as jumps of its affine step up to each state that reduces, that one step
// taken as it is.
KELVARON_INLINE void skip_by_jumps(RenderContext *context, uint32_t count) {
    context->lcg_state = kLcgStep.power(count)(context->lcg_state);
    uint32_t pm = context->pm_state;
    for (uint32_t left = count;;) {
        const uint32_t affine = orbit::steps_to_reduction(pm);
        if (affine >= left) {
            pm = kPmAffineStep.power(left)(pm);
            break;
        }
        pm = pm_step(kPmAffineStep.power(affine)(pm));
        left -= affine + 1;
    }
    context->pm_state = pm;
}

// The draws a run of random_fill_clear makes, from a context whose next `count` draws are clear
// (random_clear_draws): random_below's steps with the second generator's as its affine step. With
// kWords, the divisions are the divider's top words and the weighting takes one multiplication:
// the 32-bit processors' way, and the handheld's. The second generator is held plus the word
// division's inc, so that the number divided is the state itself: pm + inc -> (16807 pm - 1) + inc
// is v -> 16807 v + (inc - 1 - 16807 inc). The first generator's draws are divided as they come:
// none is 2^32 - 1, the one number a divider with inc 1 cannot take (exact_steps_test holds this
// for every state). Otherwise one long multiplication divides.
template <bool kWords>
KELVARON_INLINE void fill_clear(RenderContext *context, const ClearDivider &run_divider,
                                uint32_t less, int32_t *out, int count) {
    const ClearDivider divider = run_divider;  // in registers, where the draws cannot alias it
    uint32_t lcg = context->lcg_state;
    const uint32_t inc = kWords ? divider.word.inc : 0u;
    uint32_t pm = context->pm_state + inc;
    const uint32_t multiplier = opaque(kPmMultiplier);
    const uint32_t add = inc - 1u - kPmMultiplier * inc;
    const auto balance = static_cast<uint32_t>(context->balance);
#pragma GCC unroll 2
    for (int k = 0; k < count; ++k) {
        lcg = kLcgStep(lcg);
        pm = pm * multiplier + add;
        uint32_t blend;
        if constexpr (kWords) {
            blend = weigh_once(divider.word.divide(lcg_output(lcg)), divider.word.divide_raised(pm),
                               balance);
        } else {
            blend = weigh(divide_nonzero(lcg_output(lcg), divider.magic),
                          divide_nonzero(pm, divider.magic), balance);
        }
        out[k] = static_cast<int32_t>(blend - less);
    }
    context->lcg_state = lcg;
    context->pm_state = pm - inc;
}

}  // namespace

void plain::random_fill_below(RenderContext *context, uint32_t n, uint32_t *out, int count) {
    fill_one_by_one(context, n, out, count);
}

void plain::random_skip(RenderContext *context, uint32_t count) {
    skip_by_jumps(context, count);
}

void plain::random_fill_clear(RenderContext *context, const ClearDivider &divider, uint32_t less,
                              int32_t *out, int count) {
    fill_clear<true>(context, divider, less, out, count);
}

void random_fill_clear(RenderContext *context, const ClearDivider &divider, uint32_t less,
                       int32_t *out, int count) {
    fill_clear<!KELVARON_WIDE_MULTIPLY>(context, divider, less, out, count);
}

uint32_t random_clear_draws(const RenderContext *context) {
    const orbit::Place here = orbit::place_of(context->pm_state);
    return std::min({orbit::steps(here, orbit::kReducingPlaces[0]),
                     orbit::steps(here, orbit::kReducingPlaces[1]),
                     orbit::steps(here, orbit::kZeroPlace)});
}

ClearDivider random_divider(uint32_t n) {
    if (n == 0) return {};
    const uint32_t q = UINT32_MAX / n;
    const WordDivider word = WordDivider::of(q);
    return {word, KELVARON_WIDE_MULTIPLY ? divide_magic(q) : 0, word.valid};
}

#if KELVARON_VECTOR_UNIT

// Four draws side by side, each divided as the 32-bit processors divide (divider.h). Its one
// product that vector lanes lack, the top word t of a 32 x 32-bit product, comes from the four
// products of the 16-bit halves, which 32-bit lanes hold: with x = xh 2^16 + xl and
// m = mh 2^16 + ml, x m = hh 2^32 + (lh + hl) 2^16 + ll for hh = xh mh, lh = xl mh, hl = xh ml
// and ll = xl ml, each below 2^32, so t = hh + (lh >> 16) + (hl >> 16) + the carry out of the
// low halves, ((lh & 0xffff) + (hl & 0xffff) + (ll >> 16)) >> 16, whose sum is below 3 x 2^16.
namespace lanes {

constexpr int kLanes = 4;
using Lanes = uint32_t __attribute__((vector_size(4 * kLanes)));

struct Magic {
    uint32_t low, high, shift;  // the Divider's multiplier in halves, and its shift
};

KELVARON_INLINE bool magic_for(const RenderContext *, uint32_t n, Magic &magic) {
    if (n == 0 || n > UINT32_MAX / 2) return false;  // no divisor, or the divisor 1
    const kelvaron::Divider divider = kelvaron::Divider::of(UINT32_MAX / n);
    magic = {divider.multiplier & 0xffffu, divider.multiplier >> 16, divider.shift};
    return true;
}

KELVARON_INLINE Lanes divide_nonzero(Lanes x, const Magic &m) {
    const Lanes xl = x & 0xffffu, xh = x >> 16;
    const Lanes lh = xl * m.high, hl = xh * m.low;
    const Lanes carry = ((lh & 0xffffu) + (hl & 0xffffu) + ((xl * m.low) >> 16)) >> 16;
    const Lanes t = xh * m.high + (lh >> 16) + (hl >> 16) + carry;
    return (t + ((x - t) >> 1)) >> m.shift;
}

KELVARON_INLINE bool any_set(Lanes v) {
    const Lanes halves = v | __builtin_shufflevector(v, v, 2, 3, 0, 1);
    return (halves[0] | halves[1]) != 0;
}

#include "pixels/random_lanes.inc"

}  // namespace lanes

#endif  // KELVARON_VECTOR_UNIT

#if KELVARON_X86_BUILDS

// Eight draws side by side in AVX2 lanes, each divided by the 64-bit magic as the 64-bit plain
// path does: the top word of the 96-bit product magic x, from x's products with the magic's low
// and high words, which AVX2 makes 64 bits wide.
KELVARON_BEGIN_V3
namespace avx2 {

constexpr int kLanes = 8;
using Lanes = uint32_t __attribute__((vector_size(4 * kLanes)));
using WideLanes = uint64_t __attribute__((vector_size(4 * kLanes)));  // half the lanes, widened

struct Magic {
    WideLanes low, high;  // the magic's words, in every lane
};

KELVARON_INLINE bool magic_for(RenderContext *context, uint32_t n, Magic &magic) {
    const uint64_t m = n != 0 ? below_magic(context, n) : 0;
    if (m == 0) return false;  // no divisor, or the divisor 1
    magic = {WideLanes{} + static_cast<uint32_t>(m), WideLanes{} + (m >> 32)};
    return true;
}

// The product of the low 32 bits of each 64-bit lane of a and b, as 64 bits.
KELVARON_INLINE WideLanes long_product(WideLanes a, WideLanes b) {
    return reinterpret_cast<WideLanes>(
        _mm256_mul_epu32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

// divide_nonzero in every lane: the even lanes, and the odd ones moved down into even places,
// each in a 64-bit lane.
KELVARON_INLINE Lanes divide_nonzero(Lanes x, const Magic &magic) {
    const auto wide = reinterpret_cast<WideLanes>(x);
    const auto divide = [&](WideLanes half) KELVARON_INLINE_LAMBDA {
        return quotient(long_product(half, magic.low), long_product(half, magic.high));
    };
    return reinterpret_cast<Lanes>(divide(wide) | (divide(wide >> 32) << 32));
}

KELVARON_INLINE bool any_set(Lanes v) {
    const auto all = reinterpret_cast<__m256i>(v);
    return !_mm256_testz_si256(all, all);
}

#include "pixels/random_lanes.inc"

}  // namespace avx2
KELVARON_END_BUILD

#endif  // KELVARON_X86_BUILDS

namespace {

// Nothing for a count of 0 or less, as in every build.
KELVARON_INLINE void fill_plain(RenderContext *context, uint32_t n, uint32_t *out, int count) {
    if (count <= 0) return;
    fill_one_by_one(context, n, out, count);
}

}  // namespace

// x86-64-v4 takes the AVX2 build.
KELVARON_CHOOSE(void, random_fill_below,
                (RenderContext * context, uint32_t n, uint32_t *out, int count),
                (context, n, out, count), fill_plain, lanes::random_fill_below,
                avx2::random_fill_below, avx2::random_fill_below)

// Every processor jumps: the second generator's exact jumps leave nothing for lanes to do.
void random_skip(RenderContext *context, uint32_t count) {
    skip_by_jumps(context, count);
}

}  // namespace kelvaron
