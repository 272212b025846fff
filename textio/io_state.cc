// Shared I/O state: the state word and the report context.
#include "textio/io_state.h"

namespace textio {
namespace {

bool g_initialised = false;
bool g_in_progress = false;
ReportContext g_context;

}  // namespace

bool io_initialised() { return g_initialised; }
void set_io_initialised() { g_initialised = true; }
bool io_in_progress() { return g_in_progress; }
void set_io_in_progress() { g_in_progress = true; }
void clear_io_in_progress() { g_in_progress = false; }
ReportContext& report_context() { return g_context; }

void reset_io_state_for_testing() {
  g_initialised = false;
  g_in_progress = false;
  g_context = ReportContext{};
}

}  // namespace textio
