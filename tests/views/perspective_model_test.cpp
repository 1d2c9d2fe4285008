// The perspective view against a plain model of it: random landscapes, sizes, tilts and display
// formats, compared byte for byte in the display and in the Surface. The model draws one span at
// a time, exactly as the view is defined; the view itself may draw however it likes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "pixels/platform.h"
#include "view_fixture.h"
#include "views/display.h"
#include "views/landscape_strips.h"
#include "views/perspective_paths.h"

namespace view_test {
namespace {

// A display as bytes, with the layout the view reads from its record.
struct ModelDisplay {
    std::vector<uint8_t> bytes;
    int w, h, pitch, bpp;
    int offsets[3];  // red, green, blue

    explicit ModelDisplay(const TestDisplay &display)
        : bytes(display_bytes(display)),
          w(display.get()->w),
          h(display.get()->h),
          pitch(display.get()->pitch),
          bpp(display.get()->bytes_per_pixel),
          offsets{display.get()->red_shift / 8, display.get()->green_shift / 8,
                  display.get()->blue_shift / 8} {}

    // Row 0 comes last in memory where the rows go up.
    uint8_t *at(int x, int y) {
        const std::ptrdiff_t row0 = pitch < 0 ? std::ptrdiff_t(bytes.size()) + pitch : 0;
        return bytes.data() + row0 + std::ptrdiff_t{y} * pitch + x * bpp;
    }
};

// One column span: fill from top >> 8 to the row above bottom >> 8, then blend the bottom row
// with weights frac and 255 - frac unless it is the display's last row.
void model_span(ModelDisplay &d, const Pixel &p, int x, int32_t top, int32_t bottom) {
    const uint8_t colour[3] = {shade_channel(p.r, p.i), shade_channel(p.g, p.i),
                               shade_channel(p.b, p.i)};
    const int first = top >> 8, last = bottom >> 8;
    const uint32_t frac = bottom & 0xff;
    for (int y = first; y < last; ++y) {
        for (int c = 0; c < 3; ++c) d.at(x, y)[d.offsets[c]] = colour[c];
    }
    if (last + 1 < d.h) {
        for (int c = 0; c < 3; ++c) {
            uint8_t &old = d.at(x, last)[d.offsets[c]];
            old = static_cast<uint8_t>((colour[c] * frac + old * (255 - frac)) >> 8);
        }
    }
}

// sin16 and cos16 of the tilt: 16 fraction bits, truncated, negatives 0.
std::pair<uint32_t, uint32_t> model_sin_cos(float tilt) {
    const float theta =
        static_cast<float>(static_cast<double>(tilt + tilt) * 3.141592653589793 / 360.0);
    const double s = std::sin(static_cast<double>(theta)) * 65536.0;
    const double c = std::cos(static_cast<double>(theta)) * 65536.0;
    return {s > 0 ? static_cast<uint32_t>(s) : 0, c > 0 ? static_cast<uint32_t>(c) : 0};
}

// The view on a copy of the Surface's memory, with the column tops read and written as 32-bit
// integers in the bytes of its last row.
void model_perspective(std::vector<Pixel> &pixels, int pitch, int surface_h, ModelDisplay &d,
                       float tilt) {
    auto *tops = reinterpret_cast<uint8_t *>(&pixels[std::size_t(surface_h - 1) * pitch]);
    const auto top_of = [&](int x) {
        int32_t t;
        std::memcpy(&t, tops + 4 * x, 4);
        return t;
    };
    const auto set_top = [&](int x, int32_t t) { std::memcpy(tops + 4 * x, &t, 4); };
    const int W = d.w - 1, H = d.h - 1, base = H * 256;
    for (int x = 0; x <= W; ++x) set_top(x, base + 256);
    const Pixel *row_h = &pixels[std::size_t(H) * pitch];
    const int start = reinterpret_cast<const uint8_t *>(row_h) == tops ? H - 1 : H;
    const auto pixel_at = [&](int x, int y) -> Pixel & {
        return pixels[std::size_t(y) * pitch + x];
    };
    if (start >= 0) {
        for (int x = 0; x <= W; ++x) pixel_at(x, start).i = 0;
    }
    const auto [sin16, cos16] = model_sin_cos(tilt);
    uint32_t acc = 0;
    for (int row = start; row >= 0; --row) {
        for (int x = 0; x <= W; ++x) {
            const Pixel &p = pixel_at(x, row);
            const uint32_t hz = (uint32_t{p.z} * cos16) >> 8;
            int32_t y = base - static_cast<int32_t>((hz + acc) >> 8);
            if (y < top_of(x)) {
                if (y < 0) y = 0;
                model_span(d, p, x, y, top_of(x));
                set_top(x, y);
            }
        }
        acc += sin16;
    }
    const Pixel sky = pixel(64, 64, 96, 256, 0);
    for (int x = 0; x <= W; ++x) model_span(d, sky, x, 0, top_of(x));
}

// Landscapes of different character: noise over the whole height range, which makes many short
// spans and many that leave the display; a rough random walk with ridges that hide long stretches
// behind them; and heights at the two extremes only.
enum class Ground { noise, ridges, extremes };

Pixel random_pixel(std::mt19937 &rng, uint16_t z) {
    std::uniform_int_distribution<int> byte(0, 255), intensity(0, 700);
    // Now and then an intensity far beyond unity, which saturates the colour.
    const int i = rng() % 16 == 0 ? int(rng() % 65536) : intensity(rng);
    return Pixel{uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)),
                 uint8_t(byte(rng)), uint16_t(i),        z};
}

