// Run-time frame: STOP, signal handlers and the fatal report.
#include "textio/frame.h"

#include <cstdio>
#include <cstring>

#include "textio/io.h"
#include "textio/unit.h"

namespace textio {
namespace {

bool g_dying = false;
FatalHook g_hook = nullptr;
int g_argc = 0;
char** g_argv = nullptr;

void put_error_text(const std::string& text) { write_error_text(text.data(), text.size()); }

// The handlers do only async-signal-safe work. Every record has gone out as it ended, so nothing
// is pending: cutting each file being written back to its last whole record is all the closing
// they need, and the process then ends at once.
[[noreturn]] void die_in_handler(const char* message, bool kill) {
  write_error_text(message, std::strlen(message));
  write_error_text("\n", 1);
  platform::cut_watched_files();
  if (kill) platform::abort_process();
  platform::exit_now(1);
}

[[noreturn]] void sigfdie() { die_in_handler("Floating Exception", true); }
[[noreturn]] void sigidie() { die_in_handler("IOT Trap", true); }
[[noreturn]] void sigindie() { die_in_handler("Interrupt", false); }
[[noreturn]] void sigtdie() { die_in_handler("Killed", false); }

void on_termination(platform::Termination why) {
  switch (why) {
    case platform::Termination::floating_point:
      sigfdie();
    case platform::Termination::abort:
      sigidie();
    case platform::Termination::interrupt:
      sigindie();
    case platform::Termination::terminate:
      sigtdie();
    case platform::Termination::hangup:
    case platform::Termination::quit:
    case platform::Termination::broken_pipe:
      // The signal's own status and message, with the files cut to whole records first.
      platform::cut_watched_files();
      platform::end_by_default_action(why);
  }
  platform::end_by_default_action(why);
}

// The rest of a report after its first line: the state lines, the final closing, abort.
[[noreturn]] void finish_report() {
  if (g_dying) {
    // A failure while reporting a failure: stop at once. The abort handler still cuts the files.
    put_error_text("(f__fatal already called, aborting.)");
    platform::abort_through_handler();
  }
  g_dying = true;
  if (io_initialised()) {
    const char* name = nullptr;
    const ReportContext& context = report_context();
    if (context.unit >= 0 && context.unit < kMaxUnits) {
      const Unit& u = unit_at(context.unit);
      if (u.named) name = u.name.c_str();
    }
    put_error_text(fatal_state_lines(context, name));
  }
  clear_io_in_progress();
  sig_die(" IO", 1);
}

}  // namespace

// Standard error is a console unit like the others: its lines end in CR LF. Written unbuffered,
// so that a signal handler can use it too.
void write_error_text(const char* text, std::size_t size) {
  const char* p = text;
  const char* end = text + size;
  while (p < end) {
    const char* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
    platform::write_error(p, static_cast<std::size_t>(stop - p));
    if (!lf) break;
    platform::write_error("\r\n", 2);
    p = lf + 1;
  }
}

namespace {

std::string platform_line(int code, const char* s) {
  return std::string(s) + ": " + std::strerror(code) + "\n";
}

}  // namespace

integer status_or_fatal(Failure f, const char* word, Branches branches) {
  const bool has_branch = f.is_end_of_file() ? branches.end : branches.err;
  if (!has_branch) f__fatal(f, word);
  clear_io_in_progress();
  return f.code();
}

std::string fatal_first_line(Failure f, const char* s) {
  return f.from_platform() ? platform_line(f.code(), s) : fatal_first_line(f.code(), s);
}

std::string fatal_first_line(int n, const char* s) {
  if (n >= 0 && n <= 99) return platform_line(n, s);
  std::string line = s;
  if (n == -1) {
    line += ": end of file";
  } else if (const char* message = error_message(n)) {
    line += ": ";
    line += message;
  } else {
    line += ": illegal error number " + std::to_string(n);
  }
  return line + "\n";
}

std::string fatal_state_lines(const ReportContext& context, const char* unit_name) {
  std::string text;
  if (context.unit >= 0) {
    text += "apparent state: unit " + std::to_string(context.unit) + " ";
    text += unit_name ? std::string("named ") + unit_name + "\n" : std::string("(unnamed)\n");
  } else {
    text += "apparent state: internal I/O\n";
  }
  if (context.format) {
    text += "last format: ";
    text.append(context.format, static_cast<std::size_t>(context.format_length));
    text += "\n";
  }
  text += "lately ";
  text += context.reading ? "reading " : "writing ";
  text += context.sequential ? "sequential " : "direct ";
  text += context.formatted ? "formatted " : "unformatted ";
  text += context.external ? "external" : "internal";
  return text;
}

void f__fatal(int n, const char* s) {
  if (g_hook) g_hook(n, s);
  put_error_text(fatal_first_line(n, s));
  finish_report();
}

void f__fatal(Failure f, const char* s) {
  if (g_hook) g_hook(f.code(), s);
  put_error_text(fatal_first_line(f, s));
  finish_report();
}

void sig_die(const char* message, int kill) {
  if (kill && g_hook) g_hook(0, message);
  write_error_text(message, std::strlen(message));
  write_error_text("\n", 1);
  if (kill) {
    std::fflush(stderr);
    f_exit();
    std::fflush(stderr);
    platform::keep_own_console_window_open();
    platform::abort_process();
  }
  platform::exit_process(1);
}

void s_stop(const char* message, ftnlen length) {
  if (length > 0) {
    std::string text = "STOP ";
    text.append(message, static_cast<std::size_t>(length));
    text += " statement executed\n";
    put_error_text(text);
  }
  // The final closing now rather than at exit: the window kept open must not keep the table.
  f_exit();
  platform::keep_own_console_window_open();
  platform::exit_process(0);
}

void abort_run(const char* message) { sig_die(message, 1); }

void refuse_input(Error n, const char* word) { f__fatal(n, word); }

void f_setarg(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

int f_argc() { return g_argc; }
char** f_argv() { return g_argv; }

// An interrupt ignored by whoever started the process stays ignored (a background job).
void f_setsig() { platform::install_termination_handler(on_termination); }

void set_fatal_hook(FatalHook hook) { g_hook = hook; }

void reset_frame_for_testing() { g_dying = false; }

}  // namespace textio
