// The test program's operator new and delete. They live in a file of their
// own, with no new-expression beside them: were they visible where a
// new-expression is compiled, the compiler would inline the delete and take
// its free() for a mismatch with the new.
#include "fakes/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};
std::atomic<bool> gFailAllocations{false};
}  // namespace

long allocation_counter::Count() {
  return gAllocations.load(std::memory_order_relaxed);
}

void allocation_counter::FailAll(bool fail) {
  gFailAllocations.store(fail, std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
  if (gFailAllocations.load(std::memory_order_relaxed)) throw std::bad_alloc();
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
