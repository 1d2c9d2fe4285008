// The round shapes against a plain model of them: random centres, radii, heights and bases, on
// surfaces of several sizes, each run compared pixel for pixel with the model's. The model walks
// rows and columns with float counters and computes every height one float step at a time, as the
// shapes are defined; the rasterisers may compute them however they like.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "pixels/convert.h"
#include "profile_steps.h"
#include "shape_fixture.h"

namespace {

using kelvaron::trunc_to_int;

enum class Shape { disc, cone, paraboloid, dome };

struct Arguments {
    Shape shape;
    float cx, cy, radius, height;
    Pixel colour;
};

uint16_t clamped(double v) {
    return static_cast<uint16_t>(clamp_height(trunc_to_int(v)));
}

// The height of the pixel at squared distance dist2 from the centre.
uint16_t model_height(const Arguments &a, float dist2) {
    const float base = a.colour.z;
    switch (a.shape) {
        case Shape::disc:
            return a.colour.z;
        case Shape::cone:
            return clamped(profile_steps::cone(a.radius, a.height, base, dist2));
        case Shape::paraboloid: {
            const float rise = profile_steps::paraboloid_rise(a.radius, a.height, dist2);
            return clamped(static_cast<double>(rise) * 256.0 + static_cast<double>(a.colour.z));
        }
        case Shape::dome:
            return clamped(profile_steps::dome(a.radius, a.height, base, dist2));  // NaN gives 0
    }
    return 0;
}

// The runs the shape hands to the pipeline, each pixel's a and i taken from the span as it was.
std::vector<RecordedRun> model_runs(const Arguments &a, int w, int h, const Pixel *span) {
    std::vector<RecordedRun> runs;
    const int y0 = std::max(trunc_to_int(a.cy - a.radius), 0);
    const int y1 = std::min(trunc_to_int(a.cy + a.radius), h);
    float fy = static_cast<float>(y0);
    for (int y = y0; y < y1; ++y, fy += 1.0f) {
        const float dy2 = (fy - a.cy) * (fy - a.cy);
        const float half = std::sqrt(a.radius * a.radius - dy2);
        const int x0 = std::max(trunc_to_int(a.cx - half), 0);
        const int x1 = std::min(trunc_to_int(a.cx + half), w);
        if (x1 <= x0) continue;
        RecordedRun run{x0, y, {}};
        float fx = static_cast<float>(x0);
        for (int j = 0; j < x1 - x0; ++j, fx += 1.0f) {
            Pixel p = span[j];
            p.r = a.colour.r;
            p.g = a.colour.g;
            p.b = a.colour.b;
            p.z = model_height(a, (fx - a.cx) * (fx - a.cx) + dy2);
            run.pixels.push_back(p);
        }
        runs.push_back(run);
    }
    return runs;
}

void draw(Pipeline *p, Surface *s, const Arguments &a) {
    switch (a.shape) {
        case Shape::disc:
            return draw_disc(p, s, a.cx, a.cy, a.radius, &a.colour);
        case Shape::cone:
            return draw_cone(p, s, a.cx, a.cy, a.radius, a.height, &a.colour);
        case Shape::paraboloid:
            return draw_paraboloid(p, s, a.cx, a.cy, a.radius, a.height, &a.colour);
        case Shape::dome:
            return draw_dome(p, s, a.cx, a.cy, a.radius, a.height, &a.colour);
    }
}

// Centres in and around the surface, fractional or whole; radii from below a pixel to beyond
// the surface; heights that stay inside the height range and ones that leave it either way.
Arguments random_arguments(std::mt19937 &rng, Shape shape, int w, int h) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto coordinate = [&](int size) {
        const float c = (unit(rng) * 1.6f - 0.3f) * static_cast<float>(size);
        return rng() % 4 == 0 ? std::round(c) : c;
    };
    Arguments a{shape, coordinate(w), coordinate(h), 0.0f, 0.0f, {}};
    a.radius = rng() % 8 == 0 ? unit(rng) * 2.0f : unit(rng) * 0.7f * static_cast<float>(w);
    if (rng() % 4 == 0) a.radius = std::round(a.radius);
    const float range = shape == Shape::cone ? 70000.0f : 300.0f;
    a.height = (unit(rng) * 1.2f - 0.1f) * range;
    a.colour = Pixel{uint8_t(rng()),
                     uint8_t(rng()),
                     uint8_t(rng()),
                     0,
                     0,
                     uint16_t(rng() % 4 == 0 ? 65535 - rng() % 100 : rng() % 65536)};
    return a;
}

// Shapes drawn through the recorder against the model's runs.
class ModelRuns : public ShapeTest {
   protected:
    // On each surface size, `count` shapes of the four kinds in turn, from
    // arguments(rng, shape, w, h), each run compared with the model's.
    template <typename MakeArguments>
    void compare(uint32_t seed, std::initializer_list<std::pair<int, int>> sizes, int count,
                 MakeArguments arguments) {
        std::mt19937 rng(seed);
        for (const auto &[w, h] : sizes) {
            use_surface(w, h);
            // Leftovers of other users of the span, which the shapes must carry through.
            for (int j = 0; j < context->capacity; ++j) {
                context->span_a[j].a = uint8_t(rng());
                context->span_a[j].i = uint16_t(rng());
            }
            const std::vector<Pixel> span(context->span_a, context->span_a + context->capacity);
            for (int k = 0; k < count; ++k) {
                const Shape shape = static_cast<Shape>(k % 4);
                const Arguments a = arguments(rng, shape, w, h);
                SCOPED_TRACE(testing::Message()
                             << w << " x " << h << ", shape " << k % 4 << " at " << a.cx << ", "
                             << a.cy << " radius " << a.radius << " height " << a.height << " base "
                             << a.colour.z);
                runs.clear();
                draw(&recorder, surface, a);
                // Every run is built afresh from the same span, so each model run starts from it.
                ASSERT_EQ(runs, model_runs(a, w, h, span.data()));
                std::copy(span.begin(), span.end(), context->span_a);
            }
        }
    }
};

TEST_F(ModelRuns, RoundShapesMatchTheModelOnRandomArguments) {
    compare(7041, {{100, 100}, {321, 241}, {37, 9}, {1, 50}}, 200, random_arguments);
}

// Shapes on the pixel grid as the random scene draws them, and a little beyond what the integer
// profiles take (radii past 79, heights past their ranges, domes whose height is not the radius):
// whole centres in and around the surface, whole radii and heights, any base.
Arguments grid_arguments(std::mt19937 &rng, Shape shape, int w, int h) {
    const auto between = [&](int low, int high) {
        return low + static_cast<int>(rng() % (high - low + 1));
    };
    Arguments a{shape,
                float(between(-10, w + 10)),
                float(between(-10, h + 10)),
                float(between(1, 90)),
                0.0f,
                {}};
    switch (shape) {
        case Shape::disc:
            break;
        case Shape::cone:
            a.height = float(rng() % 4 == 0 ? between(1, 65535) : between(7680, 33279));
            break;
        case Shape::paraboloid:
            a.height = float(between(1, 300));
            break;
        case Shape::dome:
            a.height = rng() % 4 == 0 ? float(between(1, 100)) : a.radius;
            break;
    }
    a.colour = Pixel{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0, 0, uint16_t(rng())};
    return a;
}

TEST_F(ModelRuns, RoundShapesOnTheGridMatchTheModel) {
    compare(2718, {{321, 241}, {60, 50}}, 120, grid_arguments);
}

}  // namespace
