// Formatted records: format texts parsed into operations, then applied to the items.
#include "textio/format.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/decimal.h"
#include "textio/frame.h"
#include "textio/io_state.h"
#include "textio/record_buffer.h"
#include "textio/statement.h"
#include "textio/stream.h"
#include "textio/unit.h"

namespace textio {
namespace {

// ---- Statement in progress ------------------------------------------------------------------

struct Item {
  char* address;
  std::size_t length;
};

struct FormattedStatement {
  CompiledFormat format;
  Unit* unit = nullptr;
  bool writing = false;
  int next = 0;                      // the current format operation
  int counters[kMaxFormatOps] = {};  // repeat counters of the open groups and the descriptor
  int depth = 0;                     // counters in use
  long long transferred = 0;         // items transferred by this statement
  // Items transferred when the format last reverted: a reversion that takes no new item would
  // otherwise write empty records for ever.
  long long transferred_at_reversion = -1;
  std::size_t position = 0;  // characters of the output record
  long long steps = 0;       // format operations walked by this statement
};
FormattedStatement g_formatted;

// One line on standard error, ended in CR LF like every record of the layer.
void put_error_line(const char* text, std::size_t size) {
  write_error_text(text, size);
  write_error_text("\n", 1);
}

// An operation a step cannot handle: "<step>, unexpected code: <kind>", the format, abort.
[[noreturn]] void unexpected_code(const char* step, FormatOp op) {
  char line[64];
  const int size =
      std::snprintf(line, sizeof line, "%s, unexpected code: %d", step, static_cast<int>(op));
  put_error_line(line, static_cast<std::size_t>(size));
  sig_die(g_formatted.format.text, 1);
}

[[noreturn]] void too_complicated(const char* text) {
  constexpr char kMessage[] = "format too complicated:";
  put_error_line(kMessage, sizeof kMessage - 1);
  sig_die(text, 1);
}

integer unknown_code(FormatOp op) {
  char line[64];
  const int size =
      std::snprintf(line, sizeof line, "unknown code in do_fio: %d", static_cast<int>(op));
  put_error_line(line, static_cast<std::size_t>(size));
  const ReportContext& context = report_context();
  put_error_line(g_formatted.format.text, static_cast<std::size_t>(context.format_length));
  return fail(Error::bad_format, "do_fio");
}

std::size_t a_width(const FormatItem& op, const Item& item) {
  return op.n == kItemWidth ? item.length : static_cast<std::size_t>(op.n);
}

// Room for n more characters of the output record, or null after reporting 113.
char* output_room(std::size_t n, integer& status) {
  char* room = record_space(g_formatted.position, n);
  if (!room) status = fail(Error::out_of_free_space, "malloc failure");
  return room;
}

integer write_edit(const FormatItem& op, const Item& item) {
  integer status = 0;
  switch (op.op) {
    case FormatOp::a: {
      const std::size_t w = a_width(op, item);
      char* field = output_room(w, status);
      if (!field) return status;
      edit_a_out(item.address, item.length, w, field);
      g_formatted.position += w;
      return 0;
    }
    case FormatOp::f: {
      double value;
      if (item.length == sizeof(float)) {
        float real;
        std::memcpy(&real, item.address, sizeof real);
        value = static_cast<double>(real);
      } else if (item.length == sizeof(double)) {
        std::memcpy(&value, item.address, sizeof value);
      } else {
        return fail(Error::bad_variable_type, "fmt");  // F edits only Reals and doubles
      }
      const auto w = static_cast<std::size_t>(op.n);
      char* field = output_room(w, status);
      if (!field) return status;
      edit_f(value, op.n, op.d, field);
      g_formatted.position += w;
      return 0;
    }
    default:
      unexpected_code("w_ed", op.op);
  }
}

// Aw input. The line end is left pending: the rest of the field reads as blanks. The field's
// first `dropped` characters are read and dropped, the others stored from the item's start.
integer read_edit(const FormatItem& op, const Item& item) {
  if (op.op != FormatOp::a) unexpected_code("rd_ed", op.op);
  Unit& u = *g_formatted.unit;
  const std::size_t w = a_width(op, item);
  const std::size_t dropped = w > item.length ? w - item.length : 0;
  std::size_t i = 0;
  for (; i < w; ++i) {
    const int c = stream_getc(u.stream);
    if (c == EOF) {
      u.at_end = true;
      return fail(Error::end_of_file, "fmt");
    }
    if (c == '\n') {
      stream_ungetc(u.stream, c);
      break;
    }
    if (i >= dropped) item.address[i - dropped] = static_cast<char>(c);
  }
  // Blanks from the line end on (without walking a huge width blank by blank), and after a
  // field narrower than the item.
  const std::size_t stored = i > dropped ? i - dropped : 0;
  std::memset(item.address + stored, ' ', item.length - stored);
  return 0;
}

integer perform_literal(const FormatItem& op) {
  if (!g_formatted.writing) return 0;  // a literal takes nothing from an input record
  if (op.op != FormatOp::literal) unexpected_code("w_ned", op.op);
  const char* text = g_formatted.format.text + op.n;
  integer status = 0;
  char* out = output_room(static_cast<std::size_t>(op.d), status);
  if (!out) return status;
  std::size_t size = 0;
  for (int i = 0; i < op.d; ++i) {
    out[size++] = text[i];
    if (text[i] == op.delimiter) ++i;  // a doubled delimiter gives one character
  }
  g_formatted.position += size;
  return 0;
}

// Skips what is left of the input record, through its line end. False at the end of the file,
// which marks the unit so that its next READ fails at the start.
bool skip_rest_of_record(Unit& u) {
  int c;
  do {
    c = stream_getc(u.stream);
  } while (c != '\n' && c != EOF);
  if (c == EOF) {
    u.at_end = true;
    return false;
  }
  return true;
}

// Hands the output record to the unit; a write that fails is reported under "fmt".
integer write_formatted_record() {
  const Failure f = unit_write_record(*g_formatted.unit, record_data(), g_formatted.position);
  g_formatted.position = 0;
  return f ? fail(f, "fmt") : 0;
}

integer end_record() {
  if (g_formatted.writing) return write_formatted_record();
  skip_rest_of_record(*g_formatted.unit);
  return 0;
}

void push_counter(int n) {
  assert(g_formatted.depth < kMaxFormatOps);
  g_formatted.counters[g_formatted.depth++] = n;
}

// Walks the format from the current operation until `item` is transferred, or, without an item
// (end of statement), until a data edit descriptor with count left or the final ")".
//
// Groups that transfer nothing can loop for ever in effect: (999999999(999999999(''))) walks
// 10^18 operations at the end of its statement. A walk may take kMaxIdleSteps operations without
// taking an item, plus kStepsPerCharacter for every character its literals write; beyond that
// the format is in error (100 "fmt"). So a loop that writes a little and idles at length, such as
// (999992(000('x')9992(000('')))), fails within a few passes, while one that keeps writing runs
// until its record is full. The program's formats need a few operations between items. Whatever
// the mix, a statement walks at most kMaxStatementSteps operations plus kStepsPerItem for every
// item it has transferred, so that work in proportion to its items is never refused.
constexpr long kMaxIdleSteps = 100'000;
constexpr long kStepsPerCharacter = 4;
constexpr long long kMaxStatementSteps = 10'000'000;
constexpr long long kStepsPerItem = 100;

integer walk(const Item* item) {
  FormattedStatement& s = g_formatted;
  long budget = kMaxIdleSteps;
  for (;;) {
    if (--budget < 0 || ++s.steps > kMaxStatementSteps + kStepsPerItem * s.transferred) {
      return fail(Error::bad_format, "fmt");
    }
    const FormatItem& op = s.format.items[s.next];
    switch (op.op) {
      case FormatOp::open:
        ++s.next;
        break;
      case FormatOp::repeat:
        push_counter(op.n);
        ++s.next;
        break;
      case FormatOp::a:
      case FormatOp::f:
        if (s.counters[s.depth - 1] <= 0) {
          --s.depth;
          ++s.next;
          break;
        }
        if (!item) return 0;
        --s.counters[s.depth - 1];
        ++s.transferred;
        return s.writing ? write_edit(op, *item) : read_edit(op, *item);
      case FormatOp::literal: {
        const std::size_t before = s.position;
        if (const integer status = perform_literal(op); status != 0) return status;
        budget += kStepsPerCharacter * static_cast<long>(s.position - before);
        ++s.next;
        break;
      }
      case FormatOp::close:
        if (--s.counters[s.depth - 1] > 0) {
          s.next = op.n;
        } else {
          --s.depth;
          ++s.next;
        }
        break;
      case FormatOp::final:
        s.depth = 0;
        if (!item) return 0;
        // A format that takes no item (no data edit descriptor, or none after the reversion
        // point) leaves the item untouched.
        if (s.transferred == 0 || s.transferred == s.transferred_at_reversion) return 0;
        s.transferred_at_reversion = s.transferred;
        if (const integer status = end_record(); status != 0) return status;
        s.next = op.n;
        break;
      default:
        return unknown_code(op.op);
    }
  }
}

// Start, step 3: a fresh statement state and the compiled format. 0, or the status of a format
// that cannot be parsed; a format too complicated to compile ends the run here.
integer compile_statement_format(const cilist* list, Unit& u, bool writing) {
  FormattedStatement& s = g_formatted;
  s.unit = &u;
  s.writing = writing;
  s.next = 0;
  s.depth = 0;
  s.transferred = 0;
  s.transferred_at_reversion = -1;
  s.position = 0;
  s.steps = 0;
  switch (parse_format(list->format, s.format)) {
    case ParseStatus::ok:
      return 0;
    case ParseStatus::bad_format:
      return fail(Error::bad_format, "startio");
    case ParseStatus::bad_string:
      return fail(Error::bad_format, "bad string");
    case ParseStatus::too_complicated:
      too_complicated(list->format);
  }
  return 0;
}

// Start, step 4: the unit turned to the statement's direction; a READ on a unit already at its
// end fails here.
integer turn_unit(Unit& u, bool writing) {
  if (writing) {
    if (u.last_was_write) return 0;
    const Failure f = switch_to_writing(u);
    return f ? fail(f, "write start") : 0;
  }
  if (u.last_was_write) {
    if (const Failure f = switch_to_reading(u)) return fail(f, "read start");
  }
  return u.at_end ? fail(Error::end_of_file, "read start") : 0;
}

integer start(const cilist* list, bool writing) {
  begin_statement(list, writing);
  if (const integer status = connect_statement_unit(list, true); status != 0) return status;
  Unit& u = *current_statement().unit;
  if (const integer status = compile_statement_format(list, u, writing); status != 0) {
    return status;
  }
  if (const integer status = open_statement_stream(u, writing); status != 0) return status;
  return turn_unit(u, writing);
}

void clear_format() {
  report_context().format = nullptr;
  report_context().format_length = 0;
}

}  // namespace

// ---- F and A editing ------------------------------------------------------------------------

void edit_f(double value, int w, int d, char* field) {
  bool sign = false;
  if (value < 0) {
    sign = true;
    value = -value;
  } else if (value == 0) {
    value = 0.0;  // -0.0 becomes +0.0
  }
  constexpr int kMaxDigits = 344;
  long long extra_zeros = 0;
  if (d > kMaxDigits) {
    extra_zeros = d - kMaxDigits;
    d = kMaxDigits;
  }
  // The largest double has 309 digits before the point; 344 more after it.
  char text[700];
  // The exact short path gives the same text as the library's conversion, several times faster;
  // it declines what it does not handle.
  int converted = fixed_decimal(value, d, text);
  if (converted >= 0) {
    text[converted] = '\0';
  } else if (std::isnan(value) || std::isinf(value)) {
    // Written by this layer, the same on every platform, where the C libraries differ ("nan",
    // "-nan", "1.#QNAN0"); these are the texts of the GNU C library's conversion.
    const char* special = std::isinf(value) ? "inf" : std::signbit(value) ? "-nan" : "nan";
    converted = static_cast<int>(std::strlen(special));
    std::memcpy(text, special, static_cast<std::size_t>(converted) + 1);
  } else {
    converted = std::snprintf(text, sizeof text, "%#.*f", d, value);
  }
  assert(converted > 0 && static_cast<std::size_t>(converted) < sizeof text);
  const auto size = static_cast<std::size_t>(converted);
  if (sign && std::strspn(text, "0.") == size) sign = false;

  const long long needed = static_cast<long long>(size) + (sign ? 1 : 0) + extra_zeros;
  std::size_t skip = 0;  // leading characters of the text left out
  if (needed > w) {
    if (text[0] != '0' || needed - 1 != w) {
      std::memset(field, '*', static_cast<std::size_t>(w));
      return;
    }
    skip = 1;
  }
  const auto blanks = static_cast<std::size_t>(w - (needed - static_cast<long long>(skip)));
  char* out = field;
  std::memset(out, ' ', blanks);
  out += blanks;
  if (sign) *out++ = '-';
  std::memcpy(out, text + skip, size - skip);
  out += size - skip;
  std::memset(out, '0', static_cast<std::size_t>(extra_zeros));
}

std::string write_f(double value, int w, int d) {
  std::string field(static_cast<std::size_t>(w), '?');
  edit_f(value, w, d, field.data());
  return field;
}

void edit_a_out(const char* item, std::size_t length, std::size_t w, char* field) {
  if (w > length) {
    std::memset(field, ' ', w - length);
    std::memcpy(field + (w - length), item, length);
  } else {
    std::memcpy(field, item, w);
  }
}

// ---- Statements -----------------------------------------------------------------------------

integer s_wsfe(const cilist* list) { return start(list, true); }
integer s_rsfe(const cilist* list) { return start(list, false); }

integer do_fio(const integer* count, char* address, ftnlen length) {
  const auto size = static_cast<std::size_t>(length > 0 ? length : 0);
  for (integer i = 0; i < *count; ++i) {
    const Item item{address + static_cast<std::size_t>(i) * size, size};
    if (const integer status = walk(&item); status != 0) return status;
  }
  return 0;
}

integer e_wsfe() {
  if (const integer status = walk(nullptr); status != 0) return status;
  if (const integer status = write_formatted_record(); status != 0) return status;
  clear_format();
  end_statement();
  return 0;
}

integer e_rsfe() {
  if (const integer status = walk(nullptr); status != 0) return status;
  const integer status = skip_rest_of_record(*g_formatted.unit) ? 0 : -1;
  clear_format();
  end_statement();
  return status;
}

}  // namespace textio
