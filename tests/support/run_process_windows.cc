// Child processes for tests on Windows: not provided. The tests that need them run on the host
// against the Windows program under Wine (tests/e2e) and skip here (SKIP_WITHOUT_CHILD_PROCESSES).
#include <stdexcept>

#include "tests/support/run_process.h"

namespace testsupport {

ProcessResult run_process(const std::vector<std::string>&, const ProcessOptions&) {
  throw std::runtime_error("child processes are not provided on Windows");
}

bool process_has_open(pid_t, const std::string&) { return false; }

}  // namespace testsupport
