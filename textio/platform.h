// Platform seam: every operating-system call of the text I/O layer, named by what the layer needs.
//
// One implementation file per platform (platform_linux.cc, platform_windows.cc), chosen by the
// build. Nothing above this header includes an operating-system header. Streams are the C
// library's, always in binary mode: the layer writes its own CR LF and reads CR LF itself, so no
// platform's text mode may add or drop a byte.
#ifndef TEXTIO_PLATFORM_H_
#define TEXTIO_PLATFORM_H_

#include <cstddef>
#include <cstdio>

namespace textio::platform {

// ---- Files ----------------------------------------------------------------------------------

enum class OpenMode {
  read_write,    // an existing file, read and written in place from its start ("r+")
  read,          // an existing file, read only ("r")
  create_write,  // write only; created when missing, emptied when present ("w")
  write,         // write only; created when missing, never emptied
};

// Opens the file named by the bytes `name` (as typed; NUL-terminated). Returns the stream, or null
// with the platform's error code in `error`.
std::FILE* open_file(const char* name, OpenMode mode, int& error);

// A temporary file with no name left on disk, read-write; null with `error` set.
std::FILE* temporary_file(int& error);

// Removes the file named `name`; 0 or the platform's error code.
int remove_file(const char* name);

enum class FileKind { missing, regular, fifo, device, directory, other };
FileKind kind_of(const char* name);
FileKind kind_of(std::FILE* file);

// Length of the file in bytes; -1 when it cannot be known (a pipe, a terminal).
long long file_size(std::FILE* file);
// Byte position of the stream; -1 when it has none.
long long tell(std::FILE* file);
bool seek(std::FILE* file, long long position);

// Makes a regular file exactly `length` bytes long; does nothing to any other kind of file.
// Returns 0 or the platform's error code.
int cut(std::FILE* file, long long length);

// Claims a regular file for this process's writing alone, until its stream is closed. False
// when another process holds the claim (another run writing the same table); true once this
// one holds it, and also where the file system keeps no claims, which then goes on unclaimed.
// FIFOs and devices are never claimed: true.
bool claim_for_writing(std::FILE* file);

// Writes out what the stream buffers; 0 or the platform's error code.
int flush(std::FILE* file);
// Drops what the stream buffers without writing it (a record that could not go out whole).
void discard_buffered_output(std::FILE* file);

// Closes the stream; 0 or the platform's error code (a failure to write out the buffer, or one
// that the file system reports only at close, such as a quota on a network file system).
int close_file(std::FILE* file);

// Next byte of a stream open for reading, or EOF. Inline: it runs once per character of input.
inline int read_byte(std::FILE* file) {
#if defined(_WIN32)
  return _getc_nolock(file);
#else
  return getc_unlocked(file);
#endif
}

// ---- Console ------------------------------------------------------------------------------

// Makes sure that standard input, output and error exist (on the null device when the process
// was started with one of them closed), so that no file opened later takes their place, and puts
// them in binary mode.
void open_standard_streams();

// Writes bytes straight to standard error, unbuffered. Safe in a signal handler.
void write_error(const char* bytes, std::size_t size);

// At the end of a run (after the final closing, before the process ends): a console window that
// this process alone uses, reading its input from it, is what a double-click in Explorer opens,
// and it closes with the process, taking the last lines with it. There the window is kept:
// "Press Enter to close this window." and a wait for Enter. Anywhere else (a shell, a batch
// file, redirected input, any other system) this does nothing.
void keep_own_console_window_open();

// Number of CPUs this process may run on: its affinity mask, lowered to a CPU quota where one is
// set (a container's); at least 1.
int usable_cpu_count();

// ---- Ending the process ---------------------------------------------------------------------

[[noreturn]] void exit_process(int status);  // runs the functions registered with atexit
[[noreturn]] void exit_now(int status);      // runs nothing, flushes nothing; safe in a handler
// Abnormal termination (status 134 on Linux, 3 on Windows), with the abort signal's default
// action restored first, so that no handler runs again.
[[noreturn]] void abort_process();
// Abnormal termination with the abort signal's handler still in place.
[[noreturn]] void abort_through_handler();

// ---- Termination signals --------------------------------------------------------------------

enum class Termination {
  floating_point,  // SIGFPE
  abort,           // SIGABRT
  interrupt,       // SIGINT, Ctrl+C
  terminate,       // SIGTERM; closing the console window on Windows
  hangup,          // SIGHUP
  quit,            // SIGQUIT
  broken_pipe,     // SIGPIPE
};
using TerminationHandler = void (*)(Termination);

// Installs `handler` for every termination above that the platform has. An interrupt that was
// ignored when the process started stays ignored. The file size limit signal is ignored, so an
// over-size write fails with an error instead of killing the process.
void install_termination_handler(TerminationHandler handler);

// Ends the process as `why` would have ended it without a handler (status and message of the
// signal). Safe in a handler.
[[noreturn]] void end_by_default_action(Termination why);

// The termination signals held on the calling thread; threads started while they are held
// inherit the hold, so those signals reach only the threads that existed before.
struct SignalHold {
  alignas(16) unsigned char saved[256];  // the previous mask, in the platform's own form
};
void hold_termination_signals(SignalHold& hold);
void release_termination_signals(const SignalHold& hold);

// ---- What a termination handler cuts --------------------------------------------------------
//
// A file that is being written is watched, with the length of its last whole record. A handler
// that ends the run cuts every watched file to that length, so that however the run ends the file
// is a prefix of whole records. Slots are unit numbers, 0 to kWatchSlots - 1.
inline constexpr int kWatchSlots = 100;
void watch_file(int slot, std::FILE* file, long long whole_length);
void set_whole_length(int slot, long long whole_length);
void unwatch_file(int slot);
// Cuts every watched file to its last whole record. Safe in a handler.
void cut_watched_files();

// A record write and a handler's cut never overlap. Where handlers run on the writing thread
// (POSIX) they interrupt a write and never return to it, so only the watch bookkeeping must be
// consistent, which single atomic stores give; where they run on a thread of their own (Windows)
// this is a lock that the handler takes too.
class RecordWrite {
 public:
  RecordWrite();
  ~RecordWrite();
  RecordWrite(const RecordWrite&) = delete;
  RecordWrite& operator=(const RecordWrite&) = delete;
};

// ---- Test hook -------------------------------------------------------------------------------

enum class Fault { open, write, close };
// Makes every call of `operation` from the `after`-th next one on (0: the very next one) fail with
// `error`, until error 0 clears the fault. A failing close still closes the stream.
void inject_fault_for_testing(Fault operation, int error, int after = 0);
// For the platform files: the error an injected fault gives `operation` now, or 0.
int injected_fault(Fault operation);

}  // namespace textio::platform

#endif  // TEXTIO_PLATFORM_H_
