// A surface with a one-stage pipeline that records every run a shape hands to it, instead of
// writing the surface: where the run lands and the source pixels it carries.
#ifndef KELVARON_TESTS_SHAPE_FIXTURE_H
#define KELVARON_TESTS_SHAPE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "shapes/shapes.h"
#include "support/pixel.h"

struct RecordedRun {
    int x0;
    int y;
    std::vector<Pixel> pixels;

    bool operator==(const RecordedRun &) const = default;
};

class ShapeTest : public ::testing::Test {
   protected:
    void SetUp() override {
        context = context_create();
        recorder.context = context;
        recorder.stages[0] = record_run;
        recorder.stage_count = 1;
        active = this;
        use_surface(100, 100);
    }

    void TearDown() override {
        surface_release(surface);
        context_release(context);
        active = nullptr;
    }

    // Replaces the surface with a fresh w x h one and forgets the runs recorded so far.
    void use_surface(int w, int h) {
        if (surface) surface_release(surface);
        surface = surface_create(context, w, h);
        ASSERT_NE(surface, nullptr);
        runs.clear();
    }

    // The recorded z of pixel (x, y), if a run covered it.
    std::optional<int> z_at(int x, int y) const {
        for (const RecordedRun &run : runs) {
            if (run.y == y && x >= run.x0 && x < run.x0 + static_cast<int>(run.pixels.size())) {
                return run.pixels[x - run.x0].z;
            }
        }
        return std::nullopt;
    }

    // Every recorded run is non-empty and lies inside the surface.
    void expect_runs_inside() const {
        for (const RecordedRun &run : runs) {
            EXPECT_GE(run.y, 0);
            EXPECT_LT(run.y, surface->h);
            EXPECT_GE(run.x0, 0);
            EXPECT_GE(run.pixels.size(), 1u);
            EXPECT_LE(run.x0 + static_cast<int>(run.pixels.size()), surface->w);
        }
    }

    RenderContext *context = nullptr;
    Surface *surface = nullptr;
    Pipeline recorder{};
    std::vector<RecordedRun> runs;

   private:
    static void record_run(Pipeline *, int k, const Pixel *source, Pixel *destination, int n) {
        EXPECT_EQ(k, 0);
        EXPECT_EQ(source, active->context->span_a);
        // Row and column from the run's address; a run outside the surface shows up as a row or
        // column outside it.
        const std::ptrdiff_t offset = destination - active->surface->pixels;
        const int pitch = active->surface->pitch;
        const int y = static_cast<int>(offset >= 0 ? offset / pitch : (offset + 1) / pitch - 1);
        const int x0 = static_cast<int>(offset - static_cast<std::ptrdiff_t>(y) * pitch);
        active->runs.push_back({x0, y, std::vector<Pixel>(source, source + (n > 0 ? n : 0))});
    }

    static inline ShapeTest *active = nullptr;
};

#endif
