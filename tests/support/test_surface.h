// A test's own Surface: w x h pixels on a context of its own, both released with it, and helpers
// to set and read the pixels a test cares about. Needs only the engine, so the fuzz targets use
// it too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pixel.h"
#include "pixels/surface.h"

struct TestSurface {
    RenderContext *context;
    Surface *surface;

    TestSurface(int w, int h) : context(context_create()), surface(surface_create(context, w, h)) {}
    ~TestSurface() {
        surface_release(surface);
        context_release(context);
    }
    TestSurface(const TestSurface &) = delete;
    TestSurface &operator=(const TestSurface &) = delete;

    Surface *get() const { return surface; }
    int w() const { return surface->w; }
    int h() const { return surface->h; }
    Pixel &at(int x, int y) const { return *surface_pixel(surface, x, y); }

    // Every pixel becomes `value`.
    void fill(const Pixel &value) const { surface_fill(CHAN_ALL, surface, nullptr, &value); }
    // Every pixel from a function of its position.
    void fill(const std::function<Pixel(int x, int y)> &pixel) const {
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x) at(x, y) = pixel(x, y);
    }
    // Every pixel's height from a function of its position.
    void set_heights(const std::function<int(int x, int y)> &z) const {
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x) at(x, y).z = static_cast<uint16_t>(z(x, y));
    }
    // Row by row.
    std::vector<Pixel> pixels() const {
        std::vector<Pixel> all;
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x) all.push_back(at(x, y));
        return all;
    }
};
