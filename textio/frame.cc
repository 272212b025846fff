// Run-time frame: STOP, signal handlers and the fatal report.
#include "textio/frame.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/io.h"
#include "textio/unit.h"

namespace textio {
namespace {

ReportContext g_context;
bool g_dying = false;
FatalHook g_hook = nullptr;
int g_argc = 0;
char** g_argv = nullptr;

// Messages of error numbers 100 to 132, in order.
constexpr const char* kMessages[] = {
    "error in format",                         // 100
    "illegal unit number",                     // 101
    "formatted io not allowed",                // 102
    "unformatted io not allowed",              // 103
    "direct io not allowed",                   // 104
    "sequential io not allowed",               // 105
    "can't backspace file",                    // 106
    "null file name",                          // 107
    "can't stat file",                         // 108
    "unit not connected",                      // 109
    "off end of record",                       // 110
    "truncation failed in endfile",            // 111
    "incomprehensible list input",             // 112
    "out of free space",                       // 113
    "unit not connected",                      // 114
    "read unexpected character",               // 115
    "bad logical input field",                 // 116
    "bad variable type",                       // 117
    "bad namelist name",                       // 118
    "variable not in namelist",                // 119
    "no end record",                           // 120
    "variable count incorrect",                // 121
    "subscript for scalar variable",           // 122
    "invalid array section",                   // 123
    "substring out of bounds",                 // 124
    "subscript out of bounds",                 // 125
    "can't read file",                         // 126
    "can't write file",                        // 127
    "'new' file exists",                       // 128
    "can't append to file",                    // 129
    "non-positive record number",              // 130
    "I/O started while already doing I/O",     // 131
    "Temporary file name (TMPDIR?) too long",  // 132
};
constexpr int kFirstMessage = 100;
constexpr int kLastMessage = kFirstMessage + int{sizeof kMessages / sizeof kMessages[0]} - 1;
static_assert(kLastMessage == 132);

void put_error_text(const std::string& text) { write_error_text(text.data(), text.size()); }

extern "C" void sigfdie(int) { sig_die("Floating Exception", 1); }
extern "C" void sigidie(int) { sig_die("IOT Trap", 1); }
extern "C" void sigindie(int) { sig_die("Interrupt", 0); }
extern "C" void sigtdie(int) { sig_die("Killed", 0); }

}  // namespace

// Standard error is a console unit like the others: its lines end in CR LF. Written with write(2)
// after flushing the stream, so that a signal handler can use it too.
void write_error_text(const char* text, std::size_t size) {
  std::fflush(stderr);
  const char* p = text;
  const char* end = text + size;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
    if (stop > p && ::write(STDERR_FILENO, p, static_cast<std::size_t>(stop - p)) < 0) return;
    if (!lf) break;
    if (::write(STDERR_FILENO, "\r\n", 2) < 0) return;
    p = lf + 1;
  }
}

ReportContext& report_context() { return g_context; }

const char* error_message(int n) {
  if (n < kFirstMessage || n > kLastMessage) return nullptr;
  return kMessages[n - kFirstMessage];
}

std::string fatal_first_line(int n, const char* s) {
  std::string line = s;
  if (n >= 0 && n <= 99) {
    line += ": ";
    line += std::strerror(n);
  } else if (n == -1) {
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
  if (g_dying) {
    // A failure while reporting a failure: stop at once. The abort handler still closes units.
    put_error_text("(f__fatal already called, aborting.)");
    std::abort();
  }
  g_dying = true;
  if (io_initialised()) {
    const char* name = nullptr;
    if (g_context.unit >= 0 && g_context.unit < kMaxUnits) {
      const Unit& u = unit_at(g_context.unit);
      if (u.named) name = u.name.c_str();
    }
    put_error_text(fatal_state_lines(g_context, name));
  }
  clear_io_in_progress();
  sig_die(" IO", 1);
}

void sig_die(const char* message, int kill) {
  if (kill && g_hook) g_hook(0, message);
  write_error_text(message, std::strlen(message));
  write_error_text("\n", 1);
  if (kill) {
    std::fflush(stderr);
    f_exit();
    std::fflush(stderr);
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
  }
  std::exit(1);
}

void s_stop(const char* message, ftnlen length) {
  if (length > 0) {
    std::string text = "STOP ";
    text.append(message, static_cast<std::size_t>(length));
    text += " statement executed\n";
    put_error_text(text);
  }
  std::exit(0);
}

void f_setarg(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

int f_argc() { return g_argc; }
char** f_argv() { return g_argv; }

void f_setsig() {
  std::signal(SIGFPE, sigfdie);
  std::signal(SIGABRT, sigidie);
  // An interrupt ignored by whoever started the process stays ignored (a background job).
  if (std::signal(SIGINT, sigindie) == SIG_IGN) std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, sigtdie);
}

void set_fatal_hook(FatalHook hook) { g_hook = hook; }

void reset_frame_for_testing() {
  g_dying = false;
  g_context = ReportContext{};
}

}  // namespace textio
