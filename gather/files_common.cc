// The test hook of the file operations, shared by both platforms.
#include "gather/files.h"

namespace gather::files {
namespace {

struct FaultState {
  bool on = false;
  int after = 0;  // calls to let through before failing
};
FaultState g_faults[2];

}  // namespace

void inject_fault_for_testing(Fault fault, bool on, int after) {
  g_faults[static_cast<int>(fault)] = {on, after};
}

bool take_injected_fault(Fault fault) {
  FaultState& state = g_faults[static_cast<int>(fault)];
  if (!state.on) return false;
  if (state.after > 0) {
    --state.after;
    return false;
  }
  return true;
}

}  // namespace gather::files
