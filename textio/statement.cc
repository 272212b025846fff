// Statement protocol: the start, the failure rule and the end that every READ and WRITE shares.
#include "textio/statement.h"

#include <cassert>

#include "textio/frame.h"
#include "textio/io_state.h"

namespace textio {
namespace {

Statement g_statement;

}  // namespace

Statement& current_statement() { return g_statement; }

integer fail(integer n, const char* word) {
  const bool has_branch = n == -1 ? g_statement.end != 0 : g_statement.err != 0;
  if (!has_branch) f__fatal(n, word);
  clear_io_in_progress();
  return n;
}

integer fail_os(int code, const char* word) {
  if (g_statement.err == 0) f__fatal_os(code, word);
  clear_io_in_progress();
  return code;
}

void begin_statement(const cilist* list) {
  if (!io_initialised()) f_init();
  if (io_in_progress()) f__fatal(131, "I/O recursion");
  set_io_in_progress();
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
  Unit& u = unit_at(list->unit);
  if (!u.connected()) {
    // A unit never opened is connected to fort.N, as an OPEN without a file name would.
    const olist implicit{.err = 1, .unit = list->unit, .access = "s", .form = "f"};
    if (open_unit(&implicit) != 0) {
      return formatted ? fail(114, "sfe") : fail(102, "lio");
    }
  }
  if (!u.formatted) return formatted ? fail(102, "sfe") : fail(103, "lio");
  g_statement.unit = &u;
  return 0;
}

integer open_statement_stream(Unit& u, bool writing) {
  const int error = open_deferred_stream(u, writing);
  return error == 0 ? 0 : fail_os(error, "open");
}

void end_statement() { clear_io_in_progress(); }

integer do_lio(const integer* type, const integer* count, char* address, ftnlen length) {
  assert(g_statement.lio && "do_lio outside a list-directed statement");
  return g_statement.lio(type, count, address, length);
}

void reset_io_for_testing() {
  reset_units_for_testing();
  reset_io_state_for_testing();
  g_statement = Statement{};
  reset_frame_for_testing();
}

}  // namespace textio
