// Statement protocol: the start, the failure rule and the end that every READ and WRITE shares.
#include "textio/statement.h"

#include <cassert>

#include "textio/format_parse.h"
#include "textio/frame.h"
#include "textio/io_state.h"

namespace textio {
namespace {

// The statement in progress: begin_statement resets it, fail() reads its err and end labels, and
// connect_statement_unit sets its unit.
Statement g_statement;

void note_statement_start(const cilist* list, bool writing) {
  ReportContext& context = report_context();
  context.reading = !writing;
  context.formatted = true;
  context.external = true;
  // A null format marks a list-directed statement; only the formatted branch sets "sequential".
  if (list->format) {
    context.format = list->format;
    context.format_length = format_report_length(list->format);
    context.sequential = true;
  } else {
    note_list_io_format(context);
  }
}

}  // namespace

Statement& current_statement() { return g_statement; }

integer fail(Failure f, const char* word) {
  // A nonzero err or end label means the statement has a branch for that case, so the failure
  // returns instead of ending the run.
  return status_or_fatal(f, word, {.err = g_statement.err != 0, .end = g_statement.end != 0});
}

void begin_statement(const cilist* list, bool writing) {
  if (!io_initialised()) f_init();
  if (io_in_progress()) f__fatal(Error::io_recursion, "I/O recursion");
  set_io_in_progress();
  // Cleared before the new flags are copied, so an earlier statement's lio and unit do not carry
  // over.
  g_statement = Statement{};
  g_statement.err = list->err;
  g_statement.end = list->end;
  note_statement_start(list, writing);
}

integer connect_statement_unit(const cilist* list, bool formatted) {
  const char* const word = formatted ? "startio" : "stler";
  // The unsigned cast turns a negative unit such as -1 into a huge value, so one comparison
  // rejects both ends of the range.
  if (static_cast<unsigned>(list->unit) >= kMaxUnits) return fail(Error::illegal_unit, word);
  if (list->rec != 0) return fail(Error::direct_io_not_allowed, word);
  report_context().unit = list->unit;
  Unit& u = unit_at(list->unit);
  if (!u.connected()) {
    // A unit never opened is connected to fort.N, as an OPEN without a file name would.
    const olist implicit{.err = 1, .unit = list->unit, .access = "s", .form = "f"};
    // err = 1 makes open_unit return a status instead of ending the run, so the failure is
    // reported here under the statement's own word.
    if (open_unit(&implicit) != 0) {
      return formatted ? fail(Error::implicit_open_failed, "sfe")
                       : fail(Error::formatted_io_not_allowed, "lio");
    }
  }
  if (!u.formatted) {
    return formatted ? fail(Error::formatted_io_not_allowed, "sfe")
                     : fail(Error::unformatted_io_not_allowed, "lio");
  }
  g_statement.unit = &u;
  return 0;
}

integer open_statement_stream(Unit& u, bool writing) {
  const Failure f = open_deferred_stream(u, writing);
  return f ? fail(f, "open") : 0;
}

void end_statement() { clear_io_in_progress(); }

integer do_lio(const integer* type, const integer* count, char* address, ftnlen length) {
  assert(g_statement.lio && "do_lio outside a list-directed statement");
  // The assert only holds in debug builds; without it a null lio would be called.
  return g_statement.lio(type, count, address, length);
}

void reset_io_for_testing() {
  reset_units_for_testing();
  reset_io_state_for_testing();
  g_statement = Statement{};
  reset_frame_for_testing();
}

}  // namespace textio
