// What the views do with displays they cannot draw into and Surfaces smaller than the display.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "view_fixture.h"

namespace view_test {
namespace {

// Each view drawing a Surface of one colour, and what it shows for it.
struct View {
    const char *name;
    std::function<void(Surface *, const DisplayBuffer *)> draw;
    Rgb shown;
};

const Pixel kUniform = pixel(200, 100, 50, 256, 65535);

const View kViews[] = {
    {"flat", [](Surface *s, const DisplayBuffer *d) { view_flat(s, d); }, {200, 100, 50}},
    {"profiles", [](Surface *s, const DisplayBuffer *d) { view_profiles(s, d, 1); }, {255, 0, 255}},
    {"heights",
     [](Surface *s, const DisplayBuffer *d) { view_height_colours(s, d, 64); },
     {255, 255, 255}},
    {"intensities",
     [](Surface *s, const DisplayBuffer *d) { view_intensity_colours(s, d); },
     {0, 255, 0}},
    {"perspective", [](Surface *s, const DisplayBuffer *d) { view_perspective(s, d, 15.0f); }, {}},
};

std::vector<uint8_t> surface_bytes(const OwnedSurface &s) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(s.get()->pixels);
    return {bytes, bytes + sizeof(Pixel) * s.get()->w * s.get()->h};
}

// A display that the views refuse, as a change to a good 4 x 3 display of 3-byte pixels.
struct Refused {
    const char *name;
    void (*change)(DisplayBuffer &);
};

const Refused kRefused[] = {
    {"no pixels", [](DisplayBuffer &d) { d.pixels = nullptr; }},
    {"2-byte pixels", [](DisplayBuffer &d) { d.bytes_per_pixel = 2; }},
    {"5-byte pixels", [](DisplayBuffer &d) { d.bytes_per_pixel = 5; }},
    {"0-byte pixels", [](DisplayBuffer &d) { d.bytes_per_pixel = 0; }},
    {"red not a whole byte", [](DisplayBuffer &d) { d.red_shift = 12; }},
    {"green beyond the pixel", [](DisplayBuffer &d) { d.green_shift = 24; }},
    {"blue at a negative shift", [](DisplayBuffer &d) { d.blue_shift = -8; }},
    {"no columns", [](DisplayBuffer &d) { d.w = 0; }},
    {"negative rows", [](DisplayBuffer &d) { d.h = -3; }},
    {"pitch a byte short of a row", [](DisplayBuffer &d) { d.pitch = 11; }},
    {"pitch 0", [](DisplayBuffer &d) { d.pitch = 0; }},
    {"negative pitch a byte short", [](DisplayBuffer &d) { d.pitch = -11; }},
    {"too many rows", [](DisplayBuffer &d) { d.h = 8388607; }},
};

// Such a display draws nothing, the Surface stays as it was, and display_buffer_usable says no.
TEST(RefusedDisplay, NoViewDrawsIntoIt) {
    for (const Refused &refused : kRefused) {
        for (const View &view : kViews) {
            SCOPED_TRACE(testing::Message() << refused.name << ", " << view.name);
            OwnedSurface source(5, 4);
            source.fill([](int, int) { return kUniform; });
            const auto surface_before = surface_bytes(source);
            TestDisplay display = make_display(kFormats[0], 4, 3);
            const auto before = display_bytes(display);
            DisplayBuffer changed = *display.get();
            refused.change(changed);
            EXPECT_EQ(display_buffer_usable(&changed), 0);
            view.draw(source.get(), &changed);
            const Pixel p = kUniform;
            draw_column_span(&changed, &p, 0, 0, 3 * 256, 0, 1, 2);
            EXPECT_EQ(display_bytes(display), before);
            EXPECT_EQ(surface_bytes(source), surface_before);
        }
    }
}

// A 20 x 20 display of 3-byte pixels whose pitch, 30 bytes, is half its rows: its 600 bytes end
// where its tenth row would. No view writes into or beyond them (AddressSanitizer watches the
// end of the allocation in the sanitizer build).
TEST(RefusedDisplay, APitchShorterThanARowDrawsNothing) {
    for (const View &view : kViews) {
        SCOPED_TRACE(view.name);
        OwnedSurface source(21, 21);
        source.fill([](int, int) { return kUniform; });
        TestDisplay display = make_display(kFormats[0], 20, 20, 30);
        ASSERT_EQ(display.bytes().size(), 600u);
        const auto before = display_bytes(display);
        view.draw(source.get(), display.get());
        EXPECT_EQ(display_bytes(display), before);
    }
}

// The display formats the views accept, at the edges of what they accept.
TEST(UsableDisplay, EveryWholeByteLayoutIsAccepted) {
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.name);
        for (const int pitch : {0, 4 * format.bytes_per_pixel, -4 * format.bytes_per_pixel, 999}) {
            const TestDisplay display = make_display(format, 4, 3, pitch);
            EXPECT_EQ(display_buffer_usable(display.get()), 1) << pitch;
        }
    }
    const TestDisplay one_row = make_display(kFormats[0], 1, 1, 3);
    EXPECT_EQ(display_buffer_usable(one_row.get()), 1);
    EXPECT_EQ(display_buffer_usable(nullptr), 0);
    // Rows that lie further apart than a 32-bit processor can address.
    if (sizeof(std::ptrdiff_t) == 4) {
        for (const int pitch : {INT32_MAX, INT32_MIN}) {
            DisplayBuffer far_apart = *one_row.get();
            far_apart.h = 3;
            far_apart.pitch = pitch;
            EXPECT_EQ(display_buffer_usable(&far_apart), 0) << pitch;
        }
    }
}

