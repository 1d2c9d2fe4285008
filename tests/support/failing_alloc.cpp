#include "failing_alloc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
int remaining = -1;         // -1: never fail
size_t largest = SIZE_MAX;  // the largest allocation that may succeed

bool allow(size_t bytes) {
    if (bytes > largest) return false;
    if (remaining < 0) return true;
    if (remaining == 0) return false;
    --remaining;
    return true;
}
}  // namespace

namespace failing_alloc {
void fail_after(int allowed) {
    remaining = allowed;
}
void fail_above(size_t bytes) {
    largest = bytes;
}
void reset() {
    remaining = -1;
    largest = SIZE_MAX;
}
}  // namespace failing_alloc

extern "C" void *engine_malloc(size_t bytes) {
    return allow(bytes) ? std::malloc(bytes) : nullptr;
}
extern "C" void *engine_calloc(size_t count, size_t size) {
    // calloc refuses a count and size whose product overflows; so does the limit.
    const bool overflows = size != 0 && count > SIZE_MAX / size;
    return !overflows && allow(count * size) ? std::calloc(count, size) : nullptr;
}
