// Platform seam, what every platform shares: flush and close, which the C library alone does,
// and the test hook's faults injected into open, write and close.
#include <cerrno>

#include "textio/platform.h"

namespace textio::platform {
namespace {

struct PendingFault {
  int error = 0;
  int after = 0;
};
PendingFault g_faults[3];

int error_or(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

int flush(std::FILE* file) {
  errno = 0;
  const bool failed = std::fflush(file) != 0;
  if (const int error = injected_fault(Fault::write); error != 0) return error;
  return failed ? error_or(EIO) : 0;
}

int close_file(std::FILE* file) {
  errno = 0;
  const bool failed = std::fclose(file) != 0;
  if (const int error = injected_fault(Fault::close); error != 0) return error;
  return failed ? error_or(EIO) : 0;
}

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
