/*
 * Default allocators that pass straight to the C library; being weak, any strong definition linked
 * in replaces them.
 */
#include "pixels/memory.h"

#include <cstdlib>

extern "C" {
__attribute__((weak)) void *engine_malloc(size_t bytes) {
    return std::malloc(bytes);
}
__attribute__((weak)) void *engine_calloc(size_t count, size_t size) {
    return std::calloc(count, size);
}
}
