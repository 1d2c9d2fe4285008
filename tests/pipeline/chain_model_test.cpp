// Random mode words over random runs, against a model of the chain written pixel by pixel from
// the stage rules. The engine's stages run as vector clones where the CPU has them; the model
// is plain scalar code, so this also checks the clones bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pipeline/pipeline.h"

namespace {

// Clamps v to max, so the adds saturate instead of wrapping.
uint32_t sat(uint32_t v, uint32_t max) {
    return v > max ? max : v;
}
uint32_t floored(uint32_t a, uint32_t b) {
    return a > b ? a - b : 0;
}

// Colour blend: (wc·wi·wa >> 8) + (255 − wa)·dc, saturated to 16 bits, then the top byte. With wc
// 200, wi 256, wa 255 and dc 17, 13056000 >> 8 = 51000, plus 0, and 51000 >> 8 = 199.
uint8_t blend(uint32_t wc, uint32_t wi, uint32_t wa, uint32_t dc) {
    return static_cast<uint8_t>(sat(((wc * wi * wa) >> 8) + (255 - wa) * dc, 65535) >> 8);
}

// One pixel through the chain a mode word selects; w is the working pixel as the span holds it.
void model_pixel(uint32_t mode, uint32_t L, uint32_t M, const Pixel &s, Pixel &d, Pixel &w) {
    switch (mode & PIPE_Z_OP_MASK) {
        case PIPE_Z_COPY:
            w.z = s.z;
            break;
        case PIPE_Z_ADD:
            w.z = static_cast<uint16_t>(sat(d.z + s.z, 65535));
            break;
        case PIPE_Z_SUB:
            w.z = static_cast<uint16_t>(floored(d.z, s.z));
            break;
        case PIPE_Z_MUL:
            // There is no saturation here: the uint16_t cast wraps, so 8192 × 65535 >> 12 = 131070
            // is stored as 65534.
            w.z = static_cast<uint16_t>((uint32_t{d.z} * s.z) >> 12);
            break;
    }
    const uint32_t test = mode & PIPE_ZTEST_MASK;
    // A failing test returns before anything is written, so the destination keeps every field. A
    // test field of 0, or with both bits set, tests nothing.
    if (test == PIPE_ZTEST_ABOVE && !(w.z >= d.z)) return;
    if (test == PIPE_ZTEST_BELOW && !(w.z <= d.z)) return;
    w.r = s.r, w.g = s.g, w.b = s.b;
    switch (mode & PIPE_A_MASK) {
        case PIPE_A_LEVEL:
            w.a = static_cast<uint8_t>(L);
            break;
        case PIPE_A_SOURCE:
            w.a = static_cast<uint8_t>((s.a * L) >> 8);
            break;
        case PIPE_A_DEST:
            w.a = static_cast<uint8_t>((d.a * L) >> 8);
            break;
    }
    switch (mode & PIPE_I_MASK) {
        case PIPE_I_LEVEL:
            w.i = static_cast<uint16_t>(M);
            break;
        case PIPE_I_SOURCE:
            w.i = static_cast<uint16_t>((s.i * M) >> 8);
            break;
        case PIPE_I_DEST:
            w.i = static_cast<uint16_t>((d.i * M) >> 8);
            break;
    }
    if (mode & PIPE_BLEND_R) d.r = blend(w.r, w.i, w.a, d.r);
    if (mode & PIPE_BLEND_G) d.g = blend(w.g, w.i, w.a, d.g);
    if (mode & PIPE_BLEND_B) d.b = blend(w.b, w.i, w.a, d.b);
    switch (mode & PIPE_AW_MASK) {
        case PIPE_AW_SET:
            d.a = w.a;
            break;
        case PIPE_AW_ADD:
            d.a = static_cast<uint8_t>(sat(d.a + w.a, 255));
            break;
        case PIPE_AW_SUB:
            d.a = static_cast<uint8_t>(floored(d.a, w.a));
            break;
        case PIPE_AW_MUL:
            d.a = static_cast<uint8_t>((uint32_t{d.a} * w.a) >> 8);
            break;
    }
    switch (mode & PIPE_IW_MASK) {
        case PIPE_IW_SET:
            d.i = w.i;
            break;
        case PIPE_IW_ADD:
            d.i = static_cast<uint16_t>(sat(d.i + w.i, 65535));
            break;
        case PIPE_IW_SUB:
            d.i = static_cast<uint16_t>(floored(d.i, w.i));
            break;
        case PIPE_IW_MUL:
            d.i = static_cast<uint16_t>((uint32_t{d.i} * w.i) >> 8);
            break;
        case PIPE_IW_BLEND:
            // With w.a 128, w.i 512 and d.i 1000: (65536 + 127000) >> 8 = 752.
            d.i = static_cast<uint16_t>((uint32_t{w.i} * w.a + uint32_t{d.i} * (255 - w.a)) >> 8);
            break;
    }
    if (mode & PIPE_Z_WRITE) d.z = w.z;
}

Pixel random_pixel(std::mt19937 &rng, bool low_heights) {
    Pixel p;
    const uint32_t a = rng(), b = rng();
    std::memcpy(&p, &a, 4);
    std::memcpy(reinterpret_cast<char *>(&p) + 4, &b, 4);
    // Masking the heights to 0–255 gives many equal and crossing heights.
    if (low_heights) p.z &= 0xff;  // many equal and crossing heights for the tests
    return p;
}

TEST(ChainModel, RandomModesOverRandomRuns) {
    std::mt19937 rng(2026);
    RenderContext *context = context_create();
    // The surface is created before the pipeline. Creating it can grow and move the context's
    // spans, and the pipeline's cursor must point at the final working span.
    Surface *row = surface_create(context, 333, 1);
    Pipeline *p = pipeline_create(context);
    std::vector<Pixel> expect(333);
    for (int trial = 0; trial < 3000; ++trial) {
        // Random bits: each setter takes its own fields from them.
        const uint32_t flags = rng();
        pipeline_set_z_mode(p, rng());
        // Levels above 1 give alpha levels over 255 and intensity levels over 256, which exercises
        // the stages' truncation.
        pipeline_set_alpha(p, rng(), std::uniform_real_distribution<float>(0, 1.3f)(rng));
        pipeline_set_intensity(p, rng(), std::uniform_real_distribution<float>(0, 3)(rng));
        ASSERT_EQ(pipeline_set_flags(p, flags), 0);

        // Runs of 0 to 333 pixels, so both the empty run and the full row occur.
        const int n = std::uniform_int_distribution<int>(0, 333)(rng);
        const bool low = trial % 2;
        for (int j = 0; j < n; ++j) {
            context->span_a[j] = random_pixel(rng, low);
            *surface_pixel(row, j, 0) = expect[j] = random_pixel(rng, low);
            context->span_b[j] = random_pixel(rng, low);  // the working span is scratch
        }
        // The model runs before run_stage, because the engine overwrites the working span and the
        // model needs its scratch values as the starting w.
        for (int j = 0; j < n; ++j) {
            Pixel w = context->span_b[j];
            model_pixel(p->mode, p->alpha_level, p->intensity_level, context->span_a[j], expect[j],
                        w);
        }
        run_stage(p, 0, context->span_a, surface_pixel(row, 0, 0), n);
        ASSERT_EQ(std::memcmp(surface_pixel(row, 0, 0), expect.data(), sizeof(Pixel) * n), 0)
            << "mode " << std::hex << p->mode << " trial " << std::dec << trial;
        // The height test moves the cursor for each passing run and must leave it at the span's
        // start.
        ASSERT_EQ(p->cursor, context->span_b);
    }
    pipeline_release(p);
    surface_release(row);
    context_release(context);
}

}  // namespace
