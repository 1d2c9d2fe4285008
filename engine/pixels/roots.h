// Integer square roots, for passes whose exact float results follow from them on processors
// without a floating-point unit.
#ifndef KELVARON_ROOTS_H
#define KELVARON_ROOTS_H

#include <array>
#include <cstdint>

namespace kelvaron {

namespace roots {

constexpr uint32_t isqrt_by_bits(uint32_t v) {
    uint32_t root = 0;
    for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

// isqrt(j << shift) for j = 0 .. 511: a first guess that is at most a step or two short.
template <int shift>
constexpr std::array<uint16_t, 512> guesses() {
    std::array<uint16_t, 512> table{};
    for (uint32_t j = 0; j < 512; ++j) table[j] = static_cast<uint16_t>(isqrt_by_bits(j << shift));
    return table;
}

// Local to each file that uses them, so that they are reached directly, not through a table of
// addresses.
static constexpr auto kBelow2to12 = guesses<3>();
static constexpr auto kBelow2to15 = guesses<6>();
static constexpr auto kBelow2to18 = guesses<9>();

}  // namespace roots

// floor(sqrt(v)). Below 2^18 a guess from one of three 1 KiB tables, raised while the next
// root's square still fits (at most two steps: within a table's bucket the root grows by less
// than that); above, two bits of v per step.
inline uint32_t isqrt(uint32_t v) {
    uint32_t root;
    if (v < (1u << 12)) {
        root = roots::kBelow2to12[v >> 3];
    } else if (v < (1u << 15)) {
        root = roots::kBelow2to15[v >> 6];
    } else if (v < (1u << 18)) {
        root = roots::kBelow2to18[v >> 9];
    } else {
        return roots::isqrt_by_bits(v);
    }
    while ((root + 1) * (root + 1) <= v) ++root;
    return root;
}

}  // namespace kelvaron

#endif
