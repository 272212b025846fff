// List-directed input: free-form values read from a unit into Integer, Real and
// character items.
#include "textio/list_in.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "textio/io_state.h"
#include "textio/list_scan.h"
#include "textio/statement.h"
#include "textio/stream.h"
#include "textio/unit.h"

namespace textio {
namespace {

// The reader's state from s_rsle to the end of the statement; one per process.
struct Reader {
  // Items still to take the current value; 0: the next item scans afresh.
  std::int32_t pending = 0;
  ValueKind kind = ValueKind::none;
  double number = 0.0;
  // The current character value; a new value releases it and starts afresh.
  CharStore text;
  bool slash = false;  // a slash ended the list: later items stay unchanged
  bool eof = false;    // end of file met in this statement
  int read_errno = 0;  // a read error met in this statement, not yet reported
};
Reader g_reader;

// The characters of the statement's unit, straight from its buffered stream.
// The first end of file sets the unit's at-end mark, and from then on every
// read sees end of file without touching the stream (a console does not ask for
// more after its end). A read error also ends the scanning like an end of file;
// its errno is kept, and reported before anything else.
class UnitSource {
 public:
  explicit UnitSource(Unit& u) : u_(u) {}

  int get() {
    if (u_.at_end || g_reader.read_errno != 0) return EOF;
    const int c = stream_getc(u_.stream);
    if (c == EOF) {
      if (stream_read_error(u_.stream)) {
        g_reader.read_errno = errno != 0 ? errno : EIO;
      } else {
        u_.at_end = true;
        g_reader.eof = true;
      }
    }
    return c;
  }
  void unget(int c) { stream_ungetc(u_.stream, c); }

