// Makes the engine's allocations fail on demand (this binary replaces the engine's weak
// allocation functions).
#pragma once

#include <cstddef>

namespace failing_alloc {
// The next `allowed` allocations succeed, every later one fails, until reset().
void fail_after(int allowed);
// Every allocation of more than `bytes` fails, as on a machine with that much memory, until
// reset().
void fail_above(size_t bytes);
void reset();
}  // namespace failing_alloc
