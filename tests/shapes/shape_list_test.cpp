// A list of shapes drawn a row at a time against the same shapes drawn one after another: every
// kind, on the pixel grid and off it, small and beyond what a table of heights takes, partly
// outside the surface, over ground of random colours, alphas, intensities and heights; with
// storage for all the round shapes, for a few, and for none, and more shapes than are held at once.
#include "shapes/shape_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using kelvaron::ShapeCall;
using kelvaron::ShapeKind;

constexpr int kW = 180, kH = 140;

std::vector<ShapeCall> random_calls(std::mt19937 &rng, int count) {
    const auto between = [&](int low, int high) {
        return static_cast<float>(low + static_cast<int>(rng() % (high - low + 1)));
    };
    std::vector<ShapeCall> calls;
    for (int k = 0; k < count; ++k) {
        const auto kind = static_cast<ShapeKind>(rng() % 5);
        const bool whole = rng() % 4 != 0;
        ShapeCall call{
            kind,
            between(-20, kW + 20) + (whole ? 0.0f : 0.4f),
            between(-20, kH + 20),
            between(1, 85),
            0.0f,
            {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0, 0, uint16_t(rng() % 40000)}};
        switch (kind) {
            case ShapeKind::box:
                call.height = between(1, 90);
                break;
            case ShapeKind::disc:
                break;
            case ShapeKind::cone:
                call.height = between(7680, 33279);
                break;
            case ShapeKind::paraboloid:
                call.height = between(1, 130);
                break;
            case ShapeKind::dome:
                call.height = rng() % 4 == 0 ? between(1, 90) : call.size;
                break;
        }
        calls.push_back(call);
    }
    return calls;
}

class ShapeList : public testing::Test {
   protected:
    void SetUp() override {
        context = context_create();
        one_by_one = surface_create(context, kW, kH);
        listed = surface_create(context, kW, kH);
        pipeline = pipeline_create(context);
    }
    void TearDown() override {
        pipeline_release(pipeline);
        surface_release(listed);
        surface_release(one_by_one);
        context_release(context);
    }

    void random_ground(std::mt19937 &rng) {
        for (int j = 0; j < kW * kH; ++j) {
            one_by_one->pixels[j] = Pixel{uint8_t(rng()), uint8_t(rng()),  uint8_t(rng()),
                                          uint8_t(rng()), uint16_t(rng()), uint16_t(rng() % 40000)};
        }
        std::copy(one_by_one->pixels, one_by_one->pixels + kW * kH, listed->pixels);
    }

    bool same() const {
        return std::memcmp(one_by_one->pixels, listed->pixels, sizeof(Pixel) * kW * kH) == 0;
    }

    RenderContext *context = nullptr;
    Surface *one_by_one = nullptr, *listed = nullptr;
    Pipeline *pipeline = nullptr;
};

TEST_F(ShapeList, DrawsWhatTheShapesDrawOneAfterAnother) {
    std::mt19937 rng(4242);
    std::vector<uint16_t> heights(32768);
    // All held at once; a few at a time; more shapes than are held at once; none held.
    const struct { int capacity, count; } cases[] = {{32768, 30}, {3000, 30}, {32768, 70}, {0, 20}};
    for (const auto &c : cases) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", round " << round);
            random_ground(rng);
            const std::vector<ShapeCall> calls = random_calls(rng, c.count);
            for (const ShapeCall &call : calls) kelvaron::draw_shape(pipeline, one_by_one, call);
            kelvaron::draw_shape_list(pipeline, listed, calls.data(), c.count,
                                      c.capacity > 0 ? heights.data() : nullptr, c.capacity);
            ASSERT_TRUE(same());
        }
    }
}

// Through any other chain the list is drawn one shape after another.
TEST_F(ShapeList, OtherChainsDrawOneAfterAnother) {
    std::mt19937 rng(77);
    std::vector<uint16_t> heights(32768);
    pipeline_set_flags(pipeline, PIPE_BLEND_R | PIPE_IW_ADD | PIPE_Z_WRITE);
    random_ground(rng);
    const std::vector<ShapeCall> calls = random_calls(rng, 30);
    for (const ShapeCall &call : calls) kelvaron::draw_shape(pipeline, one_by_one, call);
    kelvaron::draw_shape_list(pipeline, listed, calls.data(), 30, heights.data(), 32768);
    EXPECT_TRUE(same());
}

}  // namespace
