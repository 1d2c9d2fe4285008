/*
 * Gives engine_malloc and engine_calloc a shared budget: once the count set by fail_after is used
 * up, both return null until reset lifts the limit.
 */
#include "failing_alloc.h"

#include <cstddef>
#include <cstdlib>

namespace {
int remaining = -1;  // -1: never fail

bool allow() {
    if (remaining < 0) return true;
    // The count stays at zero, so every later call fails.
    if (remaining == 0) return false;
    --remaining;
    return true;
}
}  // namespace

namespace failing_alloc {
void fail_after(int allowed) {
    remaining = allowed;
}
void reset() {
    remaining = -1;
}
}  // namespace failing_alloc

extern "C" void *engine_malloc(size_t bytes) {
    return allow() ? std::malloc(bytes) : nullptr;
}
extern "C" void *engine_calloc(size_t count, size_t size) {
    return allow() ? std::calloc(count, size) : nullptr;
}