void fill_ground(std::vector<Pixel> &pixels, int w, int h, int pitch, Ground ground,
                 std::mt19937 &rng) {
    std::vector<int> walk(w, 20000);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int z = 0;
            switch (ground) {
                case Ground::noise:
                    z = int(rng() % 65536);
                    break;
                case Ground::ridges:
                    walk[x] = std::clamp(walk[x] + int(rng() % 4001) - 2000 +
                                             (x > 0 ? (walk[x - 1] - walk[x]) / 2 : 0),
                                         0, 65535);
                    z = walk[x];
                    break;
                case Ground::extremes:
                    z = rng() % 3 == 0 ? 65535 : 0;
                    break;
            }
            pixels[std::size_t(y) * pitch + x] = random_pixel(rng, uint16_t(z));
        }
    }
}

// How a display's rows lie in memory: one after another, padded to 4 bytes; one byte further
// apart, so that the rows after the first leave word boundaries; from the last row up; or with 8
// bytes between them.
enum class Rows { padded, unaligned, upward, spaced };

struct Case {
    int w, h;     // display
    int extra_w;  // Surface columns beyond the display's
    int extra_h;  // Surface rows beyond the display's: 0 puts the column tops in row h - 1
    bool view;    // draw through a view Surface whose pitch exceeds its width
    Ground ground;
    float tilt;
    Rows rows = Rows::padded;
};

// The display of a case, in the given format.
TestDisplay case_display(const Format &format, const Case &c) {
    const int padded = (c.w * format.bytes_per_pixel + 3) / 4 * 4;
    const int pitches[] = {0, padded + 1, -padded, padded + 8};
    return make_display(format, c.w, c.h, pitches[int(c.rows)]);
}

