// Unit table and statement protocol: the state shared by every READ, WRITE, OPEN and CLOSE.
//
// A unit is connected exactly when it has a stream. Its name outlives the connection (a failed
// OPEN still stores it, so that the fatal report can show it).
//
// The statement start calls of the list-directed and formatted layers use these helpers in this
// order:
//   begin_statement();                       131 "I/O recursion" if one is already in progress
//   connect_statement_unit(list, words);     101 / implicit open / unformatted checks
//   switch_to_reading(u) or switch_to_writing(u)
// and report every failure with fail(n, word), which returns the status when the statement's
// control list has a branch for it and otherwise ends the run with the fatal report.
#ifndef TEXTIO_UNIT_H_
#define TEXTIO_UNIT_H_

#include <cstdio>
#include <string>

#include "textio/io.h"

namespace textio {

inline constexpr int kMaxUnits = 100;

enum Access : int { kConsole = 0, kReadOnly = 1, kWriteOnly = 2, kReadWrite = 3 };

struct Unit {
  std::FILE* stream = nullptr;  // null: not connected
  std::string name;             // as opened, trailing blanks removed
  bool named = false;           // console units have no name
  bool seekable = false;        // the stream is not an interactive terminal
  bool formatted = true;
  int access = kConsole;        // how the stream could be opened
  bool at_end = false;          // end of file met; every READ fails at its start until CLOSE/OPEN
  bool last_was_write = false;
  // One character of push-back above the stream. `pushed_bytes` is how many file bytes it stands
  // for (2 for a line end read as CR LF), so that positions stay exact.
  int pushed = -1;
  int pushed_bytes = 0;
  bool last_crlf = false;  // the last character read was a line end stored as CR LF

  bool connected() const { return stream != nullptr; }
};

// The process-wide unit table, units 0 to 99.
Unit& unit_at(int number);

// I/O state word.
bool io_initialised();
bool io_in_progress();
void clear_io_in_progress();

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

// Start of a READ or WRITE: initialises the layer if needed, refuses a statement while another
// is in progress (fatal 131 "I/O recursion"), marks I/O in progress and records the flags of
// `list` for fail().
void begin_statement(const cilist* list);

// The unit checks of a statement start. `formatted` chooses the words and numbers:
// formatted: 101 "startio", 114 "sfe" (implicit open failed), 102 "sfe" (unformatted unit);
// list-directed: 101 "stler", 102 "lio", 103 "lio".
// On success sets current_statement().unit and returns 0; otherwise returns fail()'s status.
integer connect_statement_unit(const cilist* list, bool formatted);

// Direction switches before a READ or a WRITE. Return 0, or 126 / 127 (not yet reported: the
// caller reports with its own word). A failed switch to writing leaves the unit with no stream.
integer switch_to_reading(Unit& u);
integer switch_to_writing(Unit& u);

// Ends the statement normally: clears the in-progress mark.
void end_statement();

// Test support: connects `number` to an already open stream, as OPEN would (name optional,
// access read-write), so that readers and writers can be driven from memory or a temporary file.
void connect_stream(int number, std::FILE* stream, const char* name = nullptr,
                    bool last_was_write = false);
// Test support: back to the state at process start. Closes the streams of named units (without
// cutting), forgets the unnamed ones (console units and unnamed connect_stream streams are left
// open for their owner), and clears the I/O state, the report context and the already-dying flag.
void reset_io_for_testing();

}  // namespace textio

#endif  // TEXTIO_UNIT_H_
