// Unit table: maps unit numbers to open files.
#include "textio/unit.h"

#include <cassert>
#include <cstring>

#include "textio/frame.h"
#include "textio/io_state.h"
#include "textio/platform.h"

namespace textio {
namespace {

Unit g_units[kMaxUnits];
bool g_closed_all = false;  // f_exit has run

constexpr integer kCannotRead = 126;
constexpr integer kCannotWrite = 127;

void connect_console(int number, std::FILE* stream, bool last_was_write) {
  Unit& u = g_units[number];
  u = Unit{};
  u.stream.file = stream;
  u.seekable = !platform::is_terminal(stream);
  u.last_was_write = last_was_write;
}

// A failure of OPEN or CLOSE: returned when the control list has an error branch, else fatal.
integer unit_fail(integer err, integer n, const char* word) {
  if (err) return n;
  f__fatal(n, word);
}

// Makes the file end exactly where writing stopped. Truncating in place keeps every byte written
// on disk at all times, so a crash during the cut cannot lose the table.
integer cut_at_position(Unit& u, integer err) {
  if (!u.seekable || !u.named) return 0;
  if (platform::flush(u.stream.file) != 0) return unit_fail(err, 111, "endfile");
  const long long position = platform::tell(u.stream.file);
  const long long length = platform::file_size(u.stream.file);
  if (position < 0 || length < 0) return unit_fail(err, 111, "endfile");
  if (position >= length) return 0;
  if (platform::cut(u.stream.file, position) != 0) return unit_fail(err, 111, "endfile");
  return 0;
}

// Replaces the unit's stream by a new one on the same file, at the same position. The old
// stream is kept when the new one cannot be had, so a failed switch loses nothing.
bool reopen_at_same_position(Unit& u, platform::OpenMode mode) {
  const long long position = stream_tell(u.stream);
  platform::flush(u.stream.file);
  int error = 0;
  std::FILE* fresh = platform::open_file(u.name.c_str(), mode, error);
  if (!fresh) return false;
  platform::close_file(u.stream.file);
  u.stream = StreamState{};
  u.stream.file = fresh;
  if (position > 0) platform::seek(fresh, position);
  return true;
}

// A stream open for update must be positioned between a write and a read (and back).
void reposition_for_direction_change(Unit& u) {
  if (!u.named) return;
  const long long position = stream_tell(u.stream);
  stream_forget_push_back(u.stream);
  if (position >= 0) platform::seek(u.stream.file, position);
}

// ---- OPEN, step by step ----

// Step 2: a unit connected to another name is closed first (keep); the same name again is a
// successful OPEN that changes nothing. Returns true when OPEN is done, with `status` its result.
bool settle_existing_connection(const olist* a, Unit& u, integer& status) {
  status = 0;
  if (!u.connected()) return false;
  const bool same_name = a->file && u.named &&
                         u.name.size() == static_cast<std::size_t>(a->filelen) &&
                         std::memcmp(u.name.data(), a->file, u.name.size()) == 0;
  if (same_name) return true;
  const cllist keep{.err = a->err, .unit = a->unit};
  status = f_clos(&keep);
  return status != 0;
}

// Step 4: the name as OPEN takes it: the field without its trailing blanks (leading and inner
// blanks stay), or fort.N when the list names no file. False for a field of blanks only.
bool take_name(const olist* a, std::string& name) {
  if (!a->file) {
    name = "fort." + std::to_string(a->unit);
    return true;
  }
  std::size_t length = a->filelen > 0 ? static_cast<std::size_t>(a->filelen) : 0;
  while (length > 0 && a->file[length - 1] == ' ') --length;
  name.assign(a->file, length);
  return !name.empty();
}

// Step 8: an existing file is read and written in place from its start, or read only if that is
// all it allows; a missing one is created. The error of the last attempt, or 0.
int obtain_stream(Unit& u) {
  int error = 0;
  if ((u.stream.file = platform::open_file(u.name.c_str(), platform::OpenMode::read_write,
                                           error)) != nullptr) {
    u.access = kReadWrite;
  } else if ((u.stream.file = platform::open_file(u.name.c_str(), platform::OpenMode::read,
                                                  error)) != nullptr) {
    u.access = kReadOnly;
  } else if ((u.stream.file = platform::open_file(u.name.c_str(),
                                                  platform::OpenMode::create_write, error)) !=
             nullptr) {
    u.access = kWriteOnly;
    u.last_was_write = true;
  } else {
    return error;
  }
  return 0;
}

}  // namespace

Unit& unit_at(int number) {
  assert(number >= 0 && number < kMaxUnits);
  return g_units[number];
}

void f_init() {
  if (io_in_progress()) f__fatal(131, "I/O recursion");
  set_io_initialised();
  connect_console(0, stderr, true);
  connect_console(5, stdin, false);
  connect_console(6, stdout, true);
}

void f_exit() {
  if (!io_initialised()) return;
  clear_io_in_progress();
  if (g_closed_all) return;
  g_closed_all = true;
  for (integer n = 0; n < kMaxUnits; ++n) {
    const cllist close_list{.err = 1, .unit = n};
    f_clos(&close_list);
  }
}

integer f_open(const olist* a) {
  if (!io_initialised() || io_in_progress()) f_init();
  return open_unit(a);
}

integer open_unit(const olist* a) {
  if (static_cast<unsigned>(a->unit) >= kMaxUnits) return unit_fail(a->err, 101, "open");
  report_context().unit = a->unit;
  report_context().external = true;
  Unit& u = g_units[a->unit];
  if (integer status = 0; settle_existing_connection(a, u, status)) return status;
  u.formatted = true;

  std::string name;
  if (!take_name(a, name)) {
    u.name.clear();
    u.named = true;
    return unit_fail(a->err, 107, "open");
  }
  u.at_end = false;
  u.last_was_write = false;
  u.stream = StreamState{};
  u.access = kReadWrite;
  u.name = name;
  u.named = true;
  if (const int error = obtain_stream(u); error != 0) return unit_fail(a->err, error, "open");
  u.seekable = !platform::is_terminal(u.stream.file);
  return 0;
}

integer f_clos(const cllist* a) {
  if (io_in_progress()) f__fatal(131, "I/O recursion");
  if (static_cast<unsigned>(a->unit) >= kMaxUnits) return 0;
  Unit& u = g_units[a->unit];
  if (!u.connected()) {
    u.at_end = false;
    u.name.clear();
    u.named = false;
    return 0;
  }
  if (u.last_was_write) {
    if (const integer status = cut_at_position(u, a->err); status != 0) return status;
  }
  if (u.named) {
    platform::close_file(u.stream.file);
    u.name.clear();
    u.named = false;
  } else {
    // Console streams stay open for the process; only what is buffered goes out now, so that
    // nothing written to a redirected console is lost when the run then aborts.
    platform::flush(u.stream.file);
  }
  u.stream = StreamState{};
  u.at_end = false;
  return 0;
}

integer switch_to_reading(Unit& u) {
  if (u.access == kReadOnly || u.access == kReadWrite) {
    reposition_for_direction_change(u);
  } else if (!u.named) {
    return kCannotRead;
  } else if (reopen_at_same_position(u, platform::OpenMode::read_write)) {
    u.access = kReadWrite;
  } else if (reopen_at_same_position(u, platform::OpenMode::read)) {
    u.access = kReadOnly;
  } else {
    return kCannotRead;
  }
  u.last_was_write = false;
  return 0;
}

integer switch_to_writing(Unit& u) {
  if (u.access == kWriteOnly || u.access == kReadWrite) {
    reposition_for_direction_change(u);
  } else if (!u.named) {
    return kCannotWrite;
  } else if (reopen_at_same_position(u, platform::OpenMode::read_write)) {
    u.access = kReadWrite;
  } else {
    return kCannotWrite;
  }
  u.last_was_write = true;
  return 0;
}

int unit_write_record(Unit& u, const char* data, std::size_t size) {
  // An interrupt or termination closes the units and cuts a written file where writing stopped;
  // holding them off while a record goes out makes that point a record boundary, never half a row.
  const TerminationSignalsHeld held;
  const long long start = u.named ? platform::tell(u.stream.file) : -1;
  int error = stream_put_record(u.stream, data, size);
  if (!u.named) return 0;
  if (error == 0) error = stream_write_out(u.stream);
  if (error == 0) return 0;
  stream_drop_record(u.stream, start);
  return error > 0 && error < 100 ? error : kCannotWrite;
}

void connect_stream(int number, std::FILE* stream, const char* name, bool last_was_write) {
  if (!io_initialised()) f_init();
  Unit& u = unit_at(number);
  u = Unit{};
  u.stream.file = stream;
  u.named = name != nullptr;
  if (name) u.name = name;
  u.seekable = !platform::is_terminal(stream);
  u.access = kReadWrite;
  u.last_was_write = last_was_write;
}

void reset_units_for_testing() {
  for (Unit& u : g_units) {
    if (u.connected() && u.named) platform::close_file(u.stream.file);
    u = Unit{};
  }
  g_closed_all = false;
}

}  // namespace textio
