// Shape rasterisers. A shape never writes the surface itself: it builds every row it covers as a
// run of source pixels in the context's span_a (colour from the colour source, z from the shape's
// height profile) and hands the run to the pipeline, which combines it with the surface row.
//
// The pixel at column x, row y stands at the point (x, y). Row and column numbers are walked as
// float counters next to the int ones, and every float step is single precision in the order
// written here: the heights are bit-exact, so neither the order nor the precision may change.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pixels/convert.h"
#include "shapes/shapes.h"

namespace {

using kelvaron::trunc_to_int;

// The whole pixels [begin, end) along one axis. size() is 0 when end <= begin, and never
// overflows: a non-empty extent lies inside [0, limit] after clipping.
struct Extent {
    int begin;
    int end;
    int size() const { return end > begin ? end - begin : 0; }
};

// Truncates both float ends toward zero (NaN gives 0, out of range the nearest int limit), then
// clips them to the surface's [0, limit).
Extent clipped_extent(float low, float high, int limit) {
    return {std::max(trunc_to_int(low), 0), std::min(trunc_to_int(high), limit)};
}

void copy_colour(Pixel &run_pixel, const Pixel &colour) {
    run_pixel.r = colour.r;
    run_pixel.g = colour.g;
    run_pixel.b = colour.b;
}

uint16_t height_from(double v) {
    return static_cast<uint16_t>(clamp_height(trunc_to_int(v)));
}

// Hands the first n pixels of span_a to the pipeline as the run that starts at (x0, y).
void run_row(Pipeline *pipeline, Surface *surface, int x0, int y, int n) {
    run_stage(pipeline, 0, surface->context->span_a, surface_pixel(surface, x0, y), n);
}

// The row walker of every round shape: each row's run spans the circle's chord on that row, and
// height(dist2) gives a pixel's z from its squared distance to the centre. Only the profile
// differs between the shapes.
template <typename Profile>
void draw_round(Pipeline *pipeline, Surface *surface, float cx, float cy, float r,
                const Pixel &colour, Profile height) {
    Pixel *run = surface->context->span_a;
    const Extent rows = clipped_extent(cy - r, cy + r, surface->h);
    float fy = static_cast<float>(rows.begin);
    for (int y = rows.begin; y < rows.end; ++y, fy += 1.0f) {
        const float dy2 = (fy - cy) * (fy - cy);
        // A row beyond the rim takes the root of a negative number: NaN, whose ends truncate to
        // 0 and leave the run empty.
        const float half = std::sqrt(r * r - dy2);
        const Extent columns = clipped_extent(cx - half, cx + half, surface->w);
        const int n = columns.size();
        if (n == 0) continue;  // an empty row never reaches the pipeline
        float fx = static_cast<float>(columns.begin);
        for (int j = 0; j < n; ++j, fx += 1.0f) {
            copy_colour(run[j], colour);
            run[j].z = height((fx - cx) * (fx - cx) + dy2);
        }
        run_row(pipeline, surface, columns.begin, y, n);
    }
}

}  // namespace

int clamp_height(int v) {
    return std::clamp(v, 0, 65535);
}

void draw_box(Pipeline *pipeline, Surface *surface, float x, float y, float width, float height,
              const Pixel *colour) {
    const Extent rows = clipped_extent(y, y + height, surface->h);
    const Extent columns = clipped_extent(x, x + width, surface->w);
    const int n = columns.size();
    if (n == 0) return;  // empty rows never reach the pipeline
    // Every row of a box is the same run, and stages only read their source, so one fill
    // serves all rows.
    Pixel *run = surface->context->span_a;
    for (int j = 0; j < n; ++j) {
        copy_colour(run[j], *colour);
        run[j].z = colour->z;
    }
    for (int row = rows.begin; row < rows.end; ++row) {
        run_row(pipeline, surface, columns.begin, row, n);
    }
}

void draw_disc(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
               const Pixel *colour) {
    const uint16_t base = colour->z;
    draw_round(pipeline, surface, cx, cy, radius, *colour, [base](float) { return base; });
}

// Falls linearly from base + height (in z steps) at the centre to base at the rim.
void draw_cone(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius, float height,
               const Pixel *colour) {
    const float peak = static_cast<float>(colour->z) + height;
    draw_round(pipeline, surface, cx, cy, radius, *colour, [=](float dist2) {
        const float d = std::sqrt(dist2);
        return height_from(peak - (height * d) / radius);
    });
}

// Rises as 1 - d²/r² to 256 × height above base at the centre.
void draw_paraboloid(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius,
                     float height, const Pixel *colour) {
    const double base = colour->z;
    draw_round(pipeline, surface, cx, cy, radius, *colour, [=](float dist2) {
        const float d = std::sqrt(dist2);
        const float q = radius - (d * d) / radius;
        const float rise = q * height / radius;
        return height_from(static_cast<double>(rise) * 256.0 + base);
    });
}

// A half-ellipsoid 256 × height above base at the centre. Where the run's truncated ends reach
// beyond the rim, the root has no value and the pixel's height is 0, not base.
void draw_dome(Pipeline *pipeline, Surface *surface, float cx, float cy, float radius, float height,
               const Pixel *colour) {
    const float base = colour->z;
    const float k = static_cast<float>(static_cast<double>(height) * 256.0 / radius);
    const float r2 = radius * radius;
    draw_round(pipeline, surface, cx, cy, radius, *colour, [=](float dist2) -> uint16_t {
        const float d = std::sqrt(dist2);
        const float under_root = r2 - d * d;
        if (under_root < 0.0f) return 0;
        return height_from(std::sqrt(under_root) * k + base);
    });
}
