// The random scene: count / 5 solids of each kind at random sizes, positions and heights, in
// muted colours near mid-grey. All randomness comes from the surface's context, one
// random_below call per number below, so a scene is reproduced exactly from the same generator
// state only if the draws keep this order: kinds in the order boxes, discs, cones, domes,
// paraboloids, and within one shape the order its function lists them in.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pixels/convert.h"
#include "shapes/shapes.h"

namespace {

// What every shape of the scene draws from and draws onto.
struct Scene {
    Pipeline *pipeline;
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

void scene_box(Scene &scene, Pixel colour) {
    const int width = scene.draw(80, 10);
    const int height = scene.draw(80, 10);
    const float x = scene.place(scene.surface->w - width, 0);
    const float y = scene.place(scene.surface->h - height, 0);
    colour.z = base_height(scene.draw(25600, 7680));
    draw_box(scene.pipeline, scene.surface, x, y, static_cast<float>(width),
             static_cast<float>(height), &colour);
}

void scene_disc(Scene &scene, Pixel colour) {
    const int r = scene.draw(40, 10);
    colour.z = base_height(scene.draw(25600, 12800));
    const Scene::Point c = scene.centre(r);
    draw_disc(scene.pipeline, scene.surface, c.x, c.y, static_cast<float>(r), &colour);
}

void scene_cone(Scene &scene, Pixel colour) {
    const int r = scene.draw(60, 10);
    const int height = scene.draw(25600, 7680);
    colour.z = base_height(scene.draw(12800, 256));
    const Scene::Point c = scene.centre(r);
    draw_cone(scene.pipeline, scene.surface, c.x, c.y, static_cast<float>(r),
              static_cast<float>(height), &colour);
}

// A half-sphere: its height equals its radius.
void scene_dome(Scene &scene, Pixel colour) {
    const int r = scene.draw(60, 10);
    colour.z = base_height(scene.draw(25600, 5120));
    const Scene::Point c = scene.centre(r);
    draw_dome(scene.pipeline, scene.surface, c.x, c.y, static_cast<float>(r), static_cast<float>(r),
              &colour);
}

void scene_paraboloid(Scene &scene, Pixel colour) {
    const int r = scene.draw(40, 10);
    const int height = scene.draw(100, 20);
    colour.z = base_height(scene.draw(12800, 256));
    const Scene::Point c = scene.centre(r);
    draw_paraboloid(scene.pipeline, scene.surface, c.x, c.y, static_cast<float>(r),
                    static_cast<float>(height), &colour);
}

using SceneShape = void (*)(Scene &, Pixel);
constexpr SceneShape scene_kinds[] = {scene_box, scene_disc, scene_cone, scene_dome,
                                      scene_paraboloid};

uint8_t colour_channel(double phase) {
    return static_cast<uint8_t>(kelvaron::trunc_to_u32(std::sin(phase) * 20.0 + 128.0));
}

}  // namespace

void draw_random_scene(Pipeline *pipeline, Surface *surface, int count) {
    if (pipeline == nullptr || surface == nullptr) return;
    Scene scene{pipeline, surface};
    const int per_kind = count / 5;
    // Every kind takes the colours k = 0, 1, ... again, each three sines in double precision
    // (library calls where there is no floating-point unit): the first few are worked out once.
    Pixel colours[8];
    const int known = std::min(per_kind, 8);
    for (int k = 0; k < known; ++k) colours[k] = scene_colour(k);
    for (SceneShape draw_shape : scene_kinds) {
        for (int k = 0; k < per_kind; ++k)
            draw_shape(scene, k < known ? colours[k] : scene_colour(k));
    }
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