std::vector<Case> random_cases(std::mt19937 &rng) {
    const float tilts[] = {0.0f, 15.0f, 45.0f, 89.0f, 90.0f};
    const Ground grounds[] = {Ground::noise, Ground::ridges, Ground::extremes};
    std::vector<Case> cases;
    for (int k = 0; k < 30; ++k) {
        // Widths around the view's column groups, from narrow to several groups and a part.
        const int widths[] = {1, 3, 4, 5, 15, 16, 17, 31, 33, 70};
        const float tilt =
            k % 2 ? tilts[k / 2 % 5] : std::uniform_real_distribution<float>(0, 90)(rng);
        cases.push_back({widths[k % 10], 1 + int(rng() % 60), 1 + int(rng() % 3), int(rng() % 3),
                         k % 7 == 3, grounds[k % 3], tilt});
    }
    // Displays taller than the rows the plain path's quads keep at once, with neighbouring
    // columns far apart (noise and the two extremes at tilt 0 rise up to 255 rows between
    // neighbours), and a tall one.
    for (const Ground ground : grounds) {
        cases.push_back({9, 150, 1, 1, false, ground, 0.0f});
        cases.push_back({14, 300, 0, 0, true, ground, 30.0f});
    }
    cases.push_back({8, 1024, 0, 1, false, Ground::extremes, 0.0f});
    // Rows laid out otherwise.
    for (const Rows rows : {Rows::unaligned, Rows::upward, Rows::spaced}) {
        cases.push_back({17, 90, 1, 1, false, Ground::ridges, 20.0f, rows});
        cases.push_back({16, 70, 0, 0, false, Ground::noise, 0.0f, rows});
    }
    // The tallest display the column groups draw, and one row taller.
    using kelvaron::views::strip_rows;
    cases.push_back({17, strip_rows, 1, 1, false, Ground::ridges, 45.0f});
    cases.push_back({17, strip_rows + 1, 1, 0, false, Ground::ridges, 45.0f});
    return cases;
}

// A Surface filled for one case: owned, or a view into the top-left part of a wider parent.
class CaseSurface {
   public:
    CaseSurface(const Case &c, const std::vector<Pixel> &pixels)
        : parent_(c.w + c.extra_w + (c.view ? 7 : 0), c.h + c.extra_h) {
        Rect part{0, 0, c.w + c.extra_w, c.h + c.extra_h};
        surface_ = c.view ? surface_create_view(parent_.get(), &part) : parent_.get();
        if (surface_) std::memcpy(surface_->pixels, pixels.data(), bytes(pixels));
    }
    ~CaseSurface() {
        if (surface_ != parent_.get()) surface_release(surface_);
    }
    CaseSurface(const CaseSurface &) = delete;
    CaseSurface &operator=(const CaseSurface &) = delete;

    Surface *get() const { return surface_; }
    bool holds(const std::vector<Pixel> &pixels) const {
        return std::memcmp(surface_->pixels, pixels.data(), bytes(pixels)) == 0;
    }

   private:
    static std::size_t bytes(const std::vector<Pixel> &pixels) {
        return pixels.size() * sizeof(Pixel);
    }

    OwnedSurface parent_;
    Surface *surface_;
};

// The pitch of a case's Surface.
int case_pitch(const Case &c) {
    return c.w + c.extra_w + (c.view ? 7 : 0);
}

// The strips as one build draws them, called as the view calls them: the blackened nearest row
// and the projection made as the view makes them. Returns whether the build drew.
template <class Build>
bool draw_with_build(const Build &build, const Case &c, Surface *source, const DisplayBuffer *display) {
    using namespace kelvaron::views;
    const int start = source->h == c.h ? c.h - 2 : c.h - 1;
    for (int x = 0; x < c.w && start >= 0; ++x) surface_pixel(source, x, start)->i = 0;
    const auto [sin16, cos16] = model_sin_cos(c.tilt);
    const Projection projection{start, row_top(c.h - 1), sin16, cos16};
    auto *tops = reinterpret_cast<unsigned char *>(surface_pixel(source, 0, source->h - 1));
    const auto layout = read_layout(display);
    if (!layout) {
        ADD_FAILURE() << "a display the views cannot draw into";
        return false;
    }
    bool drew = false;
    with_canvas(*layout,
                [&](const auto &canvas) { drew = build(source, canvas, projection, tops); });
    return drew;
}

