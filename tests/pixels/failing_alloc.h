// Makes the engine's allocations fail on demand (this binary replaces the engine's weak
// allocation functions).
#pragma once

namespace failing_alloc {
// The next `allowed` allocations succeed, every later one fails, until reset().
void fail_after(int allowed);
void reset();
}  // namespace failing_alloc
