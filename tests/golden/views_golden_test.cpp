// Golden digests of the display views, drawn into displays of the 3- and 4-byte formats the views
// support.
#include <functional>

#include "golden.h"
#include "views/views.h"

namespace golden {
namespace {

struct Format {
    int bytes_per_pixel;
    int red_shift, green_shift, blue_shift;
};

constexpr Format kFormats[] = {
    {3, 16, 8, 0},
    {3, 0, 8, 16},
    {4, 16, 8, 0},
};

// A display of one of the formats, rows padded to 4 bytes, every byte set from the inputs so that
// bytes a view leaves alone (and the blends it makes with what was there) show in the digest.
TestDisplay random_display(Inputs &in, int w, int h) {
    const Format &f = kFormats[in.bits() % std::size(kFormats)];
    TestDisplay d(w, h, f.bytes_per_pixel, f.red_shift, f.green_shift, f.blue_shift);
    for (uint8_t &byte : d.bytes()) byte = static_cast<uint8_t>(in.bits());
    return d;
}

// A power of two up to 256 (the demo's view scales) or, half the time, any value in range.
int scale(Inputs &in, int lo, int hi) {
    if (in.one_in(2)) return 1 << in.between(0, 8);
    return in.between(lo, hi);
}

struct View {
    const char *name;
    uint64_t seed;
    uint64_t committed;
    std::function<void(Inputs &, Surface *, const DisplayBuffer *)> draw;
};

const View kViews[] = {
    {"flat view", 0xf1a, 0xa748402829c38795,
     [](Inputs &, Surface *s, const DisplayBuffer *d) { view_flat(s, d); }},
    {"profile view", 0x9f0, 0xb4655e3bbde59136,
     [](Inputs &in, Surface *s, const DisplayBuffer *d) { view_profiles(s, d, scale(in, 1, 70)); }},
    {"height colour view", 0x4c0, 0x7a8cf6c7e4aa0441,
     [](Inputs &in, Surface *s, const DisplayBuffer *d) {
         view_height_colours(s, d, scale(in, -100, 5000));
     }},
    {"intensity colour view", 0x1c0, 0x3ecde63144cc1338,
     [](Inputs &, Surface *s, const DisplayBuffer *d) { view_intensity_colours(s, d); }},
    {"perspective view", 0x9e5, 0x001d26e89b0d097f,
     [](Inputs &in, Surface *s, const DisplayBuffer *d) {
         constexpr float kExact[] = {0.0f, 15.0f, 45.0f, 89.99f, 90.0f};
         const float tilt =
             in.one_in(4) ? kExact[in.bits() % std::size(kExact)] : in.real_or_extreme(0.0f, 90.0f);
         view_perspective(s, d, tilt);
     }},
};

TEST(Golden, Views) {
    for (const View &view : kViews) {
        const uint64_t digest = digest_of(view.seed, [&](Inputs &in, Digest &d) {
            // Surfaces as large as the display or up to two pixels larger each way, as the demo's
            // are one larger; heights over rolling ground so the perspective view has hills.
            const int w = in.between(1, 64), h = in.between(1, 48);
            const int wider = in.between(0, 2), taller = in.between(0, 2);
            const TestSurface s(w + wider, h + taller);
            randomise(in, s.get());
            if (in.one_in(2)) rolling_heights(in, s.get());
            const TestDisplay display = random_display(in, w, h);
            view.draw(in, s.get(), display.get());
            d.display(display.get());
            d.surface(s.get());  // the perspective view keeps its column tops in the last row
        });
        expect_golden(view.name, digest, view.committed);
    }
}

}  // namespace
}  // namespace golden
