// Golden digests of the shape rasterisers and the random scene. A recording pipeline takes the
// place of the stages: every run a shape hands over is folded in as where it lands and the
// colour and height of each source pixel, so the digests do not depend on the pipeline's pass.
#include <cstddef>
#include <functional>

#include "golden.h"
#include "shapes/shapes.h"

namespace golden {
namespace {

// A one-stage pipeline that folds each non-empty run into a digest. The Pipeline comes first, so
// the stage finds the rest of the record from the pipeline address it is given.
struct Recorder {
    Pipeline pipeline{};
    Digest *digest = nullptr;
    const Surface *surface = nullptr;

    Recorder(RenderContext *context, Digest *d, const Surface *s) : digest(d), surface(s) {
        pipeline.context = context;
        pipeline.stage_count = 1;
        pipeline.stages[0] = record;
    }

    static void record(Pipeline *p, int, const Pixel *source, Pixel *destination, int n) {
        const auto *self = reinterpret_cast<const Recorder *>(p);
        if (n <= 0) return;  // whether empty runs come here at all is the rasteriser's choice
        self->digest->add(static_cast<int64_t>(destination - self->surface->pixels));
        self->digest->add(n);
        for (int j = 0; j < n; ++j) {
            const Pixel &s = source[j];
            self->digest->add(s.r);
            self->digest->add(s.g);
            self->digest->add(s.b);
            self->digest->add(s.z);
        }
    }
};
static_assert(offsetof(Recorder, pipeline) == 0);

// Shape arguments: positions around the surface, sizes mostly within reason, one in sixteen
// NaN, infinite or huge.
struct Args {
    float x, y, radius, height;
    Pixel colour;
};

Args random_args(Inputs &in, const Surface *s) {
    Args a;
    a.x = in.real_or_extreme(-20.0f, s->w + 20.0f);
    a.y = in.real_or_extreme(-20.0f, s->h + 20.0f);
    a.radius = in.real_or_extreme(-2.0f, 50.0f);
    a.height = in.real_or_extreme(-100.0f, 30000.0f);
    a.colour = in.pixel();
    return a;
}

struct ShapeKind {
    const char *name;
    uint64_t seed;
    uint64_t committed;
    std::function<void(Pipeline *, Surface *, const Args &)> draw;
};

const ShapeKind kShapes[] = {
    {"box", 0xb0c5, 0x4bf47dfb00da9314,
     [](Pipeline *p, Surface *s, const Args &a) {
         draw_box(p, s, a.x, a.y, a.radius * 2.0f, a.height / 500.0f, &a.colour);
     }},
    {"disc", 0xd15c, 0xd4e0f82fbc460eb8,
     [](Pipeline *p, Surface *s, const Args &a) {
         draw_disc(p, s, a.x, a.y, a.radius, &a.colour);
     }},
    {"cone", 0xc0e5, 0xc637b982d7be8f5e,
     [](Pipeline *p, Surface *s, const Args &a) {
         draw_cone(p, s, a.x, a.y, a.radius, a.height, &a.colour);
     }},
    {"paraboloid", 0xba5a, 0x64a831ebaa7367b0,
     [](Pipeline *p, Surface *s, const Args &a) {
         draw_paraboloid(p, s, a.x, a.y, a.radius, a.height / 256.0f, &a.colour);
     }},
    {"dome", 0xd0e5, 0xe597f4f69e17a7ff,
     [](Pipeline *p, Surface *s, const Args &a) {
         draw_dome(p, s, a.x, a.y, a.radius, a.height / 256.0f, &a.colour);
     }},
};

TEST(Golden, Shapes) {
    for (const ShapeKind &kind : kShapes) {
        const uint64_t digest = digest_of(kind.seed, [&](Inputs &in, Digest &d) {
            const int w = in.between(1, 80), h = in.between(1, 60);
            const TestSurface s(w, h);
            Recorder recorder(s.context, &d, s.get());
            kind.draw(&recorder.pipeline, s.get(), random_args(in, s.get()));
        });
        expect_golden(kind.name, digest, kind.committed);
    }
}

// Scenes on surfaces large enough for every placement and, one time in eight, on smaller ones,
// where the placement ranges vanish.
TEST(Golden, RandomScene) {
    const uint64_t digest = digest_of(0x5ce2e, [](Inputs &in, Digest &d) {
        const bool small = in.one_in(8);
        const int w = small ? in.between(1, 160) : in.between(139, 200);
        const int h = small ? in.between(1, 160) : in.between(139, 180);
        const TestSurface s(w, h);
        Recorder recorder(s.context, &d, s.get());
        context_reseed(s.context, in.real(0.0f, 1.0f));
        draw_random_scene(&recorder.pipeline, s.get(), in.between(-2, 36));
        d.add(s.context->lcg_state);
        d.add(s.context->pm_state);
    });
    expect_golden("random scene", digest, 0x7184c2d6a4d482dc);
}

TEST(Golden, SceneColours) {
    Digest d;
    for (int k = -5; k < 200; ++k) d.add(scene_colour(k));
    expect_golden("scene colour", d.value(), 0xdad187c5b8399b79);
}

}  // namespace
}  // namespace golden
