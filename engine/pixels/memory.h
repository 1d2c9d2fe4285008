// The engine's allocations go through these two functions. They are weak, so a test binary can
// define its own to make any chosen allocation fail.
#ifndef KELVARON_MEMORY_H
#define KELVARON_MEMORY_H

#include <cstddef>

extern "C" {
void *engine_malloc(size_t bytes);
void *engine_calloc(size_t count, size_t size);
}

#endif
