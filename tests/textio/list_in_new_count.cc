// Counts every C++ allocation of the list input test program, so that a test
// can show that reading numbers allocates nothing. Kept apart so that the
// replaced operators are never inlined.
#include <cstdlib>
#include <new>

long operator_new_calls = 0;

void* operator new(std::size_t size) {
  ++operator_new_calls;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