 private:
  Unit& u_;
};

integer report_read_error(Unit& u) {
  const int n = g_reader.read_errno;
  g_reader.read_errno = 0;
  stream_clear_error(u.stream);
  return fail(Failure::platform(n), "list in");
}

// An end of file (or a read error that looked like one) where a value was
// wanted.
integer stream_ended(Unit& u) {
  if (g_reader.read_errno != 0) return report_read_error(u);
  return fail(Error::end_of_file, "list in");
}

integer scan_failed(Unit& u, const ScanStatus& s) {
  if (g_reader.read_errno != 0) return report_read_error(u);
  if (s.error == Error::end_of_file) {
    // End of file inside quotes ends the statement with -1 even without an end
    // branch.
    end_statement();
    return -1;
  }
  return fail(s.error, s.word);
}

// Skips blanks, tabs and line ends up to a value. A comma there is a null value
// (one item), a slash ends the list. Returns 0, or the status of an end of
// file.
integer scan_to_value(UnitSource& in, Unit& u, bool& value_follows) {
  value_follows = false;
  for (;;) {
    const int c = in.get();
    if (c == EOF) return stream_ended(u);
    if (is_blank(c) || c == '\n') continue;
    if (c == ',') {
      g_reader.pending = 1;
    } else if (c == '/') {
      g_reader.slash = true;
    } else {
      in.unget(c);
      value_follows = true;
    }
    return 0;
  }
}

// One comma right after a value (blanks around it allowed) is its separator.
// Only the last of r repeated items takes it, so that "3*," gives three nulls
// and not a fourth.
void skip_separator(UnitSource& in) {
  int c = in.get();
  while (is_blank(c)) c = in.get();
  if (c == ',' && g_reader.pending <= 1) return;
  in.unget(c);
}

// Characters of a character value kept beyond the item's length, for a repeated value whose
// later items are longer (34*t fills a title of 9 characters, then 33 of 10). The rest of a
// longer value is read past without being kept, so that memory stays flat.
constexpr std::size_t kKeptBeyondItem = 256;

integer read_value(UnitSource& in, Unit& u, integer type, ftnlen length) {
  if (type == kTypeCharacter) {
    const auto item = static_cast<std::size_t>(length > 0 ? length : 0);
    const CharScan r = scan_character(in, g_reader.text, item + kKeptBeyondItem);
    if (!r.status.ok()) return scan_failed(u, r.status);
    g_reader.kind = r.kind;
    g_reader.pending = r.repeat;
  } else {
    const NumberScan r = scan_number(in, type == kTypeInteger);
    if (!r.status.ok()) return scan_failed(u, r.status);
    g_reader.kind = r.kind;
    g_reader.number = r.value;
    g_reader.pending = r.repeat;
  }
  return 0;
}

// Truncation toward zero; a value beyond the Integer range takes the nearest
// end of it.
std::int32_t to_integer(double v) {
  const double t = std::trunc(v);
  if (!(t >= double{INT32_MIN})) return INT32_MIN;
  if (t > double{INT32_MAX}) return INT32_MAX;
  return static_cast<std::int32_t>(t);
}

void store(integer type, char* item, ftnlen length) {
  const auto size = static_cast<std::size_t>(length > 0 ? length : 0);
  if (g_reader.kind == ValueKind::none) return;
  if (type == kTypeCharacter) {
    const char* text = g_reader.text.data();
    std::size_t n = g_reader.text.size();
    if (const void* nul = std::memchr(text, '\0', n))
      n = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    if (n > size) n = size;
    if (n > 0) std::memcpy(item, text, n);
    std::memset(item + n, ' ', size - n);
  } else if (type == kTypeReal) {
    // The nearest float to the double, ties to even: never straight from text.
    const auto f = static_cast<float>(g_reader.number);
    std::memcpy(item, &f, sizeof f);
  } else {
    const std::int32_t i = to_integer(g_reader.number);
    std::memcpy(item, &i, sizeof i);
  }
}

// A pending value reused for an item of the other kind has no meaning: number
// into character or character into a number.
bool kind_mismatch(integer type) {
  if (g_reader.kind == ValueKind::number) return type == kTypeCharacter;
  if (g_reader.kind == ValueKind::character) return type != kTypeCharacter;
  return false;
}

// Reads one element into `item`: scanning, the value (new, null or repeated),
// its separator, the store. Returns 0 to go on (also after a slash), or the
// status that ends the transfer.
integer read_element(UnitSource& in, Unit& u, integer type, char* item, ftnlen length) {
  if (g_reader.pending == 0) {
    g_reader.kind = ValueKind::none;
    bool value_follows = false;
    if (const integer s = scan_to_value(in, u, value_follows); s != 0) return s;
    if (g_reader.slash) return 0;
    if (value_follows) {
      if (const integer s = read_value(in, u, type, length); s != 0) return s;
      skip_separator(in);
    }
  } else {
    if (kind_mismatch(type)) return fail(kBadRepeat.error, kBadRepeat.word);
    skip_separator(in);
  }
  if (g_reader.read_errno != 0) return report_read_error(u);
  store(type, item, length);
  if (g_reader.pending > 0) --g_reader.pending;
  return 0;
}

}  // namespace

integer read_list_items(const integer* type, const integer* count, char* address, ftnlen length) {
  if (*type != kTypeInteger && *type != kTypeReal && *type != kTypeCharacter) {
    return fail(Error::bad_variable_type, "list in");
  }
  Unit& u = *current_statement().unit;
  UnitSource in(u);
  for (integer i = 0; i < *count; ++i, address += length) {
    if (g_reader.slash) return 0;
    if (g_reader.eof) return fail(Error::end_of_file, "list in");
    if (const integer s = read_element(in, u, *type, address, length); s != 0) return s;
  }
  return 0;
}

integer s_rsle(const cilist* list) {
  begin_statement(list, /*writing=*/false);
  if (const integer s = connect_statement_unit(list, /*formatted=*/false); s != 0) return s;
  current_statement().lio = read_list_items;
  Unit& u = *current_statement().unit;
  if (const integer s = open_statement_stream(u, /*writing=*/false); s != 0) return s;

  g_reader.pending = 0;
  g_reader.kind = ValueKind::none;
  g_reader.slash = false;
  g_reader.eof = false;
  g_reader.read_errno = 0;

  if (u.last_was_write) {
    if (const Failure f = switch_to_reading(u)) return fail(f, "read start");
  }
  if (u.at_end) return fail(Error::end_of_file, "read start");
  return 0;
}

integer e_rsle() {
  end_statement();
  Unit* u = current_statement().unit;
  if (u == nullptr || !u->connected() || u->at_end) return 0;
  // The rest of the record is dropped; a file that ends before its line end
  // gives -1, whatever the control list says, and the next statement meets the
  // end at its start.
  UnitSource in(*u);
  for (;;) {
    const int c = in.get();
    if (c == '\n') return 0;
    if (c == EOF) {
      if (g_reader.read_errno != 0) return report_read_error(*u);
      return -1;
    }
  }
}

}  // namespace textio
