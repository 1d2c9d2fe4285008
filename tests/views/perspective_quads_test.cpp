// The perspective view's rules in the forms the plain path's quads take them, against the rules
// themselves: the edge blend and the lit colour on display words, every channel value in every
// byte of the word with every weight or intensity, and the hidden test as one comparison at and
// around every limit it can have on small displays and at the edges of the tallest. Emulated
// builds take every 7th weight and intensity. The quads' pictures are held to the model in
// perspective_model_test.cpp.
#include "views/perspective_quads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "views/display.h"
#include "views/view_rules.h"

namespace {

using kelvaron::views::ChannelOffsets;
using kelvaron::views::Channels;
using kelvaron::views::display_word;
using kelvaron::views::Projection;
namespace quads = kelvaron::views::quads;
namespace rules = kelvaron::views::rules;

#ifdef KELVARON_TESTS_EMULATED
constexpr uint32_t kStride = 7;
#else
constexpr uint32_t kStride = 1;
#endif

// Three channel values from one: v itself, and two others that run through every value as v
// does, so that each byte of a word sees every value beside varied neighbours.
Channels<uint32_t> spread(uint32_t v) {
    return {v, 255 - v, v ^ 0x5a};
}

uint32_t word(const Channels<uint32_t> &c) {
    return c.r | c.g << 8 | c.b << 16;
}

TEST(QuadRules, BlendWordBlendsEveryByteAsTheRule) {
    for (uint32_t frac = 0; frac < 256; frac += kStride) {
        for (uint32_t c = 0; c < 256; ++c) {
            const Channels<uint32_t> colour = spread(c);
            for (uint32_t o = 0; o < 256; ++o) {
                // The old colour's channels in another order, so that differences of both signs
                // meet in one word.
                const Channels<uint32_t> s = spread(o), old = {s.b, s.r, s.g};
                const uint32_t expected = word(rules::blend(colour, old, frac));
                ASSERT_EQ(quads::blend_word(word(colour), word(old), frac), expected)
                    << "colour " << c << ", old " << o << ", frac " << frac;
            }
        }
    }
}

// The display's channel order of the quads, red and blue either way round, green in the middle.
const ChannelOffsets kOrders[] = {{0, 1, 2}, {2, 1, 0}};

TEST(QuadRules, LitWordsLightEveryChannelAsTheRule) {
    for (const ChannelOffsets &o : kOrders) {
        const quads::LitWords words(o);
        // Every intensity up to unity (lanes) and beyond it (saturating), with alpha set.
        for (uint32_t i = 0; i < 1200; i += (i < 300 ? 1 : 37) * kStride) {
            for (uint32_t v = 0; v < 256; ++v) {
                const Channels<uint32_t> c = spread(v);
                const Pixel p = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 0xa7, uint16_t(i), 0};
                const uint32_t expected = display_word(rules::lit(c, i), o);
                ASSERT_EQ(words.lit(p), expected) << "value " << v << ", intensity " << i;
            }
        }
        for (const uint32_t i : {65535u, 40000u, 257u}) {
            const Pixel p = {255, 128, 1, 0, uint16_t(i), 0};
            EXPECT_EQ(words.lit(p),
                      display_word(rules::lit(Channels<uint32_t>{255, 128, 1}, i), o));
        }
    }
}

// shown_from against projected_top, for a display of h rows and every top a span can leave in
// it (top in 0..base), at each limit, one below it, one above it and at a random t.
void expect_hidden_test(int h, int32_t top_step, std::mt19937 &rng) {
    const int32_t base = kelvaron::views::row_top(h - 1);
    // cos16 of 65536 and height 0 make the position before the last shift acc itself.
    const Projection projection{h - 1, base, 0, 65536};
    for (int32_t top = 0; top <= base; top += top_step) {
        const uint32_t limit = quads::shown_from(base, top);
        for (const uint32_t t : {limit - 1, limit, limit + 1, limit + 255, uint32_t(rng())}) {
            const bool shows = rules::projected_top<int32_t>(projection, uint32_t{0}, t) < top;
            ASSERT_EQ(t >= limit, shows) << "rows " << h << ", top " << top << ", t " << t;
        }
    }
}

TEST(QuadRules, HiddenTestIsOneComparison) {
    std::mt19937 rng(7);
    for (const int h : {1, 2, 3, 240, 241}) expect_hidden_test(h, 1, rng);
    // The tallest display the quads draw: every 97th top, then its first and last.
    expect_hidden_test(quads::max_rows, 97, rng);
    expect_hidden_test(quads::max_rows, kelvaron::views::row_top(quads::max_rows - 1), rng);
}

}  // namespace
