// Platform seam for Windows: files, console, console control events and the process end.
//
// Streams are opened in binary mode, standard ones included: the layer writes its own CR LF, and
// text mode would add a second CR, stop input at a 0x1A byte and translate positions. File names
// are the bytes the user typed, in the console's input code page, opened through UTF-16 so that a
// name in any script opens the file meant.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "textio/platform.h"

namespace textio::platform {
namespace {

int error_or(int fallback) { return errno != 0 ? errno : fallback; }

// The name as UTF-16, from the console's input code page (the system's code page when there is
// no console). False for bytes that are no text in that code page.
bool wide_name(const char* name, std::wstring& wide) {
  UINT code_page = GetConsoleCP();
  if (code_page == 0) code_page = GetACP();
  const int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name, -1, wide.data(), length);
  wide.pop_back();  // the terminating NUL
  return true;
}

FileKind kind_of_handle(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(handle, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return FileKind::directory;
      }
      return FileKind::regular;
    }
    case FILE_TYPE_CHAR:
      return FileKind::device;
    case FILE_TYPE_PIPE:
      return FileKind::fifo;
    default:
      return FileKind::other;
  }
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// ---- Termination ----

TerminationHandler g_handler = nullptr;

extern "C" void on_crt_signal(int number) {
  if (!g_handler) return;
  g_handler(number == SIGFPE ? Termination::floating_point : Termination::abort);
}

// Console control events arrive on a thread of their own. The handler ends the process and
// never returns, so Windows does not go on to its default action.
BOOL WINAPI on_console_event(DWORD event) {
  if (!g_handler) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_handler(Termination::interrupt);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_handler(Termination::terminate);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Watched files: guarded by one lock that record writes and the handlers' cut share ----

struct Watch {
  int fd = -1;
  long long length = 0;
};
Watch g_watches[kWatchSlots];

CRITICAL_SECTION& watch_lock() {
  static CRITICAL_SECTION lock = [] {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    return section;
  }();
  return lock;
}

class Locked {
 public:
  Locked() { EnterCriticalSection(&watch_lock()); }
  ~Locked() { LeaveCriticalSection(&watch_lock()); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

}  // namespace

// ---- Files ----

std::FILE* open_file(const char* name, OpenMode mode, int& error) {
  error = injected_fault(Fault::open);
  if (error != 0) return nullptr;
  std::wstring wide;
  if (!wide_name(name, wide)) {
    error = EILSEQ;
    return nullptr;
  }
  errno = 0;
  std::FILE* file = nullptr;
  switch (mode) {
    case OpenMode::read_write:
      file = _wfopen(wide.c_str(), L"r+b");
      break;
    case OpenMode::read:
      file = _wfopen(wide.c_str(), L"rb");
      break;
    case OpenMode::create_write:
      file = _wfopen(wide.c_str(), L"wb");
      break;
    case OpenMode::write: {
      // No stdio mode writes without emptying the file: a descriptor opened without _O_TRUNC.
      // A missing file is created here too, never by "w", which could empty another run's rows.
      const int fd = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
      if (fd >= 0) {
        file = _fdopen(fd, "wb");
        if (!file) _close(fd);
      }
      break;
    }
  }
  if (!file) error = error_or(EIO);
  return file;
}

std::FILE* temporary_file(int& error) {
  // tmpfile() places its file in the root of the drive, where users may not write.
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"rsx", 0, path) == 0) {
    error = EACCES;
    return nullptr;
  }
  errno = 0;
  std::FILE* file = _wfopen(path, L"w+bD");  // D: removed when closed
  error = file ? 0 : error_or(EIO);
  return file;
}

int remove_file(const char* name) {
  std::wstring wide;
  if (!wide_name(name, wide)) return EILSEQ;
  return _wremove(wide.c_str()) == 0 ? 0 : error_or(EIO);
}

FileKind kind_of(const char* name) {
  std::wstring wide;
  if (!wide_name(name, wide)) return FileKind::other;
  const HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::missing
                                                                          : FileKind::other;
  }
  const FileKind kind = kind_of_handle(handle);
  CloseHandle(handle);
  return kind;
}

FileKind kind_of(std::FILE* file) { return kind_of_handle(handle_of(_fileno(file))); }

long long file_size(std::FILE* file) {
  if (kind_of(file) != FileKind::regular) return -1;
  return _filelengthi64(_fileno(file));
}

long long tell(std::FILE* file) { return _ftelli64(file); }

