// Unit table: the 100 units, OPEN and CLOSE, direction switches, and the closing of every unit.
//
// A unit is connected when it has a stream, or when its stream waits for the first statement (a
// FIFO or a device, opened in that statement's direction). Its name outlives the connection (a
// failed OPEN still stores it, so that the fatal report can show it).
//
//   f_open(unit 11, "quake.csv")   an existing file is read and written in place from its start,
//                                  read-only or write-only if that is all it allows, and never
//                                  emptied; a missing one is created
//   first record written           the file is claimed for this run's writing alone (another run
//                                  writing it: 133 "another run is writing this file", nothing
//                                  changed), cut where writing starts, so nothing older is left
//                                  after what this run writes, and watched: however the run
//                                  ends, the file keeps its last whole record (platform.h)
//   a folder                       refused at OPEN with the platform's "Is a directory"
//   f_clos(unit 11)                the file is closed; a failing close is reported
//
// OPEN's specifiers (case does not matter, trailing blanks are ignored, a word may be shortened):
//   status   unknown (the default, above) | old (must exist) | new (must not exist: 128) |
//            replace (created or emptied) | scratch (a file with no name on disk, gone at CLOSE)
//   access   sequential (the default) | direct: 104 | append: 129
//   form     formatted (the default) | unformatted: 103
//   recl 0, blank null (the defaults); any other recl, blank or word: the platform's "invalid
//   argument". CLOSE's status: keep (the default) | delete (the file is removed after closing).
#ifndef TEXTIO_UNIT_H_
#define TEXTIO_UNIT_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "textio/error.h"
#include "textio/io.h"
#include "textio/stream.h"

namespace textio {

inline constexpr int kMaxUnits = 100;

enum Access : int { kConsole = 0, kReadOnly = 1, kWriteOnly = 2, kReadWrite = 3 };

struct Unit {
  StreamState stream;  // stream.file null: not connected
  std::string name;    // as opened, trailing blanks removed
  bool named = false;  // console units have no name
  bool formatted = true;
  int access = kConsole;  // how the stream could be opened
  bool at_end = false;    // end of file met; every READ fails at its start until CLOSE/OPEN
  bool last_was_write = false;
  bool open_deferred = false;    // a FIFO or device: opened by the first statement
  bool writing_started = false;  // a record went out since OPEN or the last read (and was watched)
  bool scratch = false;          // status 'scratch': no name on disk

  bool connected() const { return stream.file != nullptr || open_deferred; }
};

// The process-wide unit table, units 0 to 99.
Unit& unit_at(int number);

// OPEN proper, without the start-up and recursion checks of f_open: the implicit open of fort.N
// by a statement start uses it, inside a statement that already holds the in-progress mark.
integer open_unit(const olist* a);

// Opens the stream of a unit whose OPEN was deferred (a FIFO or a device), in the direction of the
// statement that needs it. A FIFO opened the other way would block or read as empty. Returns
// none, or the platform's error code (not yet reported).
Failure open_deferred_stream(Unit& u, bool writing);

// Direction switches before a READ or a WRITE. Return none, or 126 / 127 (not yet reported: the
// caller reports with its own word). A failed switch keeps the unit's stream as it was: the
// stream is replaced only once a new one is open, so the final closing still closes and cuts it.
Failure switch_to_reading(Unit& u);
Failure switch_to_writing(Unit& u);

// Hands one record to the unit (stream.h has the bytes). Returns none, or the failure for the
// caller to report.
//
// Every record goes out as it ends, so that nothing is pending when a signal ends the run. A
// console unit's errors are not seen. For a named unit a write that fails (a full disk, a file
// size limit) is known at the record that failed: none of that record is kept, the file is cut
// where it began, and the result is the platform's error code, reported with the platform's
// message. Every record before it is then complete in the file.
Failure unit_write_record(Unit& u, const char* data, std::size_t size);

// Test support: connects `number` to an already open stream, as OPEN would (name optional,
// access read-write), so that readers and writers can be driven from memory or a temporary file.
void connect_stream(int number, std::FILE* stream, const char* name = nullptr,
                    bool last_was_write = false);
// Test support: every unit as at process start. Closes the streams of named units (without
// cutting) and forgets the unnamed ones (console units and unnamed connect_stream streams are left
// open for their owner).
void reset_units_for_testing();

}  // namespace textio

#endif  // TEXTIO_UNIT_H_
