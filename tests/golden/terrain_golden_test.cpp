// Golden digests of the fractal terrain and of each lighting, water and haze pass.
#include <bit>
#include <functional>

#include "golden.h"
#include "terrain/terrain.h"

namespace golden {
namespace {

// Sun elevations: the ones with exact figures of their own, then any in and around 0..90.
float elevation(Inputs &in) {
    constexpr float kExact[] = {0.0f, 30.0f, 45.0f, 60.0f, 90.0f, 0.5f};
    if (in.one_in(4)) return kExact[in.bits() % std::size(kExact)];
    return in.real_or_extreme(-20.0f, 110.0f);
}

TEST(Golden, Terrain) {
    // The builds whose tile size is a power of two (or below 1, so built as 1) are folded into a
    // digest of their own too: its value dates from before other tile sizes were rounded down to
    // a power of two, and pins those builds to their earlier results bit for bit.
    Digest powers_of_two;
    const uint64_t digest = digest_of(0x7e22a, [&](Inputs &in, Digest &d) {
        const int w = in.between(1, 90), h = in.between(1, 90);
        const TestSurface s(w, h);
        randomise(in, s.get());  // the build must overwrite all of it
        context_reseed(s.context, in.real(0.0f, 1.0f));
        // Tile sizes from 1 to beyond the surface, one in ten below 1 (built as 1); parameters
        // in the demo's ranges, one in sixteen far outside them.
        const int tile = in.one_in(10) ? in.between(-3, 0) : in.between(1, 130);
        const float base = in.real_or_extreme(0.0f, 256.0f);
        const float amplitude = in.real_or_extreme(0.0f, 256.0f);
        const float roughness = in.real_or_extreme(0.0f, 2.0f);
        terrain_build(s.get(), base, amplitude, roughness, tile);
        auto fold = [&](Digest &into) {
            into.surface(s.get());
            into.add(s.context->lcg_state);
            into.add(s.context->pm_state);
        };
        fold(d);
        if (tile <= 1 || std::has_single_bit(static_cast<unsigned>(tile))) fold(powers_of_two);
    });
    expect_golden("terrain", digest, 0xb782bc35229dda5a);
    expect_golden("terrain at power-of-two tile sizes", powers_of_two.value(), 0x8e007e4f3340118b);
}

// A lighting or atmosphere pass on random pixels over rolling heights.
struct Pass {
    const char *name;
    uint64_t seed;
    uint64_t committed;
    std::function<void(Inputs &, Surface *)> run;
};

const Pass kPasses[] = {
    {"cast shadows", 0x5ad0, 0xc3054b87692a4ee1,
     [](Inputs &in, Surface *s) { cast_shadows(s, elevation(in)); }},
    {"shade slopes", 0x5109e, 0x314d4d197f7d7f5b,
     [](Inputs &in, Surface *s) {
         const float e = elevation(in);
         shade_slopes(s, e, in.real_or_extreme(-0.5f, 1.5f));
     }},
    {"flatten water", 0xf1a7, 0x01556b7b2e514c50,
     [](Inputs &in, Surface *s) { flatten_water(s, in.between(-10, 300)); }},
    {"tint water", 0x7172, 0x073510312bfa03e8,
     [](Inputs &in, Surface *s) {
         const float e = elevation(in);
         tint_water(s, e, in.between(-10, 300));
     }},
    {"haze", 0x4a2e, 0x3c3343e0443db073,
     [](Inputs &in, Surface *s) {
         const float e = elevation(in);
         apply_haze(s, e, in.real_or_extreme(-50.0f, 400.0f));
     }},
    {"raise below", 0x2a15e, 0x9e1e1883a457a8ad,
     [](Inputs &in, Surface *s) {
         const Pixel reference = in.pixel();
         const int weight = in.between(-300, 600);
         if (in.one_in(4)) {
             raise_below(s, nullptr, &reference, weight);
         } else {
             Rect r = in.rect(s->w, s->h);
             raise_below(s, &r, &reference, weight);
         }
     }},
    {"blend below", 0xb1e4d, 0x7eafc313bb010d79,
     [](Inputs &in, Surface *s) {
         const Pixel reference = in.pixel();
         const int k = in.between(-5, 2000);
         if (in.one_in(4)) {
             blend_below(s, nullptr, &reference, k);
         } else {
             Rect r = in.rect(s->w, s->h);
             blend_below(s, &r, &reference, k);
         }
     }},
};

TEST(Golden, LightingWaterAndHaze) {
    for (const Pass &pass : kPasses) {
        const uint64_t digest = digest_of(pass.seed, [&](Inputs &in, Digest &d) {
            const int w = in.between(1, 60), h = in.between(1, 60);
            const TestSurface s(w, h);
            randomise(in, s.get());
            rolling_heights(in, s.get());
            pass.run(in, s.get());
            d.surface(s.get());
        });
        expect_golden(pass.name, digest, pass.committed);
    }
}

}  // namespace
}  // namespace golden
