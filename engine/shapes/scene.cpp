// The random scene: count / 5 solids of each kind at random sizes, positions and heights, in
// muted colours near mid-grey. All randomness comes from the surface's context, one
// random_below call per number below, so a scene is reproduced exactly from the same generator
// state only if the draws keep this order: kinds in the order boxes, discs, cones, domes,
// paraboloids, and within one shape the order its function lists them in. The shapes draw no
// numbers, so each is listed with its numbers and the list drawn after (shape_list.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "pixels/convert.h"
#include "pixels/memory.h"
#include "pixels/platform.h"
#include "shapes/shape_list.h"
#include "shapes/shapes.h"

namespace {

using kelvaron::ShapeCall;
using kelvaron::ShapeKind;

// What every shape of the scene draws its numbers from, and is placed on.
struct Scene {
    Surface *surface;

    // One random number: random_below(bound) + offset.
    int draw(uint32_t bound, int offset) {
        return static_cast<int>(random_below(surface->context, bound)) + offset;
    }

    // A position in [offset, offset + range). On a surface too small for the shape the range is
    // 0 or negative: the number is still drawn (with bound 1, which gives 0) so that the random
    // sequence stays aligned, and the shape goes to offset, against the top or left edge; the
    // rasteriser clips what overhangs. Summed in 64 bits: a bound beyond what random_below
    // keeps below itself may return any 32-bit value.
    float place(int range, int offset) {
        const uint32_t bound = range > 0 ? static_cast<uint32_t>(range) : 1u;
        return static_cast<float>(int64_t{random_below(surface->context, bound)} + offset);
    }

    struct Point {
        float x;
        float y;
    };

    // The centre of a round shape of radius r, placed so the shape lies inside the surface.
    Point centre(int r) {
        const float x = place(surface->w - 2 * r, r);
        const float y = place(surface->h - 2 * r, r);
        return {x, y};
    }
};

uint16_t base_height(int z) {
    return static_cast<uint16_t>(z);
}

// Each kind's draws, in order, and the rasteriser's call they make.
ShapeCall scene_box(Scene &scene, Pixel colour) {
    const int width = scene.draw(80, 10);
    const int height = scene.draw(80, 10);
    const float x = scene.place(scene.surface->w - width, 0);
    const float y = scene.place(scene.surface->h - height, 0);
    colour.z = base_height(scene.draw(25600, 7680));
    return {ShapeKind::box, x, y, static_cast<float>(width), static_cast<float>(height), colour};
}

ShapeCall scene_disc(Scene &scene, Pixel colour) {
    const int r = scene.draw(40, 10);
    colour.z = base_height(scene.draw(25600, 12800));
    const Scene::Point c = scene.centre(r);
    return {ShapeKind::disc, c.x, c.y, static_cast<float>(r), 0.0f, colour};
}

ShapeCall scene_cone(Scene &scene, Pixel colour) {
    const int r = scene.draw(60, 10);
    const int height = scene.draw(25600, 7680);
    colour.z = base_height(scene.draw(12800, 256));
    const Scene::Point c = scene.centre(r);
    return {ShapeKind::cone, c.x, c.y, static_cast<float>(r), static_cast<float>(height), colour};
}

// A half-sphere: its height equals its radius.
ShapeCall scene_dome(Scene &scene, Pixel colour) {
    const int r = scene.draw(60, 10);
    colour.z = base_height(scene.draw(25600, 5120));
    const Scene::Point c = scene.centre(r);
    return {ShapeKind::dome, c.x, c.y, static_cast<float>(r), static_cast<float>(r), colour};
}

ShapeCall scene_paraboloid(Scene &scene, Pixel colour) {
    const int r = scene.draw(40, 10);
    const int height = scene.draw(100, 20);
    colour.z = base_height(scene.draw(12800, 256));
    const Scene::Point c = scene.centre(r);
    return {ShapeKind::paraboloid,      c.x,   c.y, static_cast<float>(r),
            static_cast<float>(height), colour};
}

using SceneShape = ShapeCall (*)(Scene &, Pixel);
constexpr SceneShape scene_kinds[] = {scene_box, scene_disc, scene_cone, scene_dome,
                                      scene_paraboloid};

uint8_t colour_channel(double phase) {
    return static_cast<uint8_t>(kelvaron::trunc_to_u32(std::sin(phase) * 20.0 + 128.0));
}

// Where the data cache is small (KELVARON_SMALL_CACHE), the shapes are drawn together a surface
// row at a time (shape_list.h), with 64 KiB for their tables of heights, taken for the call: the
// 18 round shapes of a scene of 30 need about 57 KiB on average, at most 144 KiB, and what does
// not fit is drawn in a second turn. Elsewhere, and when the storage cannot be had,
// one after another.
constexpr int kListed = 30;
constexpr int kHeights = 32768;

}  // namespace

void draw_random_scene(Pipeline *pipeline, Surface *surface, int count) {
    if (pipeline == nullptr || surface == nullptr) return;
    Scene scene{surface};
    const int per_kind = count / 5;
    // Every kind takes the colours k = 0, 1, ... again, each three sines in double precision
    // (library calls where there is no floating-point unit): the first few are worked out once.
    Pixel colours[8];
    const int known = std::min(per_kind, 8);
    for (int k = 0; k < known; ++k) colours[k] = scene_colour(k);
    uint16_t *heights = nullptr;
    if (KELVARON_SMALL_CACHE && per_kind > 0) {
        heights = static_cast<uint16_t *>(engine_malloc(sizeof(uint16_t) * kHeights));
    }
    ShapeCall calls[kListed];
    int listed = 0;
    for (SceneShape plan : scene_kinds) {
        for (int k = 0; k < per_kind; ++k) {
            calls[listed++] = plan(scene, k < known ? colours[k] : scene_colour(k));
            if (listed == kListed) {
                kelvaron::draw_shape_list(pipeline, surface, calls, listed, heights, kHeights);
                listed = 0;
            }
        }
    }
    kelvaron::draw_shape_list(pipeline, surface, calls, listed, heights, kHeights);
    std::free(heights);
}

// The three channels follow one sine about a third of a turn apart (25/12 and 25/6 radians), so
// the colours stay within 108..148 and drift slowly in tint from one shape to the next.
Pixel scene_colour(int k) {
    const double t = k;
    Pixel colour{};
    colour.r = colour_channel(t);
    colour.g = colour_channel(t + 25.0 / 12.0);
    colour.b = colour_channel(t + 25.0 / 6.0);
    return colour;
}
