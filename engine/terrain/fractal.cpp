// Fractal terrain: a height field by midpoint displacement of the diamond-square family.
//
// Heights are first drawn at random on a coarse grid; then at every level the spacing halves and
// each new point takes the mean of four neighbours plus a random offset whose range shrinks by the
// roughness factor. The surface may have any size: the last row and column are seeded and refined
// as extra grid lines, and every read outside the surface is clamped to its border. Every
// displacement makes exactly one draw from the context's random source, in a fixed order, so a
// reseeded context reproduces the same landscape.
#include <algorithm>
#include <cstdint>

#include "pixels/convert.h"
#include "terrain/terrain.h"

namespace {

constexpr Pixel kGround = {160, 128, 96, 255, 256, 0};

// Calls fn(v) for v = first, first + step, ... while v <= last. Counting in 64 bits keeps the last
// step from overflowing however large the step is.
template <class Fn>
void for_each_step(int first, int step, int last, Fn fn) {
    for (int64_t v = first; v <= last; v += step) fn(static_cast<int>(v));
}

// Height units to z steps: a single-precision product, truncated toward zero.
int to_steps(float units) {
    return kelvaron::trunc_to_int(units * 256.0f);
}

// A grid spacing below 1 would never advance; it builds as 1.
int valid_spacing(int spacing) {
    return std::max(spacing, 1);
}

// One refinement level: new points lie s pixels from the neighbours they are averaged from.
struct Level {
    Surface *surface;
    int s;
    int range;  // displacement range in z steps
    int last_x, last_y;

    int height(int x, int y) const { return terrain_height_at(surface, x, y)->z; }
    void displace(int x, int y, int mean) const {
        terrain_displace(surface->context, mean, range, surface_pixel(surface, x, y));
    }
};

// The points s, 3s, ... of one border line (row `line` when along_x, else column `line`), each
// from its two neighbours on the line.
void refine_border(const Level &level, int line, bool along_x) {
    const int s = level.s;
    auto height = [&](int t) { return along_x ? level.height(t, line) : level.height(line, t); };
    int p = height(0);
    for_each_step(s, 2 * s, along_x ? level.last_x : level.last_y, [&](int t) {
        const int q = height(t + s);
        const int mean = terrain_average4(p, q, q, p);
        if (along_x) {
            level.displace(t, line, mean);
        } else {
            level.displace(line, t, mean);
        }
        p = q;
    });
}

// The centres of the grid squares, each from the four corners. Moving right along a row, a
// point's right-hand corners are the next point's left-hand ones.
void refine_centres(const Level &level) {
    const int s = level.s;
    for_each_step(s, 2 * s, level.last_y, [&](int y) {
        int up_left = level.height(0, y - s);
        int down_left = level.height(0, y + s);
        for_each_step(s, 2 * s, level.last_x, [&](int x) {
            const int up_right = level.height(x + s, y - s);
            const int down_right = level.height(x + s, y + s);
            level.displace(x, y, terrain_average4(up_left, down_left, up_right, down_right));
            up_left = up_right;
            down_left = down_right;
        });
    });
}

// The midpoints of grid lines, each from its neighbours up, down, left and right: rows
// first_row, first_row + 2s, ... and in each the columns first_col, first_col + 2s, ...
void refine_lines(const Level &level, int first_row, int first_col) {
    const int s = level.s;
    // Left of column 0 there is no neighbour; the grid is mirrored there, onto column s.
    const int first_left = first_col == 0 ? s : first_col - s;
    for_each_step(first_row, 2 * s, level.last_y, [&](int y) {
        int right = level.height(first_left, y);
        for_each_step(first_col, 2 * s, level.last_x, [&](int x) {
            const int left = right;
            right = level.height(x + s, y);
            const int up = level.height(x, y - s);
            const int down = level.height(x, y + s);
            level.displace(x, y, terrain_average4(up, down, left, right));
        });
    });
}

// The six passes of one level, in the order that fixes the sequence of draws.
void refine_level(const Level &level) {
    refine_border(level, 0, true);              // top edge
    refine_border(level, level.last_y, true);   // bottom edge
    refine_border(level, level.last_x, false);  // right edge
    refine_centres(level);                      // square centres
    refine_lines(level, level.s, 0);            // vertical grid lines, column 0 included
    refine_lines(level, 0, level.s);            // horizontal grid lines, row 0 included
}

}  // namespace

extern "C" {

void terrain_build(Surface *surface, float base, float amplitude, float roughness, int tile_size) {
    surface_fill(CHAN_ALL, surface, nullptr, &kGround);
    terrain_generate(surface, base, amplitude, roughness, tile_size);
}

void terrain_generate(Surface *surface, float base, float amplitude, float roughness,
                      int tile_size) {
    if (surface->w < 1 || surface->h < 1) return;  // no pixel to seed
    const int spacing = valid_spacing(tile_size);
    const int last_row = surface->h - 1;
    const int base_steps = to_steps(base);
    float range = amplitude;

    auto seed = [&](int row) {
        terrain_seed_row(surface, spacing, base_steps, to_steps(range), row);
    };
    for_each_step(0, spacing, last_row, seed);
    seed(last_row);  // the last row is a grid line too, even when already seeded

    for (int s = spacing >> 1; s != 0; s >>= 1) {
        range *= roughness;
        refine_level(Level{surface, s, to_steps(range), surface->w - 1, last_row});
    }
}

Pixel *terrain_height_at(const Surface *surface, int x, int y) {
    return surface_pixel(surface, std::clamp(x, 0, surface->w - 1),
                         std::clamp(y, 0, surface->h - 1));
}

int terrain_average4(int h1, int h2, int h3, int h4) {
    // The mean of four ints always fits an int; only the sum needs the wider type.
    return static_cast<int>((int64_t{h1} + h2 + h3 + h4) >> 2);
}

void terrain_displace(RenderContext *context, int v, int range, Pixel *pixel) {
    int64_t height = v;
    if (range == 0) {
        random_below(context, 10);  // discarded: keeps the sequence aligned with other ranges
    } else {
        // 2 × range as the random source takes it: unsigned, wrapping (a negative range gives a
        // huge count). Only range INT_MIN wraps to 0, which has no draw; it takes the largest.
        const uint32_t count = static_cast<uint32_t>(range) * 2u;
        height += int64_t{random_below(context, count != 0 ? count : UINT32_MAX)} - range;
    }
    pixel->z = static_cast<uint16_t>(std::clamp<int64_t>(height, 0, 65535));
}

void terrain_seed_row(Surface *surface, int spacing, int base, int range, int row) {
    const int last = surface->w - 1;
    auto seed = [&](int x) {
        terrain_displace(surface->context, base, range, surface_pixel(surface, x, row));
    };
    for_each_step(0, valid_spacing(spacing), last, seed);
    seed(last);  // the last column is a grid line too; a second draw there wins
}

}  // extern "C"
