// Process entry: prepares the run-time frame and the console units, then runs the main program.
#include <cstdlib>

#include "textio/frame.h"
#include "textio/io.h"

namespace {
extern "C" void close_all_units_at_exit() { textio::f_exit(); }
}  // namespace

int main(int argc, char** argv) {
  textio::f_setarg(argc, argv);
  textio::f_setsig();
  textio::f_init();
  std::atexit(close_all_units_at_exit);
  MAIN__();
  std::exit(0);
}
