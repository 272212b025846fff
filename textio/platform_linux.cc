// Platform seam for Linux (POSIX calls, with glibc's __fpurge, sched_getaffinity and the cgroup
// files of a CPU quota): files, console, signals and the process end.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "textio/platform.h"

namespace textio::platform {
namespace {

int error_or(int fallback) { return errno != 0 ? errno : fallback; }

FileKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  if (S_ISDIR(mode)) return FileKind::directory;
  return FileKind::other;
}

// ---- Signals ----

constexpr struct {
  int number;
  Termination why;
  bool keep_if_ignored;  // ignored by whoever started the process (nohup, a background job)
} kSignals[] = {
    {SIGFPE, Termination::floating_point, false}, {SIGABRT, Termination::abort, false},
    {SIGINT, Termination::interrupt, true},       {SIGTERM, Termination::terminate, false},
    {SIGHUP, Termination::hangup, true},          {SIGQUIT, Termination::quit, true},
    {SIGPIPE, Termination::broken_pipe, true},
};

TerminationHandler g_handler = nullptr;

extern "C" void on_signal(int number) {
  for (const auto& s : kSignals) {
    if (s.number == number && g_handler) g_handler(s.why);
  }
}

int signal_number(Termination why) {
  for (const auto& s : kSignals) {
    if (s.why == why) return s.number;
  }
  return SIGABRT;
}

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const auto& s : kSignals) sigaddset(&set, s.number);
  return set;
}

static_assert(sizeof(sigset_t) <= sizeof(SignalHold::saved));

// ---- Watched files ----

// Read by handlers: lock-free atomics are async-signal-safe.
struct Watch {
  std::atomic<int> fd{-1};
  std::atomic<long long> length{0};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);
Watch g_watches[kWatchSlots];

}  // namespace

// ---- Files ----

std::FILE* open_file(const char* name, OpenMode mode, int& error) {
  error = injected_fault(Fault::open);
  if (error != 0) return nullptr;
  errno = 0;
  std::FILE* file = nullptr;
  switch (mode) {
    case OpenMode::read_write:
      file = std::fopen(name, "r+");
      break;
    case OpenMode::read:
      file = std::fopen(name, "r");
      break;
    case OpenMode::create_write:
      file = std::fopen(name, "w");
      break;
    case OpenMode::write: {
      // No stdio mode writes without emptying the file: a descriptor opened without O_TRUNC.
      // A missing file is created here too, never by "w": between a failed "r+" and a "w",
      // another run may have created the file and written rows that "w" would empty.
      const int fd = ::open(name, O_WRONLY | O_CREAT, 0666);
      if (fd >= 0) {
        file = ::fdopen(fd, "w");
        if (!file) ::close(fd);
      }
      break;
    }
  }
  if (!file) error = error_or(EIO);
  return file;
}

std::FILE* temporary_file(int& error) {
  errno = 0;
  std::FILE* file = std::tmpfile();
  error = file ? 0 : error_or(EIO);
  return file;
}

int remove_file(const char* name) { return ::unlink(name) == 0 ? 0 : error_or(EIO); }

FileKind kind_of(const char* name) {
  struct stat st;
  if (::stat(name, &st) != 0) return errno == ENOENT ? FileKind::missing : FileKind::other;
  return kind_of_mode(st.st_mode);
}

FileKind kind_of(std::FILE* file) {
  struct stat st;
  if (::fstat(::fileno(file), &st) != 0) return FileKind::other;
  return kind_of_mode(st.st_mode);
}

long long file_size(std::FILE* file) {
  struct stat st;
  if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

long long tell(std::FILE* file) { return static_cast<long long>(::ftello(file)); }

bool seek(std::FILE* file, long long position) {
  return ::fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

int cut(std::FILE* file, long long length) {
  if (kind_of(file) != FileKind::regular) return 0;
  return ::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0 ? 0 : error_or(EIO);
}

void discard_buffered_output(std::FILE* file) { ::__fpurge(file); }

// flock, not fcntl's F_SETLK: a process loses its fcntl locks on a file whenever it closes any
// descriptor of that file, which reopening a unit does. A claim belongs to the open file
// description and goes with its last descriptor.
bool claim_for_writing(std::FILE* file) {
  if (kind_of(file) != FileKind::regular) return true;
  while (::flock(::fileno(file), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno != EWOULDBLOCK;
  }
  return true;
}

// ---- Console ----

void keep_own_console_window_open() {}

void open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself: 0 to fd - 1 are open by now.
    const int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

void write_error(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

int usable_cpu_count() {
  int count = 0;
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
  if (count <= 0) {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    count = online > 0 ? static_cast<int>(online) : 1;
  }
  // cgroup v2: "max 100000" (no quota) or "<quota> <period>" in microseconds.
  if (std::FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
    long long quota = 0;
    long long period = 0;
    if (std::fscanf(f, "%lld %lld", &quota, &period) == 2 && quota > 0 && period > 0) {
      const long long cpus = (quota + period - 1) / period;
      if (cpus < count) count = static_cast<int>(cpus);
    }
    std::fclose(f);
  }
  return count > 0 ? count : 1;
}

// ---- Ending the process ----

void exit_process(int status) { std::exit(status); }

void exit_now(int status) { ::_exit(status); }

void abort_process() {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGABRT, &default_action, nullptr);
  std::abort();
}

void abort_through_handler() { std::abort(); }

// ---- Termination signals ----

void install_termination_handler(TerminationHandler handler) {
  g_handler = handler;
  struct sigaction action = {};
  action.sa_handler = on_signal;
  action.sa_mask = termination_set();  // one handler at a time: each ends the process
  action.sa_flags = SA_RESTART;
  for (const auto& s : kSignals) {
    struct sigaction previous;
    if (s.keep_if_ignored && ::sigaction(s.number, nullptr, &previous) == 0 &&
        previous.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(s.number, &action, nullptr);
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void end_by_default_action(Termination why) {
  const int number = signal_number(why);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(number, &default_action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, number);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(number);
  ::_exit(128 + number);  // not reached: the default action of every termination ends the process
}

void hold_termination_signals(SignalHold& hold) {
  const sigset_t held = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(hold.saved));
}

void release_termination_signals(const SignalHold& hold) {
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(hold.saved), nullptr);
}

// ---- Watched files ----

void watch_file(int slot, std::FILE* file, long long whole_length) {
  Watch& w = g_watches[slot];
  w.length.store(whole_length);
  w.fd.store(::fileno(file));
}

void set_whole_length(int slot, long long whole_length) {
  g_watches[slot].length.store(whole_length);
}

void unwatch_file(int slot) { g_watches[slot].fd.store(-1); }

void cut_watched_files() {
  for (Watch& w : g_watches) {
    const int fd = w.fd.load();
    if (fd < 0) continue;
    const long long length = w.length.load();
    struct stat st;
    // Never lengthens a file, and leaves pipes and devices alone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > length) {
      (void)::ftruncate(fd, static_cast<off_t>(length));
    }
  }
}

RecordWrite::RecordWrite() = default;
RecordWrite::~RecordWrite() = default;

}  // namespace textio::platform