bool seek(std::FILE* file, long long position) { return _fseeki64(file, position, SEEK_SET) == 0; }

int cut(std::FILE* file, long long length) {
  if (kind_of(file) != FileKind::regular) return 0;
  return _chsize_s(_fileno(file), length);
}

// The C library empties a stream's buffer whether or not writing it out succeeds; after the
// failure that brings us here, one more flush leaves nothing pending, and what it may still
// manage to write is cut off by the caller.
void discard_buffered_output(std::FILE* file) { std::fflush(file); }

// Windows locks are mandatory: a locked byte can be neither read nor written by others. The claim
// is one byte far beyond any table (2^62), so that the viewer, Excel or `type` can still read the
// table while it is written. It goes with the handle.
bool claim_for_writing(std::FILE* file) {
  if (kind_of(file) != FileKind::regular) return true;
  OVERLAPPED at{};
  at.OffsetHigh = 0x40000000;
  if (LockFileEx(handle_of(_fileno(file)), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                 1, 0, &at)) {
    return true;
  }
  return GetLastError() != ERROR_LOCK_VIOLATION;
}

// ---- Console ----

void open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) == -1) {
      const int null_fd = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        _dup2(null_fd, fd);
        _close(null_fd);
      }
    }
    _setmode(fd, _O_BINARY);
  }
}

void keep_own_console_window_open() {
  DWORD processes[2];
  DWORD mode = 0;
  if (GetConsoleProcessList(processes, 2) != 1 ||
      !GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    return;
  }
  // From here Ctrl+C and the window's close button end the process at once.
  SetConsoleCtrlHandler(on_console_event, FALSE);
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) return;
  // Lines typed ahead would close the window at once. Dropped before the question is shown, so
  // that an Enter pressed after it is never dropped.
  FlushConsoleInputBuffer(in);
  static constexpr char kAsk[] = "Press Enter to close this window.\r\n";
  DWORD done = 0;
  WriteFile(out, kAsk, sizeof kAsk - 1, &done, nullptr);
  char c = 0;
  while (ReadFile(in, &c, 1, &done, nullptr) && done == 1 && c != '\n') {
  }
  CloseHandle(in);
  CloseHandle(out);
}

void write_error(const char* bytes, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = size > 0x10000 ? 0x10000u : static_cast<unsigned>(size);
    const int n = _write(2, bytes, chunk);
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

int usable_cpu_count() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<unsigned long long>(process));
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

// ---- Ending the process ----

void exit_process(int status) { std::exit(status); }

void exit_now(int status) { _exit(status); }

// abort() would add the C library's own message on standard error; the abort signal's default
// action ends the process with the same status, 3, and nothing else.
void abort_process() {
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
  _exit(3);
}

void abort_through_handler() {
  std::raise(SIGABRT);
  abort_process();
}

// ---- Termination signals ----

void install_termination_handler(TerminationHandler handler) {
  g_handler = handler;
  std::signal(SIGFPE, on_crt_signal);
  std::signal(SIGABRT, on_crt_signal);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void end_by_default_action(Termination why) {
  // Hang-up, quit and broken pipe do not exist here; the others end with the C library's status.
  _exit(why == Termination::interrupt || why == Termination::terminate ? 1 : 3);
}

// Console control events run on a thread of their own, whatever other threads hold; the lock
// around record writes keeps them from cutting a file while it is written.
void hold_termination_signals(SignalHold&) {}
void release_termination_signals(const SignalHold&) {}

// ---- Watched files ----

void watch_file(int slot, std::FILE* file, long long whole_length) {
  const Locked locked;
  g_watches[slot] = Watch{_fileno(file), whole_length};
}

void set_whole_length(int slot, long long whole_length) {
  const Locked locked;
  g_watches[slot].length = whole_length;
}

void unwatch_file(int slot) {
  const Locked locked;
  g_watches[slot].fd = -1;
}

void cut_watched_files() {
  // Taken and kept: the process ends right after, and no record write may start meanwhile.
  EnterCriticalSection(&watch_lock());
  for (const Watch& w : g_watches) {
    if (w.fd < 0) continue;
    if (kind_of_handle(handle_of(w.fd)) == FileKind::regular && _filelengthi64(w.fd) > w.length) {
      _chsize_s(w.fd, w.length);
    }
  }
}

RecordWrite::RecordWrite() { EnterCriticalSection(&watch_lock()); }
RecordWrite::~RecordWrite() { LeaveCriticalSection(&watch_lock()); }

}  // namespace textio::platform
