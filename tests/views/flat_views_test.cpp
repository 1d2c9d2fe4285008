// The flat, profile and false-colour views, on every supported display format.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <vector>

#include "pixels/platform.h"
#include "view_fixture.h"
#include "views/lit_rows.h"

namespace view_test {
namespace {

TEST(ShadeChannel, ScalesByIntensityAndSaturates) {
    struct Case {
        uint32_t c, i;
        uint8_t shown;
    };
    const Case cases[] = {
        {255, 256, 255}, {255, 512, 255}, {255, 128, 127},   {100, 0, 0},
        {1, 256, 1},     {128, 384, 192}, {255, 65535, 255}, {3, 85, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(shade_channel(c.c, c.i), c.shown) << c.c << " " << c.i;
}

class FlatViews : public testing::TestWithParam<Format> {
   protected:
    // Draws the view into a fresh display of w x h and checks it against expected (x, y).
    template <class View>
    void check(int w, int h, const View &view,
               const std::function<std::optional<Rgb>(int, int)> &expected) {
        TestDisplay display = make_display(GetParam(), w, h);
        const auto before = display_bytes(display);
        view(display.get());
        expect_display(display, before, expected);
    }
};

// Each display pixel shows its own Pixel's lit colour, over rows long enough for the eight-pixel
// path and its remainder; the Surface's extra column and row, in a colour no pixel shows, never
// appear.
TEST_P(FlatViews, FlatShowsEachPixelLit) {
    constexpr int w = 21, h = 5;
    OwnedSurface source(w + 1, h + 1);
    const auto lit = [](int x, int y) {
        return pixel(uint8_t(12 * x + 10), uint8_t(40 * y + 5), uint8_t(255 - 11 * x),
                     uint16_t(37 * x * (y + 1)), 0);
    };
    source.fill(
        [&](int x, int y) { return x == w || y == h ? pixel(1, 2, 3, 256, 0) : lit(x, y); });
    check(
        w, h, [&](const DisplayBuffer *d) { view_flat(source.get(), d); },
        [&](int x, int y) {
            const Pixel p = lit(x, y);
            return Rgb{shade_channel(p.r, p.i), shade_channel(p.g, p.i), shade_channel(p.b, p.i)};
        });
}

// Green in a band of n rows for a profile height z: black above row u, `partial` on row u, full
// green below it.
struct ProfileColumn {
    uint16_t z;
    int u;
    uint8_t partial;
};

Rgb profile_colour(const ProfileColumn &column, int m, int n) {
    const uint8_t green = m < column.u ? 0 : m == column.u ? column.partial : 255;
    return {uint8_t(m == n - 1 ? 255 : 0), green, uint8_t(m == n / 2 ? 255 : 0)};
}

// Bands of 32 rows: each shows its first Surface row, red on its last row, blue on its middle
// one, and the profile line at depths that fall on a row boundary and between rows.
TEST_P(FlatViews, ProfilesOf32RowsShowEachBandsFirstRow) {
    const ProfileColumn columns[] = {
        {65535, 0, 0},   // line at the band's top: only the first row black
        {32767, 16, 0},  // line exactly on row 16's top: that row gets 0, not 255
        {32255, 16, 192},
        {0, 31, 1},
    };
    constexpr int n = 32, w = 4, h = 100;
    OwnedSurface source(w + 1, h + 1);
    // Band rows take the columns in turn; every other row holds a height that shows nowhere.
    const auto column = [&](int x, int band_row) { return columns[(x + band_row / n) % w]; };
    source.fill([&](int x, int y) {
        return pixel(0, 0, 0, 256, y % n == 0 && x < w ? column(x, y).z : 12345);
    });
    check(
        w, h, [&](const DisplayBuffer *d) { view_profiles(source.get(), d, n); },
        [&](int x, int y) { return profile_colour(column(x, y / n * n), y % n, n); });
}

// Bands of one row (and band heights below 1, taken as 1): each row shows its own Surface row in
// red and blue.
TEST_P(FlatViews, ProfilesOfOneRow) {
    const ProfileColumn rows[] = {{65535, 0, 0}, {32767, 0, 128}, {0, 0, 1}, {65279, 0, 255}};
    OwnedSurface source(4, 5);
    source.fill([&](int, int y) { return pixel(0, 0, 0, 256, rows[y % 4].z); });
    for (const int n : {1, 0, -3}) {
        SCOPED_TRACE(n);
        check(
            3, 4, [&](const DisplayBuffer *d) { view_profiles(source.get(), d, n); },
            [&](int, int y) { return profile_colour(rows[y], 0, 1); });
    }
}

// One band as tall as the display: every row shows Surface row 0.
TEST_P(FlatViews, ProfileBandAsTallAsTheDisplay) {
    constexpr int h = 10;
    OwnedSurface source(3, h + 1);
    source.fill([](int, int y) { return pixel(0, 0, 0, 256, y == 0 ? 65535 : 0); });
    check(
        2, h, [&](const DisplayBuffer *d) { view_profiles(source.get(), d, h); },
        [](int, int y) {
            return profile_colour({65535, 0, 0}, y, h);
        });
}

TEST_P(FlatViews, HeightColoursFollowTheRamp) {
    struct Case {
        int scale;
        uint16_t z;
        std::optional<Rgb> shown;  // nothing: the pixel is left as it was
    };
    const Case cases[] = {
        {64, 0, Rgb{0, 0, 0}},
        {64, 6400, Rgb{0, 0, 100}},
        {64, 19200, Rgb{0, 44, 211}},
        {64, 38400, Rgb{88, 255, 0}},
        {64, 51200, Rgb{255, 255, 32}},
        {64, 65535, Rgb{255, 255, 255}},
        {128, 32767, Rgb{255, 255, 255}},
        {128, 32768, Rgb{255, 0, 255}},
        {32, 65535, Rgb{0, 255, 0}},
        {-64, 0, Rgb{0, 0, 0}},
        {-64, 64, std::nullopt},
        {-64, 65535, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", z " << c.z);
        OwnedSurface source(4, 3);
        source.fill([&](int, int) { return pixel(9, 9, 9, 256, c.z); });
        check(
            3, 2, [&](const DisplayBuffer *d) { view_height_colours(source.get(), d, c.scale); },
            [&](int, int) { return c.shown; });
    }
}

TEST_P(FlatViews, IntensityColoursFollowTheRamp) {
    struct Case {
        uint16_t i;
        Rgb shown;
    };
    const Case cases[] = {{0, {0, 0, 0}},          {255, {0, 255, 0}},   {256, {0, 255, 0}},
                          {300, {44, 255, 0}},     {511, {255, 255, 0}}, {512, {255, 255, 255}},
                          {65535, {255, 255, 255}}};
    constexpr int count = sizeof cases / sizeof cases[0];
    OwnedSurface source(count + 1, 3);
    source.fill([&](int x, int) { return pixel(9, 9, 9, cases[x % count].i, 0); });
    check(
        count, 2, [&](const DisplayBuffer *d) { view_intensity_colours(source.get(), d); },
        [&](int x, int) { return cases[x].shown; });
}

INSTANTIATE_TEST_SUITE_P(Formats, FlatViews, testing::ValuesIn(kFormats), format_name);

#if KELVARON_VECTOR_UNIT
// The flat view's lanes as each build this processor runs draws them, against the one-pixel rule:
// for every channel order of a 3-byte pixel, intensities up to far beyond saturation and row
// lengths around the lanes, whole groups of lanes drawn and not a byte beyond them.
void expect_lit_rows_build(int lanes, int (*draw)(const kelvaron::views::ChannelOffsets &,
                                                  const Pixel *, uint8_t *, int)) {
    constexpr int w = 41;
    std::mt19937 rng(5);
    std::vector<Pixel> pixels(w);
    for (Pixel &p : pixels) {
        const auto byte = [&] { return uint8_t(rng()); };
        p = pixel(byte(), byte(), byte(), uint16_t(rng() % 4 == 0 ? rng() : rng() % 600), 0);
    }
    std::array<int, 3> order = {0, 1, 2};
    do {
        const kelvaron::views::ChannelOffsets offsets = {order[0], order[1], order[2]};
        for (const int count : {0, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 32, 40, 41}) {
            SCOPED_TRACE(testing::Message() << "offsets " << order[0] << order[1] << order[2]
                                            << ", " << count << " pixels");
            std::vector<uint8_t> row(3 * w, 0xa5);
            const int drawn = draw(offsets, pixels.data(), row.data(), count);
            EXPECT_EQ(drawn, count / lanes * lanes);
            std::vector<uint8_t> expected(3 * w, 0xa5);
            for (int x = 0; x < drawn; ++x) {
                const Pixel &p = pixels[x];
                expected[3 * x + offsets.red] = shade_channel(p.r, p.i);
                expected[3 * x + offsets.green] = shade_channel(p.g, p.i);
                expected[3 * x + offsets.blue] = shade_channel(p.b, p.i);
            }
            EXPECT_EQ(row, expected);
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(LitRowsBuilds, DrawWhatThePixelLoopDraws) {
    {
        SCOPED_TRACE("lanes");
        expect_lit_rows_build(4, kelvaron::views::lanes::draw_lit_rows);
    }
#if KELVARON_X86_BUILDS
    using kelvaron::CpuFeature, kelvaron::cpu_has;
    if (!cpu_has(CpuFeature::x86_64_v3)) GTEST_SKIP() << "this processor lacks x86-64-v3";
    {
        SCOPED_TRACE("x86-64-v3");
        expect_lit_rows_build(8, kelvaron::views::avx2::draw_lit_rows);
    }
    if (cpu_has(CpuFeature::x86_64_v4)) {
        SCOPED_TRACE("x86-64-v4");
        expect_lit_rows_build(16, kelvaron::views::avx512::draw_lit_rows);
    }
#endif
}
#endif

}  // namespace
}  // namespace view_test