// Two channels at one shift are accepted. Each view writes a pixel's channels red, then green,
// then blue, so a byte that two of them name ends with the later one's value (green over red,
// blue over both), and a byte that none names keeps its own: the picture of a display with the
// channels apart, fewer bytes of it, where an edge blend takes each channel's old value from the
// byte they share. Wide enough for the views' lanes, which leave such a display to the paths
// that draw a pixel at a time.
TEST(UsableDisplay, ChannelsSharingAByteTakeTheLaterChannel) {
    struct Layout {
        int bytes_per_pixel, red, green, blue;  // byte offsets
    };
    const Layout layouts[] = {{3, 0, 0, 2}, {3, 1, 0, 1}, {3, 2, 1, 2}, {3, 1, 1, 1}, {4, 3, 3, 0}};
    constexpr int w = 20, h = 6;
    const auto landscape = [](OwnedSurface &s) {
        s.fill([](int x, int y) {
            return pixel(uint8_t(13 * x), uint8_t(40 * y), uint8_t(90 + x), uint16_t(200 + 9 * x),
                         uint16_t(3000 * (x % 7) + 900 * y));
        });
    };
    for (const Layout &l : layouts) {
        // Spans of every length, each with its edge blend, at the display's own offsets.
        const auto spans = [](Surface *s, const DisplayBuffer *d) {
            for (int x = 0; x < w; ++x) {
                draw_column_span(d, surface_pixel(s, x, 0), x, 100 * (x % 5), h * 256 - 37 * x,
                                 d->red_shift / 8, d->green_shift / 8, d->blue_shift / 8);
            }
        };
        std::vector<View> views(std::begin(kViews), std::end(kViews));
        views.push_back({"column spans", spans, {}});
        for (const View &view : views) {
            SCOPED_TRACE(testing::Message() << l.bytes_per_pixel << " bytes, red " << l.red
                                            << ", green " << l.green << ", blue " << l.blue << ", "
                                            << view.name);
            const Format apart = {"apart", l.bytes_per_pixel, 0, 8, 16};
            const Format shared = {"shared", l.bytes_per_pixel, 8 * l.red, 8 * l.green,
                                   8 * l.blue};
            TestDisplay reference = make_display(apart, w, h), display = make_display(shared, w, h);
            ASSERT_EQ(display_buffer_usable(display.get()), 1);
            std::vector<uint8_t> expected = display_bytes(display);
            // The reference's channels start as the bytes they share, for the edge blends.
            const auto byte_at = [&](int x, int y, int offset) {
                return std::size_t(y) * display.get()->pitch + std::size_t(x) * l.bytes_per_pixel +
                       offset;
            };
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    uint8_t *p = reference.row(y) + x * l.bytes_per_pixel;
                    p[0] = expected[byte_at(x, y, l.red)];
                    p[1] = expected[byte_at(x, y, l.green)];
                    p[2] = expected[byte_at(x, y, l.blue)];
                }
            }
            OwnedSurface source(w + 1, h + 1), source_too(w + 1, h + 1);
            landscape(source);
            landscape(source_too);
            view.draw(source.get(), reference.get());
            view.draw(source_too.get(), display.get());
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const Rgb c = read_rgb(reference, x, y);
                    expected[byte_at(x, y, l.red)] = c.r;
                    expected[byte_at(x, y, l.green)] = c.g;
                    expected[byte_at(x, y, l.blue)] = c.b;
                }
            }
            EXPECT_EQ(display_bytes(display), expected);
        }
    }
}

