// Character assignment: the program's fixed-length character variables.
#include <cstring>

#include "textio/io.h"

namespace textio {

void s_copy(char* a, const char* b, ftnlen la, ftnlen lb) {
  if (la <= 0) return;
  const ftnlen n = lb < la ? (lb > 0 ? lb : 0) : la;
  std::memmove(a, b, static_cast<std::size_t>(n));
  std::memset(a + n, ' ', static_cast<std::size_t>(la - n));
}

}  // namespace textio
