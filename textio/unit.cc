// Unit table: maps unit numbers to open files, and carries the statement protocol.
#include "textio/unit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

#include "textio/frame.h"
#include "textio/stream.h"

namespace textio {

// OPEN proper. The implicit open of fort.N by a statement start uses it directly: that statement
// already holds the in-progress mark, which refuses an OPEN made by the program itself.
static integer open_unit(const olist* a);

namespace {

Unit g_units[kMaxUnits];
bool g_initialised = false;
bool g_in_progress = false;
bool g_closed_all = false;  // f_exit has run
Statement g_statement;

void connect_console(int number, std::FILE* stream, bool last_was_write) {
  Unit& u = g_units[number];
  u = Unit{};
  u.stream = stream;
  u.seekable = !::isatty(::fileno(stream));
  u.last_was_write = last_was_write;
}

void forget_push_back(Unit& u) {
  u.pushed = -1;
  u.pushed_bytes = 0;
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
  if (std::fflush(u.stream) != 0) return unit_fail(err, 111, "endfile");
  const long position = std::ftell(u.stream);
  struct stat st;
  if (position < 0 || ::fstat(::fileno(u.stream), &st) != 0) {
    return unit_fail(err, 111, "endfile");
  }
  if (position >= st.st_size) return 0;
  if (::ftruncate(::fileno(u.stream), position) != 0) return unit_fail(err, 111, "endfile");
  return 0;
}

// Replaces the unit's stream by a new one on the same file, at the same position. The old
// stream is kept when the new one cannot be had, so a failed switch loses nothing.
bool reopen_at_same_position(Unit& u, const char* mode) {
  const long position = unit_tell(u);
  std::fflush(u.stream);
  std::FILE* fresh = std::fopen(u.name.c_str(), mode);
  if (!fresh) return false;
  std::fclose(u.stream);
  u.stream = fresh;
  forget_push_back(u);
  if (position > 0) std::fseek(fresh, position, SEEK_SET);
  return true;
}

// A stream open for update must be positioned between a write and a read (and back).
void reposition_for_direction_change(Unit& u) {
  if (!u.named) return;
  const long position = unit_tell(u);
  forget_push_back(u);
  if (position >= 0) std::fseek(u.stream, position, SEEK_SET);
}

}  // namespace

Unit& unit_at(int number) {
  assert(number >= 0 && number < kMaxUnits);
  return g_units[number];
}

bool io_initialised() { return g_initialised; }
bool io_in_progress() { return g_in_progress; }
void clear_io_in_progress() { g_in_progress = false; }
Statement& current_statement() { return g_statement; }

void f_init() {
  if (g_in_progress) f__fatal(131, "I/O recursion");
  g_initialised = true;
  connect_console(0, stderr, true);
  connect_console(5, stdin, false);
  connect_console(6, stdout, true);
}

void f_exit() {
  if (!g_initialised) return;
  g_in_progress = false;
  if (g_closed_all) return;
  g_closed_all = true;
  for (integer n = 0; n < kMaxUnits; ++n) {
    const cllist close_list{1, n, nullptr};
    f_clos(&close_list);
  }
}

integer fail(integer n, const char* word) {
  const bool has_branch = n == -1 ? g_statement.end != 0 : g_statement.err != 0;
  if (!has_branch) f__fatal(n, word);
  g_in_progress = false;
  return n;
}

void begin_statement(const cilist* list) {
  if (!g_initialised) f_init();
  if (g_in_progress) f__fatal(131, "I/O recursion");
  g_in_progress = true;
  g_statement = Statement{};
  g_statement.err = list->err;
  g_statement.end = list->end;
  g_statement.unit_number = list->unit;
}

integer connect_statement_unit(const cilist* list, bool formatted) {
  if (static_cast<unsigned>(list->unit) >= kMaxUnits) {
    return fail(101, formatted ? "startio" : "stler");
  }
  report_context().unit = list->unit;
  Unit& u = g_units[list->unit];
  if (!u.connected()) {
    // A unit never opened is connected to fort.N, as an OPEN without a file name would.
    const olist implicit{1, list->unit, nullptr, 0, nullptr, "s", "f", 0, nullptr};
    if (open_unit(&implicit) != 0) {
      return formatted ? fail(114, "sfe") : fail(102, "lio");
    }
  }
  if (!u.formatted) return formatted ? fail(102, "sfe") : fail(103, "lio");
  g_statement.unit = &u;
  return 0;
}

integer switch_to_reading(Unit& u) {
  if (u.access == kReadOnly || u.access == kReadWrite) {
    reposition_for_direction_change(u);
  } else if (!u.named) {
    return 126;
  } else if (reopen_at_same_position(u, "r+")) {
    u.access = kReadWrite;
  } else if (reopen_at_same_position(u, "r")) {
    u.access = kReadOnly;
  } else {
    return 126;
  }
  u.last_was_write = false;
  return 0;
}

integer switch_to_writing(Unit& u) {
  if (u.access == kWriteOnly || u.access == kReadWrite) {
    reposition_for_direction_change(u);
  } else if (!u.named) {
    return 127;
  } else if (reopen_at_same_position(u, "r+")) {
    u.access = kReadWrite;
  } else {
    return 127;
  }
  u.last_was_write = true;
  return 0;
}

void end_statement() { g_in_progress = false; }

integer f_open(const olist* a) {
  if (!g_initialised || g_in_progress) f_init();
  return open_unit(a);
}

static integer open_unit(const olist* a) {
  if (static_cast<unsigned>(a->unit) >= kMaxUnits) return unit_fail(a->err, 101, "open");
  report_context().unit = a->unit;
  report_context().external = true;
  Unit& u = g_units[a->unit];

  if (u.connected()) {
    const bool same_name = a->file && u.named && u.name.size() == static_cast<std::size_t>(a->filelen) &&
                           std::memcmp(u.name.data(), a->file, u.name.size()) == 0;
    if (same_name) return 0;
    const cllist keep{a->err, a->unit, nullptr};
    if (const integer status = f_clos(&keep); status != 0) return status;
  }
  u.formatted = true;

  std::string name;
  if (a->file) {
    std::size_t length = a->filelen > 0 ? static_cast<std::size_t>(a->filelen) : 0;
    while (length > 0 && a->file[length - 1] == ' ') --length;
    name.assign(a->file, length);
    if (name.empty()) {
      u.name.clear();
      u.named = true;
      return unit_fail(a->err, 107, "open");
    }
  } else {
    name = "fort." + std::to_string(a->unit);
  }

  u.at_end = false;
  u.last_was_write = false;
  u.stream = nullptr;
  u.access = kReadWrite;
  forget_push_back(u);
  u.name = name;
  u.named = true;

  // An existing file is read and written in place from its start; a missing one is created.
  if ((u.stream = std::fopen(u.name.c_str(), "r+")) != nullptr) {
    u.access = kReadWrite;
  } else if ((u.stream = std::fopen(u.name.c_str(), "r")) != nullptr) {
    u.access = kReadOnly;
  } else if ((u.stream = std::fopen(u.name.c_str(), "w")) != nullptr) {
    u.access = kWriteOnly;
    u.last_was_write = true;
  } else {
    return unit_fail(a->err, errno, "open");
  }
  u.seekable = !::isatty(::fileno(u.stream));
  return 0;
}

integer f_clos(const cllist* a) {
  if (g_in_progress) f__fatal(131, "I/O recursion");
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
    std::fclose(u.stream);
    u.name.clear();
    u.named = false;
  } else {
    // Console streams stay open for the process; only what is buffered goes out now, so that
    // nothing written to a redirected console is lost when the run then aborts.
    std::fflush(u.stream);
  }
  u.stream = nullptr;
  u.at_end = false;
  forget_push_back(u);
  return 0;
}

