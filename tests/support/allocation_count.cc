// Allocation count: the global operator new and delete replaced by versions that count the
// allocations. Kept in a file of its own, so that the replacements are never inlined (GCC would
// then see new paired with free and warn).
#include "tests/support/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocation_calls{0};
}  // namespace

namespace testsupport {
long allocations() { return allocation_calls.load(); }
}  // namespace testsupport

void* operator new(std::size_t size) {
  ++allocation_calls;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
