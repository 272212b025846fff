// Unit table: maps unit numbers to open files.
#include "textio/unit.h"

#include <cassert>
#include <cerrno>
#include <cstring>

#include "textio/frame.h"
#include "textio/io_state.h"
#include "textio/platform.h"

namespace textio {
namespace {

Unit g_units[kMaxUnits];
bool g_closed_all = false;  // f_exit has run

int slot_of(const Unit& u) { return static_cast<int>(&u - g_units); }

void connect_console(int number, std::FILE* stream, bool last_was_write) {
  Unit& u = g_units[number];
  u = Unit{};
  u.stream.file = stream;
  u.last_was_write = last_was_write;
}

// A failure of OPEN or CLOSE, by the `err` flag of their control list.
integer unit_fail(integer err, Failure f, const char* word) {
  return status_or_fatal(f, word, {.err = err != 0});
}

// Makes the file end exactly where writing stopped, for the rare file still longer than that (a
// cut where writing started that the file system refused). Truncating in place keeps every byte
// written on disk at all times. Pipes, FIFOs, terminals and other devices have nothing to cut.
integer cut_at_position(Unit& u, integer err) {
  if (!u.named || platform::kind_of(u.stream.file) != platform::FileKind::regular) return 0;
  constexpr Failure kFailed = Error::truncation_failed;
  if (platform::flush(u.stream.file) != 0) return unit_fail(err, kFailed, "endfile");
  const long long position = platform::tell(u.stream.file);
  const long long length = platform::file_size(u.stream.file);
  if (position < 0 || length < 0) return unit_fail(err, kFailed, "endfile");
  if (position >= length) return 0;
  if (platform::cut(u.stream.file, position) != 0) return unit_fail(err, kFailed, "endfile");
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
  platform::unwatch_file(slot_of(u));
  platform::close_file(u.stream.file);
  u.stream = StreamState{};
  u.stream.file = fresh;
  u.writing_started = false;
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

// The first record after OPEN or after reading: the file is claimed for this run alone (another
// run writing it is refused before a byte changes), then cut where writing starts, so that
// nothing older survives behind what this run writes, whatever ends the run; from here on the
// file is watched with the length of its last whole record. A cut the file system refuses is
// tried again at CLOSE.
Failure start_writing(Unit& u) {
  if (!platform::claim_for_writing(u.stream.file)) return Error::another_run_writing;
  const long long position = platform::tell(u.stream.file);
  if (position >= 0) platform::cut(u.stream.file, position);
  platform::watch_file(slot_of(u), u.stream.file, position >= 0 ? position : 0);
  u.writing_started = true;
  return {};
}

// ---- OPEN, step by step ----

// A specifier's text matches `word` when it is a non-empty beginning of it, in any case, trailing
// blanks ignored: "OLD", "old " and "o" are old.
bool names(const char* text, const char* word) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length == 0 || length > std::strlen(word)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

enum class Status { unknown, old_file, new_file, replace, scratch };

// The specifiers this layer supports, or the first failure that refuses them: 104, 129, 103
// from the layer's table, or the platform's code for an invalid argument.
struct Specifiers {
  Status status = Status::unknown;
  Failure refused;
};

Specifiers read_specifiers(const olist* a) {
  Specifiers s;
  const auto refuse = [&s](Failure f) {
    if (!s.refused) s.refused = f;
  };
  constexpr Failure kInvalid = Failure::platform(EINVAL);
  if (a->stat) {
    if (names(a->stat, "unknown")) {
      s.status = Status::unknown;
    } else if (names(a->stat, "old")) {
      s.status = Status::old_file;
    } else if (names(a->stat, "new")) {
      s.status = Status::new_file;
    } else if (names(a->stat, "replace")) {
      s.status = Status::replace;
    } else if (names(a->stat, "scratch")) {
      s.status = Status::scratch;
    } else {
      refuse(kInvalid);
    }
  }
  if (a->access && !names(a->access, "sequential")) {
    if (names(a->access, "direct")) {
      refuse(Error::direct_io_not_allowed);
    } else if (names(a->access, "append")) {
      refuse(Error::cannot_append);
    } else {
      refuse(kInvalid);
    }
  }
  if (a->form && !names(a->form, "formatted")) {
    refuse(names(a->form, "unformatted") ? Failure(Error::unformatted_io_not_allowed) : kInvalid);
  }
  if (a->recl != 0) refuse(kInvalid);
  if (a->blank && !names(a->blank, "null")) refuse(kInvalid);
  return s;
}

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

bool try_open(Unit& u, platform::OpenMode mode, Access access, int& error) {
  u.stream.file = platform::open_file(u.name.c_str(), mode, error);
  if (!u.stream.file) return false;
  u.access = access;
  u.last_was_write = access == kWriteOnly;
  return true;
}

// Step 8, without a status: an existing file is read and written in place from its start, or
// read only, or written only if that is all it allows, and never emptied; a missing one is
// created. The platform's error code of the last attempt, or none.
Failure obtain_stream(Unit& u) {
  int error = 0;
  if (try_open(u, platform::OpenMode::read_write, kReadWrite, error)) return {};
  if (try_open(u, platform::OpenMode::read, kReadOnly, error)) return {};
  if (try_open(u, platform::OpenMode::write, kWriteOnly, error)) return {};
  return Failure::platform(error);
}

// Step 8 by status.
Failure obtain_stream_by_status(Unit& u, Status status, platform::FileKind kind) {
  const bool exists = kind != platform::FileKind::missing;
  int error = 0;
  switch (status) {
    case Status::unknown:
      return obtain_stream(u);
    case Status::old_file:
      return exists ? obtain_stream(u) : Failure::platform(ENOENT);
    case Status::new_file:
      return exists ? Failure(Error::new_file_exists) : obtain_stream(u);
    case Status::replace:
      if (try_open(u, platform::OpenMode::create_write, kWriteOnly, error)) return {};
      return Failure::platform(error);
    case Status::scratch:
      u.stream.file = platform::temporary_file(error);
      u.access = kReadWrite;
      u.scratch = u.stream.file != nullptr;
      return u.scratch ? Failure{} : Failure::platform(error);
  }
  return Failure::platform(EINVAL);
}

}  // namespace

Unit& unit_at(int number) {
  assert(number >= 0 && number < kMaxUnits);
  return g_units[number];
}

void f_init() {
  if (io_in_progress()) f__fatal(Error::io_recursion, "I/O recursion");
  // Before any file is opened: a closed standard stream must not be taken by the record file.
  platform::open_standard_streams();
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
  if (static_cast<unsigned>(a->unit) >= kMaxUnits) {
    return unit_fail(a->err, Error::illegal_unit, "open");
  }
  report_context().unit = a->unit;
  report_context().external = true;
  Unit& u = g_units[a->unit];
  if (integer status = 0; settle_existing_connection(a, u, status)) return status;

  std::string name;
  if (!take_name(a, name)) {
    u.name.clear();
    u.named = true;
    return unit_fail(a->err, Error::null_file_name, "open");
  }
  u = Unit{};
  u.access = kReadWrite;
  u.name = name;
  u.named = true;
  const Specifiers s = read_specifiers(a);
  if (s.refused) return unit_fail(a->err, s.refused, "open");
  const platform::FileKind kind = platform::kind_of(u.name.c_str());
  // Refused here, the same on every platform: the C libraries open a folder for reading on some
  // and fail at the first read or write on others, each with its own words.
  if (s.status != Status::scratch && kind == platform::FileKind::directory) {
    return unit_fail(a->err, Failure::platform(EISDIR), "open");
  }
  if (s.status != Status::scratch &&
      (kind == platform::FileKind::fifo || kind == platform::FileKind::device)) {
    // Opened by the first statement, in its direction: see open_deferred_stream.
    u.open_deferred = true;
    return 0;
  }
  if (const Failure f = obtain_stream_by_status(u, s.status, kind)) {
    return unit_fail(a->err, f, "open");
  }
  return 0;
}

Failure open_deferred_stream(Unit& u, bool writing) {
  if (!u.open_deferred || u.stream.file) return {};
  int error = 0;
  if (!try_open(u, writing ? platform::OpenMode::write : platform::OpenMode::read,
                writing ? kWriteOnly : kReadOnly, error)) {
    return Failure::platform(error);
  }
  return {};
}

integer f_clos(const cllist* a) {
  if (io_in_progress()) f__fatal(Error::io_recursion, "I/O recursion");
  if (static_cast<unsigned>(a->unit) >= kMaxUnits) return 0;
  Unit& u = g_units[a->unit];
  if (!u.connected()) {
    u.at_end = false;
    u.name.clear();
    u.named = false;
    return 0;
  }
  const bool remove = a->stat && names(a->stat, "delete") && !u.scratch;
  if (a->stat && !remove && !names(a->stat, "keep") && !names(a->stat, "delete")) {
    return unit_fail(a->err, Failure::platform(EINVAL), "close");
  }
  if (!u.named) {
    // Console streams stay open for the process; only what is buffered goes out now, so that
    // nothing written to a redirected console is lost when the run then aborts.
    platform::flush(u.stream.file);
    u.stream = StreamState{};
    u.at_end = false;
    return 0;
  }
  if (u.writing_started && u.stream.file) {
    if (const integer status = cut_at_position(u, a->err); status != 0) return status;
  }
  // No longer the handlers' to cut once its descriptor may be given to another file.
  platform::unwatch_file(a->unit);
  const int error = u.stream.file ? platform::close_file(u.stream.file) : 0;
  const std::string name = u.name;
  u.stream = StreamState{};
  u.open_deferred = false;
  u.at_end = false;
  if (error != 0) {
    // Write-back errors of network file systems and quotas surface here; the report names the
    // file, which stays named until the report is written.
    report_context().unit = a->unit;
    return unit_fail(a->err, Failure::platform(error), "close");
  }
  u.name.clear();
  u.named = false;
  if (remove) {
    if (const int removed = platform::remove_file(name.c_str()); removed != 0) {
      return unit_fail(a->err, Failure::platform(removed), "close");
    }
  }
  return 0;
}

Failure switch_to_reading(Unit& u) {
  if (u.access == kReadOnly || u.access == kReadWrite) {
    reposition_for_direction_change(u);
  } else if (!u.named || u.scratch) {
    return Error::cannot_read;
  } else if (reopen_at_same_position(u, platform::OpenMode::read_write)) {
    u.access = kReadWrite;
  } else if (reopen_at_same_position(u, platform::OpenMode::read)) {
    u.access = kReadOnly;
  } else {
    return Error::cannot_read;
  }
  u.last_was_write = false;
  u.writing_started = false;
  return {};
}

Failure switch_to_writing(Unit& u) {
  if (u.access == kWriteOnly || u.access == kReadWrite) {
    reposition_for_direction_change(u);
  } else if (!u.named || u.scratch) {
    return Error::cannot_write;
  } else if (reopen_at_same_position(u, platform::OpenMode::read_write)) {
    u.access = kReadWrite;
  } else {
    return Error::cannot_write;
  }
  u.last_was_write = true;
  return {};
}

Failure unit_write_record(Unit& u, const char* data, std::size_t size) {
  const platform::RecordWrite section;
  if (!u.named) {
    stream_put_record(u.stream, data, size);
    platform::flush(u.stream.file);
    return {};
  }
  if (!u.writing_started) {
    if (const Failure f = start_writing(u)) return f;
  }
  const long long start = platform::tell(u.stream.file);
  int error = stream_put_record(u.stream, data, size);
  if (error == 0) error = stream_write_out(u.stream);
  if (error == 0) {
    platform::set_whole_length(slot_of(u), platform::tell(u.stream.file));
    return {};
  }
  stream_drop_record(u.stream, start);
  return Failure::platform(error);
}

bool read_lone_cr(integer unit) {
  return static_cast<unsigned>(unit) < kMaxUnits && g_units[unit].stream.lone_cr;
}

void connect_stream(int number, std::FILE* stream, const char* name, bool last_was_write) {
  if (!io_initialised()) f_init();
  Unit& u = unit_at(number);
  u = Unit{};
  u.stream.file = stream;
  u.named = name != nullptr;
  if (name) u.name = name;
  u.access = kReadWrite;
  u.last_was_write = last_was_write;
}

void reset_units_for_testing() {
  for (Unit& u : g_units) {
    platform::unwatch_file(slot_of(u));
    if (u.connected() && u.named && u.stream.file) platform::close_file(u.stream.file);
    u = Unit{};
  }
  g_closed_all = false;
}

}  // namespace textio
