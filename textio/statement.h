// Statement protocol: what every READ and WRITE start, transfer and end has in common.
//
// A statement start uses these helpers in this order:
//   begin_statement(list, writing);          131 "I/O recursion" if one is already in progress;
//                                            the report context of the new statement
//   connect_statement_unit(list, formatted); 101 / implicit open / unformatted checks
//   open_statement_stream(u, writing)        a FIFO or device opened in the statement's direction
//   switch_to_reading(u) or switch_to_writing(u)   (unit.h)
// and reports every failure with fail(f, word): the statement's control list decides, through
// frame.h's status_or_fatal, whether the failure returns or ends the run.
#ifndef TEXTIO_STATEMENT_H_
#define TEXTIO_STATEMENT_H_

#include "textio/error.h"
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
  Unit* unit = nullptr;
};
Statement& current_statement();

// Failure f under `word`, by the statement's control list: with the matching branch the
// in-progress mark is cleared and f's code returned; otherwise the fatal report.
integer fail(Failure f, const char* word);

// Start of a READ or WRITE: initialises the layer if needed, refuses a statement while another
// is in progress (fatal 131 "I/O recursion"), marks I/O in progress, records the flags of `list`
// for fail(), and sets the report context: reading or writing, formatted, external, and the
// format text, or "list io" for a list-directed statement (whose start leaves "sequential" or
// "direct" as it was).
void begin_statement(const cilist* list, bool writing);

// The unit checks of a statement start. `formatted` chooses the words and numbers:
// formatted: 101 "startio", 114 "sfe" (implicit open failed), 102 "sfe" (unformatted unit);
// list-directed: 101 "stler", 102 "lio", 103 "lio". A record number (direct access, which this
// layer does not do) is 104 under the same word as 101.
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