integer do_lio(const integer* type, const integer* count, char* address, ftnlen length) {
  assert(g_statement.lio && "do_lio outside a list-directed statement");
  return g_statement.lio(type, count, address, length);
}

void s_copy(char* a, const char* b, ftnlen la, ftnlen lb) {
  if (la <= 0) return;
  const ftnlen n = lb < la ? (lb > 0 ? lb : 0) : la;
  std::memmove(a, b, static_cast<std::size_t>(n));
  std::memset(a + n, ' ', static_cast<std::size_t>(la - n));
}

void connect_stream(int number, std::FILE* stream, const char* name, bool last_was_write) {
  if (!g_initialised) f_init();
  Unit& u = unit_at(number);
  u = Unit{};
  u.stream = stream;
  u.named = name != nullptr;
  if (name) u.name = name;
  u.seekable = !::isatty(::fileno(stream));
  u.access = kReadWrite;
  u.last_was_write = last_was_write;
}

void reset_io_for_testing() {
  for (Unit& u : g_units) {
    if (u.connected() && u.named) std::fclose(u.stream);
    u = Unit{};
  }
  g_initialised = false;
  g_in_progress = false;
  g_closed_all = false;
  g_statement = Statement{};
  reset_frame_for_testing();
}

}  // namespace textio
