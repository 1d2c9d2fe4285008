// What the views do with displays they cannot draw into and Surfaces smaller than the display.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "view_fixture.h"

namespace view_test {
namespace {

// Each view drawing a Surface of one colour, and what it shows for it.
struct View {
    const char *name;
    std::function<void(Surface *, SDL_Surface *)> draw;
    Rgb shown;
};

const Pixel kUniform = pixel(200, 100, 50, 256, 65535);

const View kViews[] = {
    {"flat", [](Surface *s, SDL_Surface *d) { view_flat(s, d); }, {200, 100, 50}},
    {"profiles", [](Surface *s, SDL_Surface *d) { view_profiles(s, d, 1); }, {255, 0, 255}},
    {"heights", [](Surface *s, SDL_Surface *d) { view_height_colours(s, d, 64); }, {255, 255, 255}},
    {"intensities", [](Surface *s, SDL_Surface *d) { view_intensity_colours(s, d); }, {0, 255, 0}},
    {"perspective", [](Surface *s, SDL_Surface *d) { view_perspective(s, d, 15.0f); }, {}},
};

std::vector<uint8_t> surface_bytes(const OwnedSurface &s) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(s.get()->pixels);
    return {bytes, bytes + sizeof(Pixel) * s.get()->w * s.get()->h};
}

// Formats whose pixels are too small or whose channels are not whole bytes: nothing is drawn
// and the Surface is left as it was.
TEST(UnsupportedDisplay, NoViewDrawsIntoIt) {
    const Format formats[] = {
        {"rgb565", 16, 0xf800, 0x07e0, 0x001f},
        {"nibble32", 32, 0x0ff00000, 0x000ff000, 0x00000ff0},
    };
    for (const Format &format : formats) {
        for (const View &view : kViews) {
            SCOPED_TRACE(testing::Message() << format.name << " " << view.name);
            OwnedSurface source(5, 4);
            source.fill([](int, int) { return kUniform; });
            const auto surface_before = surface_bytes(source);
            Display display = make_display(format, 4, 3);
            ASSERT_NE(display, nullptr);
            // The compatibility layer over SDL 2 makes a whole-byte format instead of one it
            // cannot represent; the views may draw into what SDL reports.
            if (display->format->Rmask != format.rmask) continue;
            const auto before = display_bytes(display.get());
            view.draw(source.get(), display.get());
            EXPECT_EQ(display_bytes(display.get()), before);
            EXPECT_EQ(surface_bytes(source), surface_before);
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
            Display display = make_display(kFormats[0], display_w, display_h);
            const auto before = display_bytes(display.get());
            view.draw(source.get(), display.get());
            const bool perspective = std::strcmp(view.name, "perspective") == 0;
            expect_display(display.get(), before, [&](int x, int y) -> std::optional<Rgb> {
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
    Display display = make_display(kFormats[0], 4, 3);
    const auto before = display_bytes(display.get());
    for (const View &view : kViews) {
        SCOPED_TRACE(view.name);
        view.draw(nullptr, display.get());
        view.draw(source.get(), nullptr);
        EXPECT_EQ(display_bytes(display.get()), before);
    }
    draw_column_span(display.get(), nullptr, 0, 0, 256, 0, 1, 2);
    draw_column_span(nullptr, &kUniform, 0, 0, 256, 0, 1, 2);
    EXPECT_EQ(display_bytes(display.get()), before);
}

}  // namespace
}  // namespace view_test
