// A surface on its own context, released at the end of the test, with helpers to set and read
// the channels a test cares about.
#ifndef KELVARON_TESTS_TERRAIN_TEST_SURFACE_H
#define KELVARON_TESTS_TERRAIN_TEST_SURFACE_H

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "terrain/terrain.h"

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

    int w() const { return surface->w; }
    int h() const { return surface->h; }
    Pixel &at(int x, int y) const { return *surface_pixel(surface, x, y); }

    // Every pixel becomes `value`.
    void fill(const Pixel &value) const { surface_fill(CHAN_ALL, surface, nullptr, &value); }
    // Every pixel's height from a function of its position.
    void set_heights(const std::function<int(int x, int y)> &z) const {
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x) at(x, y).z = static_cast<uint16_t>(z(x, y));
    }
    std::vector<Pixel> pixels() const {
        std::vector<Pixel> all;
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x) all.push_back(at(x, y));
        return all;
    }
};

inline bool operator==(const Pixel &a, const Pixel &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline void PrintTo(const Pixel &p, std::ostream *os) {
    *os << "(r " << +p.r << ", g " << +p.g << ", b " << +p.b << ", a " << +p.a << ", i " << p.i
        << ", z " << p.z << ")";
}

// The ground colour every terrain build starts from, at intensity 256 and height 0.
constexpr Pixel kGroundPixel = {160, 128, 96, 255, 256, 0};

#endif
