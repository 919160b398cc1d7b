// Counts the program's allocations and makes them fail on request, so a
// test can check that an operation allocates nothing or how it meets a
// full memory.
#pragma once

namespace allocation_counter {
// Allocations made so far through operator new.
long Count();
// While set, operator new throws std::bad_alloc.
void FailAll(bool fail);
}  // namespace allocation_counter
