// The perspective view and its column spans, on every supported display format.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "view_fixture.h"

namespace view_test {
namespace {

constexpr Rgb kSky{64, 64, 96};
constexpr Rgb kBlack{0, 0, 0};

// The column tops the view leaves in the first bytes of the Surface's last row.
std::vector<int32_t> column_tops(const OwnedSurface &source, int w) {
    std::vector<int32_t> tops(w);
    std::memcpy(tops.data(), surface_pixel(source.get(), 0, source.get()->h - 1), 4 * w);
    return tops;
}

class PerspectiveView : public testing::TestWithParam<Format> {
   protected:
    TestDisplay display(int w, int h) {
        return make_display(GetParam(), w, h);
    }
};

// A flat Surface at tilt 0: every row projects onto the nearest one's line, so the picture is
// the nearest row's black front face below its height line and sky above, the row the line
// crosses blended from the black by its fraction. A Surface exactly as tall as the display keeps
// the column tops in its bottom row and starts one row higher.
TEST_P(PerspectiveView, FlatSurfaceAtTiltZero) {
    struct Case {
        int surface_h;
        uint16_t z;
        int sky_rows;  // rows of sky above the row the line crosses
        Rgb edge;      // colour of that row
        int nearest;   // the Surface row blackened
    };
    constexpr int w = 5, h = 20, base = (h - 1) * 256;
    const Case cases[] = {
        {h + 1, 0, 19, kBlack, 19},         {h + 1, 2560, 9, kBlack, 19},
        {h + 1, 2624, 8, {48, 48, 72}, 19}, {h, 0, 19, kBlack, 18},
        {h, 2624, 8, {48, 48, 72}, 18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "surface rows " << c.surface_h << ", z " << c.z);
        OwnedSurface source(w + 1, c.surface_h);
        source.fill([&](int, int) { return pixel(200, 150, 100, 256, c.z); });
        TestDisplay d = display(w, h);
        const auto before = display_bytes(d);
        view_perspective(source.get(), d.get(), 0.0f);

        expect_display(d, before, [&](int, int y) {
            return y < c.sky_rows ? kSky : y == c.sky_rows ? c.edge : kBlack;
        });
        EXPECT_EQ(column_tops(source, w), std::vector<int32_t>(w, base - c.z));
        for (int x = 0; x <= w; ++x) {
            const Pixel &p = source.at(x, c.nearest);
            EXPECT_EQ(p.i, x < w ? 0 : 256) << x;
            EXPECT_EQ(p.r, 200);
            EXPECT_EQ(p.z, c.z);
            EXPECT_EQ(source.at(x, c.nearest - 1).i, 256);
        }
    }
}

// A Pixel rising above the display is drawn from row 0 and sets its column top to 0. Farther
// Pixels above the display are then drawn as empty spans that scale row 0 by 255/256, as does
// the sky; farther Pixels inside the display are hidden.
TEST_P(PerspectiveView, SpanAboveTheDisplayIsClampedToRowZero) {
    constexpr int w = 3, h = 16, base = (h - 1) * 256;
    OwnedSurface source(w + 1, h + 1);
    source.fill([](int x, int y) {
        if (x != 1 || y > 14) return pixel(10, 20, 30, 256, 0);
        if (y == 14) return pixel(200, 100, 50, 256, 65535);
        // Rows 12, 10, ..., 0 rise above the display; the odd rows lie inside it.
        return y % 2 == 0 ? pixel(1, 2, 3, 256, 65535) : pixel(4, 5, 6, 256, 256);
    });
    TestDisplay d = display(w, h);
    const auto before = display_bytes(d);
    view_perspective(source.get(), d.get(), 0.0f);

    expect_display(d, before, [](int x, int y) -> Rgb {
        if (y == h - 1) return kBlack;
        if (x != 1) return kSky;
        return y == 0 ? Rgb{192, 92, 42} : Rgb{200, 100, 50};  // row 0 scaled 8 times
    });
    EXPECT_EQ(column_tops(source, w), (std::vector<int32_t>{base, 0, base}));
}

// draw_column_span fills the rows above its bottom and blends the bottom row with weights frac
// and 255 - frac, except in the display's last row; what lies outside the display is dropped.
TEST_P(PerspectiveView, ColumnSpanFillsAndBlendsItsBottomRow) {
    constexpr int h = 4;
    const Pixel old_colour = pixel(200, 100, 40, 256, 0);
    const Pixel span_colour = pixel(200, 100, 40, 128, 0);  // lit: (100, 50, 20)
    const Rgb old{200, 100, 40}, lit{100, 50, 20};
    struct Case {
        int x, top, bottom;
        std::vector<std::optional<Rgb>> rows;  // nothing: the row keeps the old colour
    };
    const std::nullopt_t keep = std::nullopt;
    const Case cases[] = {
        {0, 256, 2 * 256 + 0, {keep, lit, Rgb{199, 99, 39}, keep}},
        {0, 256, 2 * 256 + 128, {keep, lit, Rgb{149, 74, 29}, keep}},
        {0, 256, 2 * 256 + 255, {keep, lit, Rgb{99, 49, 19}, keep}},
        {0, 256, 3 * 256 + 128, {keep, lit, lit, keep}},            // no blend in the last row
        {0, -512, 256 + 128, {lit, Rgb{149, 74, 29}, keep, keep}},  // starts above the display
        {0, 2 * 256, 40 * 256, {keep, keep, lit, lit}},             // ends below it
        {0, 3 * 256, 256, {keep, Rgb{199, 99, 39}, keep, keep}},    // top below bottom
        {0, -512, -1, {keep, keep, keep, keep}},
        {1, 0, 4 * 256, {keep, keep, keep, keep}},
        {-1, 0, 4 * 256, {keep, keep, keep, keep}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", " << c.top << " to " << c.bottom);
        TestDisplay d = display(1, h);
        const DisplayBuffer *f = d.get();
        const int red = f->red_shift / 8, green = f->green_shift / 8, blue = f->blue_shift / 8;
        draw_column_span(d.get(), &old_colour, 0, 0, h * 256, red, green, blue);
        const auto before = display_bytes(d);
        draw_column_span(d.get(), &span_colour, c.x, c.top, c.bottom, red, green, blue);
        expect_display(d, before, [&](int, int y) { return c.rows[y].value_or(old); });
    }
}

TEST_P(PerspectiveView, ColumnSpanWithAnOffsetOutsideThePixelDrawsNothing) {
    TestDisplay d = display(2, 3);
    const auto before = display_bytes(d);
    const Pixel p = pixel(1, 2, 3, 256, 0);
    const int bpp = d.get()->bytes_per_pixel;
    for (const auto &[r, g, b] : {std::tuple{bpp, 1, 0}, {0, -1, 1}, {0, 1, 7}}) {
        draw_column_span(d.get(), &p, 0, 0, 3 * 256, r, g, b);
    }
    EXPECT_EQ(display_bytes(d), before);
}

// 64-bit FNV-1a over the colour of every display pixel, so that all formats hash alike.
uint64_t picture_hash(const TestDisplay &display) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (int y = 0; y < display.get()->h; ++y) {
        for (int x = 0; x < display.get()->w; ++x) {
            const Rgb c = read_rgb(display, x, y);
            for (const uint8_t byte : {c.r, c.g, c.b}) hash = (hash ^ byte) * 0x100000001b3u;
        }
    }
    return hash;
}

// A few round hills on a sloping plain, coloured and lit by position: integers only, so the
// pictures are the same everywhere.
Pixel hills(int x, int y) {
    struct Hill {
        int cx, cy, r, height;
    };
    const Hill hill_list[] = {{16, 30, 14, 9000}, {44, 18, 18, 14000}, {52, 40, 10, 6000}};
    int z = 1200 + 40 * (48 - y);
    for (const Hill &hill : hill_list) {
        const int d2 = (x - hill.cx) * (x - hill.cx) + (y - hill.cy) * (y - hill.cy);
        if (d2 < hill.r * hill.r) z += (hill.r * hill.r - d2) * hill.height / (hill.r * hill.r);
    }
    return pixel(uint8_t(60 + z / 200), uint8_t(180 - z / 160), uint8_t(40 + x * 2),
                 uint16_t(160 + (x * 7 + y * 13) % 160), uint16_t(z));
}

// Fixed pictures of the hills at three tilts, checked by eye once and kept as hashes.
TEST_P(PerspectiveView, HillsMatchTheirPictures) {
    struct Case {
        float tilt;
        uint64_t hash;
    };
    const Case cases[] = {
        {15.0f, 17240337412996923052u},
        {45.0f, 2774640024695281738u},
        {89.0f, 5918432115597039582u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tilt);
        OwnedSurface source(65, 49);
        source.fill(hills);
        TestDisplay d = display(64, 48);
        view_perspective(source.get(), d.get(), c.tilt);
        EXPECT_EQ(picture_hash(d), c.hash);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PerspectiveView, testing::ValuesIn(kFormats), format_name);

}  // namespace
}  // namespace view_test
