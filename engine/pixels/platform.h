// The one place that knows the compiler and the processor.
//
// Every pass has a plain path: portable C++ that every processor runs, written to be fast on one
// with no floating-point unit, no SIMD and no divide instruction (the handheld, a 32-bit ARMv4T,
// whose 16 KiB data cache also makes every walk over a surface count). A fast path is an extra
// for processors that have what it needs, and a test holds it to the plain path bit for bit. The
// plain paths are compiled on every build, fast paths or not, and the tests call them by name
// there too, so the handheld's arithmetic is checked wherever the tests run.
//
// What the code asks of the processor, one name each, set below and nowhere else:
//
//   KELVARON_LOADER_DISPATCH  the compiler builds a function for several instruction sets and the
//                             program loader binds its calls to the best one the processor has
//                             (GCC's function multi-versioning; x86-64 here)
//   KELVARON_X86_BUILDS       the hand-written x86-64-v3 (AVX2) and x86-64-v4 (AVX-512) builds of
//                             the fast paths below are compiled (needs the loader's dispatch)
//   KELVARON_VECTOR_UNIT      vector lanes worth a branch-free loop: passes written in GCC's
//                             generic vectors, or so that the compiler vectorises them
//   KELVARON_FPU              floating point in hardware; without it every float step is a
//                             library call, and passes take the exact integer steps of
//                             soft_float.h and roots.h instead
//   KELVARON_HARDWARE_DIVIDE  an integer divide instruction; without it a division is a library
//                             loop, and passes divide by reciprocals from tables
//   KELVARON_WIDE_MULTIPLY    one instruction multiplies two 64-bit numbers into 128 bits
//   KELVARON_SMALL_CACHE      a data cache of a few KiB that takes a line in only on a read (the
//                             handheld's ARM920T: 16 KiB, six rows of a 321-pixel surface):
//                             passes order their work so that each line of a surface comes in
//                             once, read a line before writing into it, and keep scratch small
//   KELVARON_ARM_KERNELS      kernels written in the assembly of the ARMv4T class (ARM state, the
//                             GNU assembler), where the compiler's code for the handheld came
//                             nowhere near what the processor can do
//
// -DKELVARON_PLAIN_ONLY=ON clears the first three on x86-64 too, and the ARM kernels, building the
// plain paths alone.
// Adding a processor family (NEON, say) is setting its names here and adding its builds.
//
// The loader's dispatch comes in two spellings:
//
//   KELVARON_CLONES   before a function whose one source serves every instruction set: GCC
//                     compiles it for AVX-512, AVX2 and the x86-64 baseline (target_clones).
//                     Fill, the pipeline's stages, the round shapes, the finest terrain level and
//                     the vector lighting rows. Their model and golden tests run the clone this
//                     processor has, and the plain-only and ARM builds must give the same golden
//                     digests. Elsewhere it is nothing.
//
//   KELVARON_DISPATCH(ret, name, params, args, plain, v3, v4)
//                     defines `ret name params`, which calls `plain args` on the x86-64 baseline
//                     and `v3 args` or `v4 args` on processors with x86-64-v3 (AVX2, FMA, BMI2) or
//                     x86-64-v4 (AVX-512 F, BW, CD, DQ, VL), chosen by the loader; without the x86
//                     builds, an inline function calling `plain args`. Each build is compiled
//                     between KELVARON_BEGIN_V3 (or _V4) and KELVARON_END_BUILD under a name of its
//                     own, so that tests can call every build directly; they skip a build this
//                     processor lacks with cpu_has(), which nothing else calls. The dispatching
//                     function's callers must be in its own file: GCC 12 binds a call from
//                     another file to the baseline version.
//
// The hand-written fast paths, and the tests that hold each build to the plain path:
//
//   random batches       v3: eight AVX2 lanes        tests/pixels/random_test.cpp
//   flat view (3 bytes)  v3, v4: 8 or 16 pixels      tests/views/flat_views_test.cpp
//   perspective view     v3, v4: strips of 16        tests/views/perspective_model_test.cpp
//   relighting's rows    ARMv4T: far cells, falling  tests/terrain/relight_test.cpp
//                        shadows, one blend
#ifndef KELVARON_PLATFORM_H
#define KELVARON_PLATFORM_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(KELVARON_PLAIN_ONLY)
#define KELVARON_LOADER_DISPATCH 1
#define KELVARON_X86_BUILDS 1
#define KELVARON_VECTOR_UNIT 1
#else
#define KELVARON_LOADER_DISPATCH 0
#define KELVARON_X86_BUILDS 0
#define KELVARON_VECTOR_UNIT 0
#endif

#if defined(__SOFTFP__)
#define KELVARON_FPU 0
#else
#define KELVARON_FPU 1
#endif

#if defined(__x86_64__) || defined(__aarch64__) || defined(__ARM_ARCH_EXT_IDIV__)
#define KELVARON_HARDWARE_DIVIDE 1
#else
#define KELVARON_HARDWARE_DIVIDE 0
#endif

// 32-bit processors (and WebAssembly, whose 128-bit product is a library call) make a 64 x 64-bit
// product from 32-bit ones.
#if defined(__SIZEOF_INT128__) && defined(__LP64__)
#define KELVARON_WIDE_MULTIPLY 1
#else
#define KELVARON_WIDE_MULTIPLY 0
#endif

#if defined(__arm__) && defined(__ARM_ARCH) && __ARM_ARCH < 6
#define KELVARON_SMALL_CACHE 1
#else
#define KELVARON_SMALL_CACHE 0
#endif

#if defined(__arm__) && defined(__ARM_ARCH) && __ARM_ARCH < 6 && !defined(__thumb__) && \
    defined(__GNUC__) && !defined(KELVARON_PLAIN_ONLY)
#define KELVARON_ARM_KERNELS 1
#else
#define KELVARON_ARM_KERNELS 0
#endif

#if KELVARON_LOADER_DISPATCH
#define KELVARON_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define KELVARON_CLONES
#endif

#if KELVARON_X86_BUILDS
#define KELVARON_BEGIN_V3 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64-v3\")")
#define KELVARON_BEGIN_V4 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64-v4\")")
#define KELVARON_END_BUILD _Pragma("GCC pop_options")
#define KELVARON_DISPATCH(ret, name, params, args, plain, v3, v4)                      \
    __attribute__((target("default"))) ret name params { return plain args; }       \
    __attribute__((target("arch=x86-64-v3"))) ret name params { return v3 args; }   \
    __attribute__((target("arch=x86-64-v4"))) ret name params { return v4 args; }
#else
#define KELVARON_DISPATCH(ret, name, params, args, plain, v3, v4) \
    KELVARON_INLINE ret name params { return plain args; }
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
#if KELVARON_X86_BUILDS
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
