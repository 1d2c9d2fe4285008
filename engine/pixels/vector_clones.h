// Loops that profit from wider vectors are compiled once per instruction set, and the best one
// the processor has is chosen when the program loads. Every clone comes from the same source,
// so all give the same results; elsewhere than on x86-64 the functions are plain ones.
#ifndef KELVARON_VECTOR_CLONES_H
#define KELVARON_VECTOR_CLONES_H

#if defined(__x86_64__)
#define KELVARON_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define KELVARON_VECTOR_CLONES
#endif

#endif
