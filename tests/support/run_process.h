// Runs a program in a child process with scripted standard input and collects what it leaves:
// standard output and standard error byte for byte, and how it ended.
#ifndef TESTS_SUPPORT_RUN_PROCESS_H_
#define TESTS_SUPPORT_RUN_PROCESS_H_

#include <sys/types.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Test suites cross-built for another system or CPU run under an emulator (Wine, qemu-user) that
// cannot start a further program of theirs, and Windows lacks some POSIX means. The tests that
// need them say so and skip there; everything else runs on every target.
#if defined(RESPX_CROSS_TESTS)
#define SKIP_WITHOUT_CHILD_PROCESSES() \
  GTEST_SKIP() << "needs child processes, which the emulated tests cannot start"
#else
#define SKIP_WITHOUT_CHILD_PROCESSES() static_cast<void>(0)
#endif
#if defined(_WIN32)
#define SKIP_WITHOUT_POSIX(means) GTEST_SKIP() << "needs " means ", which Windows does not have"
#else
#define SKIP_WITHOUT_POSIX(means) static_cast<void>(0)
#endif

// gtest's regular expressions on Windows are its own simple ones (no bracket expressions), and it
// captures a dying child's standard error in text mode there, which drops the CR of every CR LF
// the reports end their lines with: the report's exact bytes are checked there end to end, from
// the host, against the Windows program.
#if defined(_WIN32)
#define SKIP_REPORT_DEATH_TEST_ON_WINDOWS() \
  GTEST_SKIP() << "needs bracket expressions, which gtest's regular expressions lack on Windows"
#else
#define SKIP_REPORT_DEATH_TEST_ON_WINDOWS() static_cast<void>(0)
#endif

namespace testsupport {

// A death test's pattern for standard error as gtest sees it: on Windows without the CRs.
inline std::string stderr_pattern(std::string pattern) {
#if defined(_WIN32)
  std::erase(pattern, '\r');
#endif
  return pattern;
}

// How a test process that aborts ends, for EXPECT_EXIT: by SIGABRT on POSIX systems, with status 3
// on Windows.
inline std::function<bool(int)> aborted() {
#if defined(_WIN32)
  return [](int status) { return status == 3; };
#else
  return [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; };
#endif
}

struct ProcessResult {
  int exit_code = -1;    // exit status, or -1 when a signal ended the process
  int signal = 0;        // the signal that ended it, or 0
  std::string out;       // standard output
  std::string err;       // standard error
  long max_rss_kib = 0;  // the child's peak resident memory (POSIX systems; 0 elsewhere)
};

// The child never dumps core (a core file is the system's doing, not the program's), and starts
// with the default action for SIGPIPE whatever the test process does with it.
struct ProcessOptions {
  std::string input{};           // becomes standard input, then end of file
  bool hold_input_open = false;  // no end of file after `input`: the child waits for more
  std::string cwd{};             // working directory of the child; empty: unchanged
  bool as_unprivileged = false;  // run as user nobody when started as root (from a copy of the
                                 // program in `cwd`, which must then be set)
  // Limits set in the child before it starts the program (setrlimit); 0: none set.
  std::size_t address_space_limit = 0;  // bytes (RLIMIT_AS)
  std::size_t file_size_limit = 0;      // bytes (RLIMIT_FSIZE); SIGXFSZ keeps its default
                                        // action: the program itself must make a write past the
                                        // limit fail with EFBIG
  std::size_t stack_limit = 0;          // bytes (RLIMIT_STACK)
  // Descriptors closed in the child, among 0 (standard input), 1 and 2, as a careless caller
  // might start the program.
  std::vector<int> closed_descriptors{};
  // A command that starts the program (a tracer, an emulator), put in front of it.
  std::vector<std::string> run_under{};
  // Sends `signal_to_send` once `signal_when(child's pid, what it has written so far)` first
  // holds (polled whenever the child writes, and about every 20 ms). A signal of 0 sends nothing:
  // the callback then acts by itself.
  std::function<bool(pid_t, const ProcessResult& so_far)> signal_when{};
  int signal_to_send = 0;
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A fresh empty directory under the system's temporary folder, removed with its files by the
// destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// True when the process has `name` open (a file whose path ends in "/name").
bool process_has_open(pid_t pid, const std::string& name);

std::string read_file(const std::string& path);
// Everything an open stream holds, after flushing it; leaves it rewound to its start.
std::string read_stream(std::FILE* stream);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace testsupport

#endif  // TESTS_SUPPORT_RUN_PROCESS_H_
