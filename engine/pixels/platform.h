// The one place that knows the compiler and the processor.
//
// Every pass has a plain path: portable C++ that every processor runs, written to be fast on one
// with no floating-point unit, no SIMD and no divide instruction (the handheld, a 32-bit ARMv4T,
// whose 16 KiB data cache also makes every walk over a surface count). A fast path is an extra
// for processors that have what it needs, and a test holds it to the plain path bit for bit. The
// plain paths are compiled on every build, fast paths or not, and the tests call them by name
// there too, so the handheld's arithmetic is checked wherever the tests run.
//
// What the processor has, one name each, set below and nowhere else:
//
//   KELVARON_VECTOR_UNIT      vector lanes worth a branch-free loop: SSE2 and up on x86-64, NEON
//                             on 64-bit ARM. Passes written in GCC's generic vectors, or so that
//                             the compiler vectorises them, compile to its instructions. Each of
//                             these processors also has an FPU, so lanes may use floating point.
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
//
// The plain paths test these names where a step depends on them: with if constexpr, by a type
// chosen with std::conditional_t, or with #if where the other way would not compile there.
//
// How the build reaches the vector unit:
//
//   KELVARON_X86_BUILDS       x86-64 processors differ in their vector units, so the fast paths
//                             are built for three levels, the x86-64 baseline (SSE2), x86-64-v3
//                             (AVX2, FMA, BMI2) and x86-64-v4 (AVX-512 F, BW, CD, DQ, VL), and the
//                             program loader binds each call to the build for the level this
//                             processor has (loader dispatch: GCC's function multi-versioning).
//                             Every 64-bit ARM processor has NEON: the build for it is the one.
//
// And how the build reaches the handheld's processor where its compiler's code falls short:
//
//   KELVARON_ARM_KERNELS      a pass's hottest loop written in the assembly of the ARMv4T class
//                             (ARM state, the GNU assembler), where the compiler's code for the
//                             handheld came nowhere near what the processor can do
//
// GCC only: clang builds the plain paths alone, and so does -DKELVARON_PLAIN_ONLY=ON (no ARM
// kernels either).
//
// ---- The paths of a pass ----
//
// Each a function of the same name and parameters, in a namespace of its own:
//
//   plain::name    the plain path; compiled on every build.
//   lanes::name    where it pays, the path in vector lanes: one source, in GCC's generic vectors
//                  or loops the compiler vectorises, compiled where KELVARON_VECTOR_UNIT, for
//                  128-bit registers (one NEON or SSE register a vector) unless it pays only in
//                  wider ones. Tests call it by name where it is a function of its own; a
//                  KELVARON_INLINE one is compiled into the build for each x86-64 level instead.
//   avx2::name     where the lanes source does not serve an x86-64 level well (lanes as wide as
//   avx512::name   its registers, an instruction GCC does not find on its own): a build for
//                  x86-64-v3 or v4, compiled where KELVARON_X86_BUILDS between KELVARON_BEGIN_V3
//                  (or _V4) and KELVARON_END_BUILD, and called by name by the tests on processors
//                  that have the level (cpu_has).
//
// A fast path that may leave part of the work to the plain one (the end of a row, a display it
// cannot draw into) returns how much it did; the plain path's part in the choice then does none
// (an inline function, which the builds with a vector unit may leave unused).
//
//   arm::name      where a pass has an ARMv4T kernel: the plain path with its hottest loop in
//                  that assembly, compiled where KELVARON_ARM_KERNELS, the plain path's C loop
//                  beside it, and called by name by the tests under qemu.
//
// KELVARON_CHOOSE(ret, name, params, args, plain, lanes, v3, v4), in the file that defines the
// paths, is how every pass chooses: it defines `ret name params`, which calls `plain args` on a
// processor without a vector unit, `lanes args` on one with (every 64-bit ARM and the x86-64
// baseline), and `v3 args` or `v4 args` on x86-64-v3 or v4. A pass without a lanes path gives
// plain for lanes; one without a build of its own for an x86-64 level gives lanes for it. On
// x86-64 the builds are versions of a function of their own, which `name` calls: `name` may be
// called from any file, as a plain function. A pass with an ARMv4T kernel gives
// KELVARON_ARM_OR(plain::name, arm::name) for plain: the kernel where it is built.
//
// A function with one source for every processor and no plain path of its own (fill, the
// pipeline's stages, the round shapes, raise_below) is built for each x86-64 level with
// KELVARON_CLONES before it: GCC compiles it for AVX-512, AVX2 and the baseline. Elsewhere it is
// nothing.
//
// The fast paths, and the tests (in tests/) that hold each to the plain path:
//
//   pass                     lanes                     x86-64-v3, v4
//   shadows, slopes, blends  a row's pixels            the lanes       terrain/plain_paths_test
//   relighting in one walk   each pass's row in turn   the lanes       terrain/relight_test
//   terrain's finest level   -                         8 pixels        terrain/plain_paths_test
//   random batches           4 draws                   AVX2: 8 draws   pixels/random_test
//   flat view (3 bytes)      4 pixels                  8 or 16 pixels  views/flat_views_test
//   perspective view         strips of 4 columns       strips of 16    views/perspective_model_test
//
// The ARMv4T kernels, and the tests (run under qemu) that hold each to the plain path's C loop:
//
//   relighting in one walk   far cells, a falling shadow line, one blend   terrain/relight_test
//
// Adding a processor family is setting its names here; its lanes paths then come with it.
#ifndef KELVARON_PLATFORM_H
#define KELVARON_PLATFORM_H

