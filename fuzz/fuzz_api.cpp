// Sequences of public calls in any order: contexts, surfaces and views created and released,
// pipelines configured and run (their context's spans grown, or lost, in between), fills, copies,
// shapes, scenes, terrain passes and views, with any arguments, any of them null. The calls hold
// references as the engine hands them out and give each back once; everything else is the
// input's choice. The sanitizers catch any touch outside a buffer and anything left allocated.
#include <array>
#include <vector>

#include "fuzz_support.h"
#include "pipeline/pipeline.h"
#include "shapes/shapes.h"
#include "terrain/terrain.h"
#include "views/views.h"

namespace {

// The engine's allocations fail while this is set: a create or a growth of the spans fails.
bool fail_allocations = false;

template <class T, size_t N>
struct Pool {
    std::array<T *, N> items{};

    // One of the held objects, or null (as a caller may pass).
    T *pick(FuzzedDataProvider &in) { return items[in.ConsumeIntegralInRange<size_t>(0, N - 1)]; }
    // A slot for a new object; an occupied one is given back first with release.
    template <class Release>
    T *&slot(FuzzedDataProvider &in, Release release) {
        T *&s = items[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
        release(s);
        s = nullptr;
        return s;
    }
    template <class Release>
    void release_all(Release release) {
        for (T *&item : items) release(item), item = nullptr;
    }
};

struct World {
    Pool<RenderContext, 3> contexts;
    Pool<Surface, 6> surfaces;
    Pool<Pipeline, 3> pipelines;

    ~World() {
        surfaces.release_all(surface_release);
        pipelines.release_all(pipeline_release);
        contexts.release_all(context_release);
    }
};

// Mostly small sizes, now and then one wide enough to grow the context's spans.
int any_size(FuzzedDataProvider &in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 24) : in.ConsumeIntegralInRange(0, 3000);
}

// A run through the pipeline with arrays of the caller's own that hold its n pixels.
void run(FuzzedDataProvider &in, Pipeline *p) {
    const int n = in.ConsumeIntegralInRange(-2, 700);
    std::vector<Pixel> source(static_cast<size_t>(std::max(n, 0)));
    std::vector<Pixel> destination(source.size());
    for (Pixel &pixel : source) pixel = fuzz::any_pixel(in);
    for (Pixel &pixel : destination) pixel = fuzz::any_pixel(in);
    const int k = in.ConsumeIntegralInRange(-1, static_cast<int>(PIPELINE_MAX_STAGES));
    const std::vector<Pixel> before = destination;
    run_stage(p, k, source.data(), destination.data(), n);
    // A k that names no stage of the chain does nothing, whatever chain the pipeline held before.
    if (p == nullptr || k < 0 || k >= p->stage_count) FUZZ_CHECK(destination == before);
}

void shape(FuzzedDataProvider &in, Pipeline *p, Surface *s) {
    const Pixel colour = fuzz::any_pixel(in);
    const Pixel *c = in.ConsumeIntegralInRange(0, 15) == 0 ? nullptr : &colour;
    const float x = fuzz::any_float(in), y = fuzz::any_float(in), r = fuzz::any_float(in);
    const float h = fuzz::any_float(in);
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            draw_box(p, s, x, y, r, h, c);
            break;
        case 1:
            draw_disc(p, s, x, y, r, c);
            break;
        case 2:
            draw_cone(p, s, x, y, r, h, c);
            break;
        case 3:
            draw_paraboloid(p, s, x, y, r, h, c);
            break;
        case 4:
            draw_dome(p, s, x, y, r, h, c);
            break;
        default:
            draw_random_scene(p, s, in.ConsumeIntegralInRange(-5, 40));
            break;
    }
}

// terrain_build with a tile size of any kind (small or any int, a power of two or not), then a
// check that it generated every height: the same random state generating over heights of 65535
// in place of the build's 0 gives the same heights.
void build_terrain(FuzzedDataProvider &in, Surface *s) {
    const float base = fuzz::any_float(in), amplitude = fuzz::any_float(in);
    const float roughness = fuzz::any_float(in);
    const int tile = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 300) : fuzz::any_int(in);
    RenderContext *c = s != nullptr ? s->context : nullptr;
    const RenderContext before = c != nullptr ? *c : RenderContext{};
    terrain_build(s, base, amplitude, roughness, tile);
    if (c == nullptr) return;
    std::vector<uint16_t> built;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) built.push_back(surface_pixel(s, x, y)->z);
    c->lcg_state = before.lcg_state, c->pm_state = before.pm_state, c->balance = before.balance;
    Pixel top{};
    top.z = 65535;
    surface_fill(CHAN_Z, s, nullptr, &top);
    terrain_generate(s, base, amplitude, roughness, tile);
    for (int y = 0, k = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x, ++k) FUZZ_CHECK(surface_pixel(s, x, y)->z == built[k]);
}

