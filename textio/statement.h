// Statement protocol: what every READ and WRITE start, transfer and end has in common.
//
// A statement start uses these helpers in this order:
//   begin_statement(list);                   131 "I/O recursion" if one is already in progress
//   connect_statement_unit(list, formatted); 101 / implicit open / unformatted checks
//   switch_to_reading(u) or switch_to_writing(u)   (unit.h)
// and reports every failure with fail(n, word), which returns the status when the statement's
// control list has a branch for it and otherwise ends the run with the fatal report. Whether a
// failure returns or ends the run is decided here and nowhere else.
#ifndef TEXTIO_STATEMENT_H_
#define TEXTIO_STATEMENT_H_

#include "textio/io.h"
#include "textio/unit.h"

namespace textio {

// The statement in progress: its control list decides whether a failure returns or ends the run.
using LioProc = integer (*)(const integer* type, const integer* count, char* address,
                            ftnlen length);
struct Statement {
  LioProc lio = nullptr;  // item transfer of the list-directed statement in progress (do_lio)
  integer err = 0;
  integer end = 0;
  int unit_number = -1;
  Unit* unit = nullptr;
};
Statement& current_statement();

// Failure n (-1 end of file, else an error number) under `word`. With the matching branch in the
// statement's control list: clears the in-progress mark and returns n. Otherwise: the fatal report.
integer fail(integer n, const char* word);
// The same for a platform's error code, which the report shows with the platform's own message.
integer fail_os(int code, const char* word);

// Start of a READ or WRITE: initialises the layer if needed, refuses a statement while another
// is in progress (fatal 131 "I/O recursion"), marks I/O in progress and records the flags of
// `list` for fail().
void begin_statement(const cilist* list);

// The unit checks of a statement start. `formatted` chooses the words and numbers:
// formatted: 101 "startio", 114 "sfe" (implicit open failed), 102 "sfe" (unformatted unit);
// list-directed: 101 "stler", 102 "lio", 103 "lio".
// On success sets current_statement().unit and returns 0; otherwise returns fail()'s status.
integer connect_statement_unit(const cilist* list, bool formatted);

// The statement's unit ready for its direction: a unit whose OPEN was deferred (a FIFO or a
// device) is opened now; a failure is reported under "open".
integer open_statement_stream(Unit& u, bool writing);

// Ends the statement normally: clears the in-progress mark.
void end_statement();

// Test support: back to the state at process start: every unit (unit.h), the I/O state word and
// report context, no statement remembered, and the frame's already-dying flag cleared.
void reset_io_for_testing();

}  // namespace textio

#endif  // TEXTIO_STATEMENT_H_