// A display stored bottom row first, with a negative pitch, shows the same picture as one stored
// top row first, and writes no byte outside its rows.
TEST(UsableDisplay, ANegativePitchDrawsTheSamePicture) {
    for (const View &view : kViews) {
        SCOPED_TRACE(view.name);
        OwnedSurface source(7, 6);
        source.fill([](int x, int y) {
            return pixel(uint8_t(30 * x), uint8_t(40 * y), 90, 256, uint16_t(4000 * x + 900 * y));
        });
        TestDisplay down = make_display(kFormats[3], 6, 5);
        OwnedSurface source_too(7, 6);
        source_too.fill([&](int x, int y) { return source.at(x, y); });
        TestDisplay up = make_display(kFormats[3], 6, 5, -24);
        view.draw(source.get(), down.get());
        view.draw(source_too.get(), up.get());
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                ASSERT_EQ(read_rgb(up, x, y), read_rgb(down, x, y)) << x << ", " << y;
            }
        }
    }
}

// A Surface narrower or shorter than the display: the flat views draw the part it covers, the
// perspective view draws nothing and leaves the Surface alone.
TEST(SmallSurface, ViewsDrawOnlyWhatItCovers) {
    struct Size {
        int w, h;
    };
    constexpr int display_w = 6, display_h = 5;
    for (const Size size : {Size{4, 3}, Size{3, 9}, Size{9, 2}, Size{6, 4}}) {
        for (const View &view : kViews) {
            SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << " " << view.name);
            OwnedSurface source(size.w, size.h);
            source.fill([](int, int) { return kUniform; });
            const auto surface_before = surface_bytes(source);
            TestDisplay display = make_display(kFormats[0], display_w, display_h);
            const auto before = display_bytes(display);
            view.draw(source.get(), display.get());
            const bool perspective = std::strcmp(view.name, "perspective") == 0;
            expect_display(display, before, [&](int x, int y) -> std::optional<Rgb> {
                if (perspective || x >= size.w || y >= size.h) return std::nullopt;
                return view.shown;
            });
            EXPECT_EQ(surface_bytes(source), surface_before);
        }
    }
}

// No Surface, no display, no Pixel: nothing drawn, nothing read.
TEST(NullObjects, NoViewDrawsOrReads) {
    OwnedSurface source(5, 4);
    source.fill([](int, int) { return kUniform; });
    TestDisplay display = make_display(kFormats[0], 4, 3);
    const auto before = display_bytes(display);
    for (const View &view : kViews) {
        SCOPED_TRACE(view.name);
        view.draw(nullptr, display.get());
        view.draw(source.get(), nullptr);
        EXPECT_EQ(display_bytes(display), before);
    }
    draw_column_span(display.get(), nullptr, 0, 0, 256, 0, 1, 2);
    draw_column_span(nullptr, &kUniform, 0, 0, 256, 0, 1, 2);
    EXPECT_EQ(display_bytes(display), before);
}

}  // namespace
}  // namespace view_test