class PerspectiveModel : public testing::TestWithParam<Format> {};

// view_perspective against the model, and so are its plain path (column by column) and every
// build of its strips that this processor runs: on displays at least a strip wide and no taller
// than the strips draw; on every other display a build draws nothing and returns false, leaving
// it to the span-by-span path.
TEST_P(PerspectiveModel, RandomLandscapesMatchTheModel) {
    std::mt19937 rng(20240611);
    for (const Case &c : random_cases(rng)) {
        SCOPED_TRACE(testing::Message()
                     << c.w << " x " << c.h << " + " << c.extra_w << " x " << c.extra_h
                     << (c.view ? " view" : "") << ", ground " << int(c.ground) << ", tilt "
                     << c.tilt << ", rows " << int(c.rows));
        const int pitch = case_pitch(c), surface_h = c.h + c.extra_h;
        std::vector<Pixel> pixels(std::size_t(surface_h) * pitch);
        fill_ground(pixels, c.w + c.extra_w, surface_h, pitch, c.ground, rng);
        const TestDisplay blank = case_display(GetParam(), c);
        ModelDisplay model(blank);
        std::vector<Pixel> model_pixels = pixels;
        model_perspective(model_pixels, pitch, surface_h, model, c.tilt);

        const auto expect_model = [&](const char *drawn_by, auto draw) {
            SCOPED_TRACE(drawn_by);
            const CaseSurface source(c, pixels);
            ASSERT_NE(source.get(), nullptr);
            const TestDisplay d = case_display(GetParam(), c);
            draw(source.get(), d.get());
            EXPECT_EQ(display_bytes(d), model.bytes);
            EXPECT_TRUE(source.holds(model_pixels));
        };
        expect_model("view", [&](Surface *s, const DisplayBuffer *d) { view_perspective(s, d, c.tilt); });
        // The plain path, which the view takes wherever it has no vector strips.
        const auto expect_plain = [&](const char *name, auto path) {
            expect_model(name, [&](Surface *s, const DisplayBuffer *d) {
                draw_with_build([&](const auto &...args) { return path(args...), true; }, c, s, d);
            });
        };
        expect_plain("plain path", [](const auto &...args) {
            kelvaron::views::plain::draw_landscape(args...);
        });

#if KELVARON_VECTOR_UNIT
        const auto expect_build = [&](const char *name, int strip_width, auto build) {
            if (c.w >= strip_width && c.h <= kelvaron::views::strip_rows) {
                expect_model(name, [&](Surface *s, const DisplayBuffer *d) {
                    EXPECT_TRUE(draw_with_build(build, c, s, d));
                });
                return;
            }
            SCOPED_TRACE(name);
            const CaseSurface source(c, pixels);
            ASSERT_NE(source.get(), nullptr);
            const TestDisplay d = case_display(GetParam(), c);
            EXPECT_FALSE(draw_with_build(build, c, source.get(), d.get()));
            EXPECT_EQ(display_bytes(d), display_bytes(blank));
        };
        expect_build("strips in lanes", kelvaron::views::lanes::strip_width,
                     [](const auto &...args) { return kelvaron::views::lanes::draw_strips(args...); });
#endif
#if KELVARON_X86_BUILDS
        using kelvaron::CpuFeature, kelvaron::cpu_has;
        if (cpu_has(CpuFeature::x86_64_v4)) {
            expect_build("AVX-512 strips", kelvaron::views::avx512::strip_width,
                         [](const auto &...args) {
                             return kelvaron::views::avx512::draw_strips(args...);
                         });
        }
        if (cpu_has(CpuFeature::x86_64_v3)) {
            expect_build("AVX2 strips", kelvaron::views::avx2::strip_width,
                         [](const auto &...args) {
                             return kelvaron::views::avx2::draw_strips(args...);
                         });
        }
#endif
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PerspectiveModel, testing::ValuesIn(kFormats), format_name);

}  // namespace
}  // namespace view_test
