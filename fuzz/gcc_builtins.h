// Included ahead of every engine file in the fuzz build, where clang 14 compiles code written
// for GCC. The stand-ins give the same results as GCC's forms; only their speed differs.
#ifndef KELVARON_FUZZ_GCC_BUILTINS_H
#define KELVARON_FUZZ_GCC_BUILTINS_H

// clang 14 names the dispatcher of a target_clones function "name.ifunc", so calls from other
// files do not link. Such functions are compiled once here, for the baseline CPU; the vector
// clones are checked against the plain code by the unit tests and the golden digests.
#define target_clones(...) unused

// clang 14 knows no processor levels such as "x86-64-v3", and ignores GCC's pragmas that compile
// code for them (the build passes -Wno-unknown-pragmas). Such code is compiled for the baseline
// CPU and never chosen: only the single features clang knows are asked of the processor.
#define __builtin_cpu_supports(feature) \
    (__builtin_strcmp(feature, "avx2") == 0 && __builtin_cpu_supports("avx2"))

#endif