void light(FuzzedDataProvider &in, Surface *s) {
    // The terrain passes take every pixel: small surfaces keep each input quick.
    if (s != nullptr && static_cast<int64_t>(s->w) * s->h > 4096) return;
    const float e = fuzz::any_float(in);
    switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0:
            build_terrain(in, s);
            break;
        case 1:
            cast_shadows(s, e);
            break;
        case 2:
            shade_slopes(s, e, fuzz::any_float(in));
            break;
        case 3:
            shadow_trace(s, fuzz::any_int(in), fuzz::any_int(in), fuzz::any_int(in));
            break;
        case 4:
            terrain_seed_row(s, fuzz::any_int(in), fuzz::any_int(in), fuzz::any_int(in),
                             fuzz::any_int(in));
            break;
        case 5: {
            Rect rect = fuzz::any_rect(in);
            const Pixel reference = fuzz::any_pixel(in);
            blend_below(s, in.ConsumeBool() ? &rect : nullptr, &reference, fuzz::any_int(in));
            break;
        }
        default:
            apply_haze(s, e, fuzz::any_float(in));
            break;
    }
}

// A view into a display described by hand, or none.
void view(FuzzedDataProvider &in, Surface *s) {
    const fuzz::HandMadeDisplay display(in);
    const DisplayBuffer *d = in.ConsumeIntegralInRange(0, 15) == 0 ? nullptr : display.get();
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            view_flat(s, d);
            break;
        case 1:
            view_profiles(s, d, fuzz::any_int(in));
            break;
        case 2:
            view_perspective(s, d, fuzz::any_float(in));
            break;
        default: {
            // The span writer writes the bytes it is told.
            const Pixel pixel = fuzz::any_pixel(in);
            const int x = fuzz::any_int(in), top = fuzz::any_int(in), bottom = fuzz::any_int(in);
            const int r = in.ConsumeIntegralInRange(-1, 4), g = in.ConsumeIntegralInRange(-1, 4);
            const int b = in.ConsumeIntegralInRange(-1, 4);
            draw_column_span(d, &pixel, x, top, bottom, r, g, b);
            FUZZ_CHECK(display.untouched({r, g, b}));
            return;
        }
    }
    FUZZ_CHECK(display.untouched());
}

void step(FuzzedDataProvider &in, World &w) {
    fail_allocations = in.ConsumeIntegralInRange(0, 7) == 0;
    switch (in.ConsumeIntegralInRange(0, 14)) {
        case 0:
            w.contexts.slot(in, context_release) = context_create();
            break;
        case 1:
            w.surfaces.slot(in, surface_release) =
                surface_create(w.contexts.pick(in), any_size(in), any_size(in));
            break;
        case 2: {
            Rect rect = fuzz::any_rect(in);
            Surface *parent = w.surfaces.pick(in);
            w.surfaces.slot(in, surface_release) =
                surface_create_view(parent, in.ConsumeIntegralInRange(0, 15) ? &rect : nullptr);
            break;
        }
        case 3:
            w.pipelines.slot(in, pipeline_release) = pipeline_create(w.contexts.pick(in));
            break;
        case 4:
            fuzz::set_any_field(in, w.pipelines.pick(in));
            break;
        case 5:
            run(in, w.pipelines.pick(in));
            break;
        case 6:
            context_reserve(w.contexts.pick(in), any_size(in));
            break;
        case 7: {
            Rect rect = fuzz::any_rect(in);
            const Pixel value = fuzz::any_pixel(in);
            surface_fill(in.ConsumeIntegral<int>(), w.surfaces.pick(in),
                         in.ConsumeBool() ? &rect : nullptr, in.ConsumeBool() ? &value : nullptr);
            break;
        }
        case 8: {
            Rect rect = fuzz::any_rect(in);
            surface_copy(in.ConsumeIntegral<int>(), w.surfaces.pick(in),
                         in.ConsumeBool() ? &rect : nullptr, w.surfaces.pick(in), fuzz::any_int(in),
                         fuzz::any_int(in));
            break;
        }
        case 9:
            shape(in, w.pipelines.pick(in), w.surfaces.pick(in));
            break;
        case 10:
            light(in, w.surfaces.pick(in));
            break;
        case 11:
            view(in, w.surfaces.pick(in));
            break;
        case 12:
            context_reseed(w.contexts.pick(in), fuzz::any_float(in));
            random_below(w.contexts.pick(in), in.ConsumeIntegral<uint32_t>());
            break;
        case 13:
            w.surfaces.slot(in, surface_release);  // gives one back
            break;
        default:
            w.contexts.slot(in, context_release);
            break;
    }
    fail_allocations = false;
}

}  // namespace

// The engine's allocation functions are weak: these make them fail on the input's demand.
extern "C" void *engine_malloc(size_t bytes) {
    return fail_allocations ? nullptr : std::malloc(bytes);
}
extern "C" void *engine_calloc(size_t count, size_t size) {
    return fail_allocations ? nullptr : std::calloc(count, size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    World world;
    for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps) step(in, world);
    return 0;
}
