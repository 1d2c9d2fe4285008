// The one place that knows the compiler and the processor.
//
// Every pass has a plain path: portable C++ that every processor runs, written to be fast on one
// with no floating-point unit, no SIMD and no divide instruction (the handheld, a 32-bit ARMv4T).
// A fast path is an extra for one processor family, compiled only where this header says so, and
// a test holds it to the plain path bit for bit:
//
//   KELVARON_X86   x86-64 built by GCC. Functions marked KELVARON_CLONES are compiled for
//                  AVX-512, AVX2 and the x86-64 baseline from one source, and the program loader
//                  runs the best clone the processor has (GCC's target_clones). Hand-written
//                  vector kernels (random batches, flat-view rows, perspective strips) ask
//                  cpu_has() once per call and fall back to the plain path. They move to
//                  versions of one function that the loader chooses among, GCC's function
//                  multi-versioning: KELVARON_PLAIN_VERSION, KELVARON_V3_VERSION and
//                  KELVARON_V4_VERSION before the versions (the x86-64 baseline, x86-64-v3 and
//                  x86-64-v4), each calling a build compiled between KELVARON_BEGIN_V3 (or _V4)
//                  and KELVARON_END_BUILD.
//
// Everywhere else (ARM with or without NEON, clang's fuzz build, WebAssembly) only the plain
// paths are compiled, by construction: the fast ones sit behind KELVARON_X86. Configuring with
// -DKELVARON_PLAIN_ONLY=ON builds the plain paths alone on x86-64 too.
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

// The processor features the hand-written kernels need.
enum class CpuFeature { avx2, x86_64_v3, x86_64_v4, x86_64_v4_vbmi };

// Whether this processor has the feature; false wherever the kernels are not compiled.
inline bool cpu_has([[maybe_unused]] CpuFeature feature) {
#if KELVARON_X86
    switch (feature) {
        case CpuFeature::avx2:
            return __builtin_cpu_supports("avx2");
        case CpuFeature::x86_64_v3:
            return __builtin_cpu_supports("x86-64-v3");
        case CpuFeature::x86_64_v4:
            return __builtin_cpu_supports("x86-64-v4");
        case CpuFeature::x86_64_v4_vbmi:
            return __builtin_cpu_supports("x86-64-v4") && __builtin_cpu_supports("avx512vbmi");
    }
#endif
    return false;
}

}  // namespace kelvaron

#endif
