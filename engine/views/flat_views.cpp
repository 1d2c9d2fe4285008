// The views that map one source Pixel to one display pixel with no projection: the lit colour,
// the height profiles and the two false-colour ramps. They share one walker over the display
// rows; each view is a colour rule that the walker asks for every pixel's three bytes.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "views/display.h"
#include "views/lit_rows.h"
#include "views/views.h"

namespace kelvaron::views {
namespace {

// What a rule gives the walker for one display row: the Surface row it shows and the colour rule
// for its pixels, which may carry values fixed for the row.
template <class Colour>
struct RowPlan {
    int source_row;
    Colour colour;
};

// Rules that show Surface row y on display row y and colour every pixel the same way.
template <class Colour>
struct SameRow {
    Colour colour;
    RowPlan<Colour> row(int y) const { return {y, colour}; }
};

// The colour lit by the intensity: the landscape seen from above.
struct LitColour {
    Rgb operator()(const Pixel &p) const { return lit_rgb(p); }
};

// Heights through the ramp black, blue, green, yellow, white, and magenta beyond its end.
// A negative position on the ramp (only with a negative scale) leaves the pixel as it was.
struct HeightRamp {
    int scale;

    std::optional<Rgb> operator()(const Pixel &p) const {
        // 64 bits so that no scale can overflow; the same value as 32 bits for |scale| <= 32768.
        const int64_t v = (int64_t{p.z} * scale) >> 12;
        const auto f = static_cast<uint8_t>(v & 0xff);
        if (v < 0) return std::nullopt;
        if (v < 256) return Rgb{0, 0, f};
        if (v < 512) return Rgb{0, f, static_cast<uint8_t>(255 - f)};
        if (v < 768) return Rgb{f, 255, 0};
        if (v < 1024) return Rgb{255, 255, f};
        return Rgb{255, 0, 255};
    }
};

// Intensities as green below unity, green to yellow up to twice unity, white beyond.
struct IntensityRamp {
    Rgb operator()(const Pixel &p) const {
        if (p.i < 256) return {0, static_cast<uint8_t>(p.i), 0};
        if (p.i < 512) return {static_cast<uint8_t>(p.i - 256), 255, 0};
        return {255, 255, 255};
    }
};

// One display row of a profile band: green below the profile line of the band's Surface row,
// black above it, a partial green on the row the line crosses; red marks the band's last row and
// blue its middle row.
struct ProfileRow {
    int64_t n;  // band height
    int64_t m;  // this row's place in its band, 0 at the top
    uint8_t red, blue;

    Rgb operator()(const Pixel &p) const {
        // Depth of the profile line below the band's top, in 1/256 of a display row. 64 bits so
        // that no band height overflows; the same value as 32 bits for n <= 32767.
        const int64_t t = (n * (65535 - p.z)) >> 8;
        const int64_t u = t >> 8;
        uint8_t green = 0;
        if (m > u) {
            green = 255;
        } else if (m == u) {
            green = static_cast<uint8_t>(m * 256 - t);
        }
        return {red, green, blue};
    }
};

struct ProfileBands {
    int n;

    RowPlan<ProfileRow> row(int y) const {
        const int m = y % n;
        return {y - m,
                ProfileRow{n, m, uint8_t(m == n - 1 ? 255 : 0), uint8_t(m == n / 2 ? 255 : 0)}};
    }
};

template <int Bpp>
void put(const Canvas<Bpp> &canvas, uint8_t *p, Rgb c) {
    canvas.put(p, c);
}

template <int Bpp>
void put(const Canvas<Bpp> &canvas, uint8_t *p, std::optional<Rgb> c) {
    if (c) canvas.put(p, *c);
}

// How a row starts when there is no faster way for the plan and display: with nothing drawn.
struct PixelByPixel {
    int draw(const Pixel *, uint8_t *, int) const { return 0; }
};

template <int Bpp, class Plan>
PixelByPixel fast_rows(const Canvas<Bpp> &, const Plan &) {
    return {};
}

// The flat view on a 3-byte display draws most of each row eight pixels at a time.
LitRows fast_rows(const Canvas<3> &canvas, const SameRow<LitColour> &) {
    return LitRows(canvas.offsets);
}

// Draws display rows 0..rows-1, columns 0..cols-1, each pixel from the Pixel the plan names.
template <int Bpp, class Plan>
void draw_rows(const Surface *source, const Canvas<Bpp> canvas, int cols, int rows,
               const Plan &plan) {
    const auto fast = fast_rows(canvas, plan);
    for (int y = 0; y < rows; ++y) {
        const auto [source_row, colour] = plan.row(y);
        const Pixel *from = surface_pixel(source, 0, source_row);
        uint8_t *to = canvas.at(0, y);
        for (int x = fast.draw(from, to, cols); x < cols; ++x) {
            put(canvas, to + x * Bpp, colour(from[x]));
        }
    }
}

// Draws the part of the display that the Surface covers (all of it when the Surface is at least
// as large), or nothing when the display cannot be drawn into.
template <class Plan>
void draw_view(const Surface *source, const DisplayBuffer *display, const Plan &plan) {
    if (source == nullptr) return;
    const auto layout = read_layout(display);
    if (!layout) return;
    const int cols = std::min(layout->w, source->w);
    const int rows = std::min(layout->h, source->h);
    with_canvas(*layout, [&](const auto &canvas) { draw_rows(source, canvas, cols, rows, plan); });
}

}  // namespace
}  // namespace kelvaron::views

using namespace kelvaron::views;

extern "C" void view_flat(const Surface *source, const DisplayBuffer *display) {
    draw_view(source, display, SameRow<LitColour>{});
}

extern "C" void view_profiles(const Surface *source, const DisplayBuffer *display, int n) {
    draw_view(source, display, ProfileBands{std::max(n, 1)});
}

extern "C" void view_height_colours(const Surface *source, const DisplayBuffer *display, int scale) {
    draw_view(source, display, SameRow<HeightRamp>{{scale}});
}

extern "C" void view_intensity_colours(const Surface *source, const DisplayBuffer *display) {
    draw_view(source, display, SameRow<IntensityRamp>{});
}
