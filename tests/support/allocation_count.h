// Allocation count for tests that show that some code allocates nothing on the heap. A test
// program that links the allocation_count library has every C++ allocation (operator new, from
// any thread) counted:
//   ASSERT_TRUE(testsupport::allocations_are_counted());
//   const long before = testsupport::allocations();
//   read_a_row();
//   EXPECT_EQ(testsupport::allocations() - before, 0);
#ifndef TESTS_SUPPORT_ALLOCATION_COUNT_H_
#define TESTS_SUPPORT_ALLOCATION_COUNT_H_

#include <new>

namespace testsupport {

// Allocations made so far by the whole program.
long allocations();

// Whether an allocation is seen by the count, so that a count of 0 means something: false when
// the program's operator new is not the counting one. Defined here, away from the replacements,
// which GCC would otherwise inline and then warn of new paired with free.
inline bool allocations_are_counted() {
  const long before = allocations();
  ::operator delete(::operator new(1));  // calls, not a new-expression: never left out
  return allocations() - before == 1;
}

}  // namespace testsupport

#endif  // TESTS_SUPPORT_ALLOCATION_COUNT_H_
