// Shared I/O state: the state word and the report context. Every statement keeps them up to date;
// the fatal report reads them.
#ifndef TEXTIO_IO_STATE_H_
#define TEXTIO_IO_STATE_H_

namespace textio {

// I/O state word. Initialised is set by f_init and never cleared; in progress is set by every
// READ or WRITE start and cleared by its end, by every failure and by the final closing.
bool io_initialised();
void set_io_initialised();
bool io_in_progress();
void set_io_in_progress();
void clear_io_in_progress();

// What the fatal report says about the I/O state. Statement starts and OPEN keep it up to date.
struct ReportContext {
  int unit = -1;                 // current unit; -1 before the first statement
  const char* format = nullptr;  // last format text, or null
  int format_length = 0;         // characters of it shown in the report
  bool reading = false;          // "reading" / "writing"
  bool sequential = false;       // "sequential" / "direct"
  bool formatted = false;        // "formatted" / "unformatted"
  bool external = false;         // "external" / "internal"
};
ReportContext& report_context();

// A list-directed statement has no format text; the report shows "list io" in its place.
inline void note_list_io_format(ReportContext& context) {
  static constexpr char kListIo[] = "list io";
  context.format = kListIo;
  context.format_length = sizeof kListIo - 1;
}

// Test support: the state word and the report context as at process start.
void reset_io_state_for_testing();

}  // namespace textio

#endif  // TEXTIO_IO_STATE_H_
