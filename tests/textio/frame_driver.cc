// Test driver: the run-time frame with a main program that performs one scripted scene, chosen by
// the first argument, so that tests can watch the process end (reports, signals, STOP, closing).
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/frame.h"
#include "textio/io.h"
#include "textio/platform.h"
#include "textio/statement.h"
#include "textio/stream.h"
#include "textio/unit.h"

namespace {

using namespace textio;

const char* arg(int i) { return i < f_argc() ? f_argv()[i] : ""; }

// OPEN of unit 11 on a name given as a 30-character field, as the program passes it.
void open_unit_11(const char* name) {
  constexpr integer kFieldLength = 30;  // the program's file-name variables' length
  char field[kFieldLength];
  s_copy(field, name, kFieldLength, static_cast<ftnlen>(std::strlen(name)));
  const olist open_list{.unit = 11, .file = field, .filelen = kFieldLength};
  f_open(&open_list);
}

// What a formatted READ of the console leaves in the report context.
void as_after_formatted_read() {
  ReportContext& c = report_context();
  c.reading = true;
  c.sequential = true;
  c.formatted = true;
  c.external = true;
  c.format = nullptr;
}

// A record to unit 11, as a formatted WRITE hands it over: a failure is the fatal report.
void write_record_to_unit_11(const char* text) {
  Unit& u = unit_at(11);
  if (!u.last_was_write && switch_to_writing(u)) f__fatal(Error::cannot_write, "write start");
  if (const Failure f = unit_write_record(u, text, std::strlen(text))) f__fatal(f, "fmt");
}

void fatal_again(int n, const char*) {
  static bool once = false;
  if (n != 0 || once) return;  // only once the first report has reached its end
  once = true;
  f__fatal(-1, "again");
}

}  // namespace

void MAIN__() {
  const std::string scene = arg(1);
  if (scene == "stop") {
    s_stop(arg(2), static_cast<ftnlen>(std::strlen(arg(2))));
  } else if (scene == "fatal") {  // fatal <n> <word>: a report before any statement
    f__fatal(std::atoi(arg(2)), arg(3));
  } else if (scene == "open") {  // open <name>: OPEN after a file-name READ, then stop
    as_after_formatted_read();
    open_unit_11(arg(2));
    const char* mode = arg(3);
    if (std::strcmp(mode, "read-eof") == 0) {  // the record READ meets the end at its first value
      static const cilist kRecordRead{.unit = 11};
      begin_statement(&kRecordRead, /*writing=*/false);
      connect_statement_unit(&kRecordRead, false);
      Unit& u = unit_at(11);
      if (u.last_was_write && switch_to_reading(u)) fail(Error::cannot_read, "read start");
      if (stream_getc(u.stream) == EOF) fail(Error::end_of_file, "list in");
    } else if (std::strcmp(mode, "write") == 0) {  // the header WRITE
      report_context().reading = false;
      report_context().format = "(100(A10))";
      report_context().format_length = 10;
      write_record_to_unit_11(arg(4));
    }
    s_stop("", 0);
  } else if (scene == "write-and-signal") {  // write <text> to <name>, then signal <sig>
    open_unit_11(arg(2));
    write_record_to_unit_11(arg(3));
    std::raise(std::atoi(arg(4)));
    s_stop("not reached", 11);
  } else if (scene == "write-and-fatal") {  // write <text> to <name>, then a fatal report
    open_unit_11(arg(2));
    write_record_to_unit_11(arg(3));
    f__fatal(113, "malloc failure");
  } else if (scene == "fault") {  // fault <open|write|close> <errno> <name>: OPEN, a record, CLOSE
    const std::string operation = arg(2);
    as_after_formatted_read();
    report_context().reading = false;
    platform::inject_fault_for_testing(operation == "open"    ? platform::Fault::open
                                       : operation == "write" ? platform::Fault::write
                                                              : platform::Fault::close,
                                       std::atoi(arg(3)));
    open_unit_11(arg(4));
    write_record_to_unit_11("row 1");
    static constexpr cllist kClose{.unit = 11};
    f_clos(&kClose);
  } else if (scene == "recursion") {
    const cilist list{.unit = 6};
    begin_statement(&list, /*writing=*/true);
    begin_statement(&list, /*writing=*/true);
  } else if (scene == "fatal-twice") {
    set_fatal_hook(fatal_again);
    f__fatal(-1, "list in");
  } else if (scene == "console-then-fatal") {  // console output stays when the run aborts
    unit_write_record(unit_at(6), "to the console", 14);
    f__fatal(-1, "fmt");
  }
  s_stop("", 0);
}
