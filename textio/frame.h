// Run-time frame: start-up, STOP, signals and the fatal report that ends a run after a failure.
//
// A fatal report on standard error, for example after a missing record file:
//   list in: end of file
//   apparent state: unit 11 named quake.csv
//   last format: list io
//   lately reading sequential formatted external IO
// then every unit is closed (a written file is cut where writing stopped) and the process aborts.
#ifndef TEXTIO_FRAME_H_
#define TEXTIO_FRAME_H_

#include <cstddef>
#include <string>

#include "textio/error.h"
#include "textio/io.h"
#include "textio/io_state.h"
#include "textio/platform.h"

namespace textio {

// What a control list asks for: a status in place of the fatal report, for errors (`err`) and
// for end of file (`end`).
struct Branches {
  bool err = false;
  bool end = false;
};

// The one rule for every failure of a statement, OPEN or CLOSE: with the branch for its kind
// (`end` for an end of file, `err` for the rest) the in-progress mark is cleared and the code is
// returned as the call's status; without it, the fatal report under `word`.
integer status_or_fatal(Failure f, const char* word, Branches branches);

// First line of a report: "s: <message>\n" for the numbers of error.h's table, "s: end of file\n"
// for -1, the platform's message for 0..99 (as perror would write it), "s: illegal error number
// n\n" otherwise.
std::string fatal_first_line(int n, const char* s);
// The same for a failure: a platform's code always with the platform's message, whatever its
// value (Linux's EDQUOT is 122, which would otherwise read as the layer's 122).
std::string fatal_first_line(Failure f, const char* s);
// The state lines: "apparent state: ...\n", "last format: ...\n" when there is one, and
// "lately reading sequential formatted external" (no line end: " IO\n" completes it).
// `unit_name` is the current unit's stored name, or null when it has none.
std::string fatal_state_lines(const ReportContext& context, const char* unit_name);

// Writes text to standard error with each LF as CR LF, like every line of the layer. Safe in a
// signal handler.
void write_error_text(const char* text, std::size_t size);

// Reports error n under word s, closes every unit, aborts. Never returns.
[[noreturn]] void f__fatal(int n, const char* s);
// The same for a failure of either kind (fatal_first_line gives its first line).
[[noreturn]] void f__fatal(Failure f, const char* s);
// Writes `message` and a line end to standard error; then with `kill`: closes every unit, keeps a
// console window that the program alone uses open until Enter (platform.h), and aborts; without:
// exits with status 1 (process exit closes the units). For the frame's own
// ends, outside signal handlers: the handlers end the run by async-signal-safe means of their own
// (the message, each file being written cut to its last whole record, then _exit(1) for an
// interrupt or termination, abort for the abnormal signals).
[[noreturn]] void sig_die(const char* message, int kill);

// Holds the termination signals (interrupt, termination, hang-up ...) on the calling thread while
// it lives. Threads started meanwhile inherit the hold, so those signals reach only the threads
// that existed before: the handler then always runs on the main program's thread.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld() { platform::hold_termination_signals(saved_); }
  ~TerminationSignalsHeld() { platform::release_termination_signals(saved_); }
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  platform::SignalHold saved_;
};

// Start-up pieces, in the order the process entry calls them.
void f_setarg(int argc, char** argv);
void f_setsig();
int f_argc();
char** f_argv();

// Test support (fuzzing): called at the start of f__fatal with (n, s) and of sig_die with kill
// set with (0, message). A hook that does not return (longjmp, exception) turns the abnormal end
// into a return to the harness; a hook that returns lets the run end as usual. Null: no hook.
using FatalHook = void (*)(int n, const char* word);
void set_fatal_hook(FatalHook hook);
// Test support: clears the already-dying flag and the report context.
void reset_frame_for_testing();

}  // namespace textio

#endif  // TEXTIO_FRAME_H_
