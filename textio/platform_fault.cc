// Platform seam, the test hook: faults injected into open, write and close, shared by every
// platform file.
#include "textio/platform.h"

namespace textio::platform {
namespace {

struct PendingFault {
  int error = 0;
  int after = 0;
};
PendingFault g_faults[3];

}  // namespace

void inject_fault_for_testing(Fault operation, int error, int after) {
  g_faults[static_cast<int>(operation)] = PendingFault{error, after};
}

int injected_fault(Fault operation) {
  PendingFault& f = g_faults[static_cast<int>(operation)];
  if (f.error == 0) return 0;
  if (f.after > 0) {
    --f.after;
    return 0;
  }
  return f.error;
}

}  // namespace textio::platform
