// Runs a program in a child process with scripted standard input and collects what it leaves:
// standard output and standard error byte for byte, and how it ended.
#ifndef TESTS_SUPPORT_RUN_PROCESS_H_
#define TESTS_SUPPORT_RUN_PROCESS_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
  int exit_code = -1;  // exit status, or -1 when a signal ended the process
  int signal = 0;      // the signal that ended it, or 0
  std::string out;     // standard output
  std::string err;     // standard error
};

// The child never dumps core (a core file is the system's doing, not the program's), and starts
// with the default action for SIGPIPE whatever the test process does with it.
struct ProcessOptions {
  std::string input{};           // becomes standard input, then end of file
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
  // Sends `signal_to_send` once `signal_when(child's pid)` first holds (polled about every 20 ms).
  std::function<bool(pid_t)> signal_when{};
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
