// Display views, in ns per display pixel, each against a reference measured in the same run:
// the four flat views against memcpy of the source bytes they read (8 per display pixel), the
// perspective view against view_flat at the same size. The source is a synthetic landscape from
// a fixed formula (smooth hills, colours by height, intensities by slope), one column and one
// row larger than the display as in the demo; the display is a 24-bit software surface.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "pixels/surface.h"
#include "views/views.h"

namespace {

// A landscape of w x h Pixels whose hills rise up to about half of h display rows.
void fill_landscape(Surface *surface) {
    const double w = surface->w, h = surface->h, tau = 6.283185307179586;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            const double u = x / w, v = y / h;
            const double lift = 0.5 + 0.3 * std::sin(tau * 3 * u + 1.0) * std::cos(tau * 2 * v) +
                                0.15 * std::sin(tau * 7 * (u + v));
            const double slope = std::cos(tau * 3 * u + 1.0) * std::cos(tau * 2 * v);
            Pixel &p = *surface_pixel(surface, x, y);
            p.z = static_cast<uint16_t>(lift * 0.5 * h * 256);
            p.r = static_cast<uint8_t>(60 + 120 * lift);
            p.g = static_cast<uint8_t>(180 - 100 * lift);
            p.b = 50;
            p.i = static_cast<uint16_t>(256 + 120 * slope);
        }
    }
}

// A source landscape, a display of w x h (24-bit unless told), and room for a plain copy of the
// source bytes a flat view reads.
class Scene {
   public:
    Scene(int w, int h, int depth = 24)
        : context_(context_create()),
          source_(surface_create(context_, w + 1, h + 1)),
          display_(
              SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, depth, 0xff0000, 0x00ff00, 0x0000ff, 0)),
          copy_(std::size_t(w) * h) {
        context_release(context_);
        fill_landscape(source_);
    }
    ~Scene() {
        SDL_FreeSurface(display_);
        surface_release(source_);
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    Surface *source() const { return source_; }
    SDL_Surface *display() const { return display_; }
    double pixels() const { return double(display_->w) * display_->h; }

    // Copies the display-sized top-left part of the source, row by row.
    void copy_source() {
        const std::size_t row_bytes = sizeof(Pixel) * display_->w;
        for (int y = 0; y < display_->h; ++y) {
            std::memcpy(&copy_[std::size_t(y) * display_->w], surface_pixel(source_, 0, y),
                        row_bytes);
        }
        benchmark::DoNotOptimize(copy_.data());
        benchmark::ClobberMemory();
    }

   private:
    RenderContext *context_;
    Surface *source_;
    SDL_Surface *display_;
    std::vector<Pixel> copy_;
};

// This thread's processor time, so that time spent descheduled on a busy machine is not counted.
double thread_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

template <class Fn>
double elapsed_ns(Fn &&fn) {
    const double start = thread_ns();
    fn();
    return thread_ns() - start;
}

// Times view and reference alternately, so both see the same machine state, and reports the
// view's time, its ns per display pixel and its ratio to the reference.
template <class View, class Reference>
void compare(benchmark::State &state, const Scene &scene, View view, Reference reference,
             const char *ratio_name) {
    double view_ns = 0, reference_ns = 0;
    for (auto _ : state) {
        const double ns = elapsed_ns(view);
        view_ns += ns;
        reference_ns += elapsed_ns(reference);
        state.SetIterationTime(ns * 1e-9);
    }
    const double runs = double(state.iterations());
    state.counters["ns_per_px"] = view_ns / runs / scene.pixels();
    state.counters["ref_ns_per_px"] = reference_ns / runs / scene.pixels();
    state.counters[ratio_name] = view_ns / reference_ns;
}

// A flat view at 320 x 240 against memcpy of its source bytes.
template <class View>
void flat_view_bench(benchmark::State &state, View view, int depth = 24) {
    Scene scene(320, 240, depth);
    compare(
        state, scene, [&] { view(scene.source(), scene.display()); }, [&] { scene.copy_source(); },
        "x_memcpy");
}

void BM_ViewFlat(benchmark::State &state) {
    flat_view_bench(state, view_flat);
}
// On a 32-bit display the flat view goes pixel by pixel, as it does on machines without AVX2.
void BM_ViewFlat32(benchmark::State &state) {
    flat_view_bench(state, view_flat, 32);
}
void BM_ViewProfiles(benchmark::State &state) {
    flat_view_bench(state, [](const Surface *s, SDL_Surface *d) { view_profiles(s, d, 32); });
}
void BM_ViewHeightColours(benchmark::State &state) {
    flat_view_bench(state, [](const Surface *s, SDL_Surface *d) { view_height_colours(s, d, 32); });
}
void BM_ViewIntensityColours(benchmark::State &state) {
    flat_view_bench(state, view_intensity_colours);
}

// The perspective view at the given size and tilt against view_flat of the same scene.
void BM_ViewPerspective(benchmark::State &state) {
    Scene scene(int(state.range(0)), int(state.range(1)));
    const float tilt = float(state.range(2));
    compare(
        state, scene, [&] { view_perspective(scene.source(), scene.display(), tilt); },
        [&] { view_flat(scene.source(), scene.display()); }, "x_flat");
}

// view_flat at full HD against memcpy, for the perspective view's reference at that size.
void BM_ViewFlatFullHd(benchmark::State &state) {
    Scene scene(1920, 1080);
    compare(
        state, scene, [&] { view_flat(scene.source(), scene.display()); },
        [&] { scene.copy_source(); }, "x_memcpy");
}

BENCHMARK(BM_ViewFlat)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewFlat32)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewProfiles)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewHeightColours)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewIntensityColours)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewPerspective)
    ->ArgNames({"w", "h", "tilt"})
    ->ArgsProduct({{320}, {240}, {15, 45, 89}})
    ->ArgsProduct({{1920}, {1080}, {15, 45, 89}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewFlatFullHd)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
