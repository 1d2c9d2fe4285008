// The perspective view's strips as the fuzz build compiles them: the portable build alone. The
// engine file also builds them for AVX-512 and AVX2 under GCC's target pragmas, which clang 14
// ignores, so those builds cannot compile here. The processor is hidden from the engine file's
// own tests for it once every header it depends on has been read with the processor known.
#include <immintrin.h>  // names the AVX-512 branches of the shared code refer to

#include <algorithm>
#include <climits>
#include <cstring>

#include "views/landscape_strips.h"

#pragma clang diagnostic ignored "-Wbuiltin-macro-redefined"
#undef __x86_64__
#include "views/landscape_strips.cpp"
#define __x86_64__ 1
