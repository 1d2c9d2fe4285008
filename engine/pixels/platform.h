// The one place that knows the compiler and the processor.
//
// Every pass has a plain path: portable C++ that every processor runs, written to be fast on one
// with no floating-point unit, no SIMD and no divide instruction (the handheld, a 32-bit ARMv4T).
// A fast path is an extra for x86-64 built by GCC (KELVARON_X86), and a test holds it to the
// plain path bit for bit. Everywhere else (ARM with or without NEON, clang's fuzz build,
// WebAssembly) only the plain paths are compiled, by construction: the fast ones sit behind
// KELVARON_X86. Configuring with -DKELVARON_PLAIN_ONLY=ON builds the plain paths alone on x86-64
// too.
//
// One mechanism chooses among the paths: GCC's function multi-versioning. A multi-versioned
// function is compiled once per instruction set, and the program loader binds every call of it
// to the version for the best instruction set the processor has, once, before the program runs;
// the engine never asks the processor what it has. It comes in two spellings:
//
//   KELVARON_CLONES   before a function whose one source serves every instruction set: GCC
//                     compiles it for AVX-512, AVX2 and the x86-64 baseline (target_clones).
//                     Fill, the pipeline's stages, the round shapes, the finest terrain level,
//                     shadows, slope shading, water and haze. Their model and golden tests run
//                     the clone this processor has, and the plain-only and ARM builds must give
//                     the same golden digests.
//
//   KELVARON_PLAIN_VERSION, KELVARON_V3_VERSION, KELVARON_V4_VERSION
//                     before the versions of one function whose fast path is hand-written: the
//                     plain path for the x86-64 baseline, and x86-64-v3 (AVX2, FMA, BMI2) and
//                     x86-64-v4 (AVX-512 F, BW, CD, DQ, VL) builds. Each version is one line that
//                     calls into a named build, compiled between KELVARON_BEGIN_V3 (or _V4) and
//                     KELVARON_END_BUILD, so that tests can call every build directly; they skip
//                     a build this processor lacks with cpu_has(), which nothing else calls. The
//                     fast versions sit behind #if KELVARON_X86; without them the plain one is
//                     an inline function like any other. A version's callers must be in its own
//                     file: GCC 12 binds a call from another file to the plain version.
//
// The hand-written fast paths, and the tests that hold each build to the plain path:
//
//   random batches       v3: eight AVX2 lanes        tests/pixels/random_test.cpp
//   flat view (3 bytes)  v3, v4: 8 or 16 pixels      tests/views/flat_views_test.cpp
//   perspective view     v3, v4: strips of 16        tests/views/perspective_model_test.cpp
#ifndef KELVARON_PLATFORM_H
#define KELVARON_PLATFORM_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(KELVARON_PLAIN_ONLY)
#define KELVARON_X86 1
#else
#define KELVARON_X86 0
#endif

// No floating-point unit: every float step is a library call (the handheld). Where that is most
// of a pass's cost, the pass takes the exact integer steps of soft_float.h instead.
#if defined(__SOFTFP__)
#define KELVARON_SOFT_FLOAT 1
#else
#define KELVARON_SOFT_FLOAT 0
#endif

// A 64-bit processor: one instruction multiplies two 64-bit numbers into 128 bits. 32-bit ones
// (and WebAssembly, whose 128-bit product is a library call) make it from 32-bit products.
#if defined(__SIZEOF_INT128__) && defined(__LP64__)
#define KELVARON_WIDE_MULTIPLY 1
#else
#define KELVARON_WIDE_MULTIPLY 0
#endif

#if KELVARON_X86
#define KELVARON_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#define KELVARON_PLAIN_VERSION __attribute__((target("default")))
#define KELVARON_V3_VERSION __attribute__((target("arch=x86-64-v3")))
#define KELVARON_V4_VERSION __attribute__((target("arch=x86-64-v4")))
#define KELVARON_BEGIN_V3 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64-v3\")")
#define KELVARON_BEGIN_V4 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64-v4\")")
#define KELVARON_END_BUILD _Pragma("GCC pop_options")
#else
#define KELVARON_CLONES
#define KELVARON_PLAIN_VERSION KELVARON_INLINE
#endif

// For helpers of the per-pixel loops: inlined into each clone, so that they are compiled for its
// instruction set, and never left as a call in a loop. KELVARON_INLINE for functions,
// KELVARON_INLINE_LAMBDA after a lambda's parameter list.
#define KELVARON_INLINE_LAMBDA __attribute__((always_inline))
#define KELVARON_INLINE KELVARON_INLINE_LAMBDA inline

namespace kelvaron {

// The instruction sets of the hand-written builds.
enum class CpuFeature { x86_64_v3, x86_64_v4 };

// Whether this processor runs the builds for the feature; false wherever they are not compiled.
// For tests only: the engine's own choice is the loader's.
inline bool cpu_has([[maybe_unused]] CpuFeature feature) {
#if KELVARON_X86
    switch (feature) {
        case CpuFeature::x86_64_v3:
            return __builtin_cpu_supports("x86-64-v3");
        case CpuFeature::x86_64_v4:
            return __builtin_cpu_supports("x86-64-v4");
    }
#endif
    return false;
}

}  // namespace kelvaron

#endif