#if defined(__GNUC__) && !defined(__clang__) && !defined(KELVARON_PLAIN_ONLY) && \
    (defined(__x86_64__) || defined(__aarch64__))
#define KELVARON_VECTOR_UNIT 1
#else
#define KELVARON_VECTOR_UNIT 0
#endif

#if KELVARON_VECTOR_UNIT && defined(__x86_64__)
#define KELVARON_X86_BUILDS 1
#else
#define KELVARON_X86_BUILDS 0
#endif

#if defined(__SOFTFP__)
#define KELVARON_FPU 0
#else
#define KELVARON_FPU 1
#endif

#if KELVARON_VECTOR_UNIT && !KELVARON_FPU
#error "the lanes paths take floating point in lanes: a vector unit here comes with an FPU"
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
    defined(__GNUC__) && !defined(__clang__) && !defined(KELVARON_PLAIN_ONLY)
#define KELVARON_ARM_KERNELS 1
#define KELVARON_ARM_OR(plain, arm) arm
#else
#define KELVARON_ARM_KERNELS 0
#define KELVARON_ARM_OR(plain, arm) plain
#endif

// For helpers of the per-pixel loops and for lanes paths: inlined into each build, so that they
// are compiled for its instruction set, and never left as a call in a loop. KELVARON_INLINE for
// functions, KELVARON_INLINE_LAMBDA after a lambda's parameter list.
#define KELVARON_INLINE_LAMBDA __attribute__((always_inline))
#define KELVARON_INLINE KELVARON_INLINE_LAMBDA inline

#if KELVARON_X86_BUILDS
#define KELVARON_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#define KELVARON_BEGIN_V3 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64-v3\")")
#define KELVARON_BEGIN_V4 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64-v4\")")
#define KELVARON_END_BUILD _Pragma("GCC pop_options")
// The builds are versions of name##_build, in a namespace of this file alone: GCC binds a call to
// a versioned function from a file that sees only its declaration to the baseline version.
#define KELVARON_CHOOSE(ret, name, params, args, plain, lanes, v3, v4)                        \
    namespace {                                                                               \
    __attribute__((target("default"))) ret name##_build params { return lanes args; }         \
    __attribute__((target("arch=x86-64-v3"))) ret name##_build params { return v3 args; }     \
    __attribute__((target("arch=x86-64-v4"))) ret name##_build params { return v4 args; }     \
    }                                                                                         \
    ret name params { return name##_build args; }
#elif KELVARON_VECTOR_UNIT
#define KELVARON_CLONES
#define KELVARON_CHOOSE(ret, name, params, args, plain, lanes, v3, v4) \
    ret name params { return lanes args; }
#else
#define KELVARON_CLONES
#define KELVARON_CHOOSE(ret, name, params, args, plain, lanes, v3, v4) \
    ret name params { return plain args; }
#endif

namespace kelvaron {

// The x86-64 levels that have builds of their own.
enum class CpuFeature { x86_64_v3, x86_64_v4 };

// Whether this processor runs the builds for the level; false wherever they are not compiled.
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
