// Child processes for tests: scripted standard input, captured output, exit status or signal.
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace {

rlimit limit_of(std::size_t bytes) {
  return {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
}

// Runs in the forked child and never returns. Each step that fails before exec ends with a status
// of its own (126 chdir, 124 a limit, 125 the change to nobody, 127 execv), so a test can tell
// from exit_code which step failed.
void child(const std::vector<std::string>& argv, const ProcessOptions& options, int in, int out,
           int err) {
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
  if (options.address_space_limit > 0) {
    const rlimit limit = limit_of(options.address_space_limit);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(124);
  }
  if (options.file_size_limit > 0) {
    const rlimit limit = limit_of(options.file_size_limit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
  }
  if (options.stack_limit > 0) {
    const rlimit limit = limit_of(options.stack_limit);
    if (::setrlimit(RLIMIT_STACK, &limit) != 0) ::_exit(124);
  }
  const rlimit no_core = limit_of(0);
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored across exec
  // This runs after the dup2 calls, so closing 0, 1 or 2 closes the redirected standard
  // descriptor. For example, closing 0 leaves the program with no standard input at all.
  for (const int fd : options.closed_descriptors) ::close(fd);
  if (options.as_unprivileged && ::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    // The group is set before the user, because a process that has already become nobody could no
    // longer change its group.
    if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(125);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// The build folder may lie where user nobody cannot reach (a clone in a private temporary
// folder): an unprivileged child runs a copy of the program placed in its working folder.
std::vector<std::string> reachable_by_nobody(std::vector<std::string> argv,
                                             const ProcessOptions& options) {
  // The copy is made only as root, with as_unprivileged and a cwd all set; in every other case
  // argv comes back unchanged.
  if (!options.as_unprivileged || ::geteuid() != 0 || options.cwd.empty()) return argv;
  namespace fs = std::filesystem;
  const fs::path copy = fs::path(options.cwd) / ".unprivileged-program";
  fs::copy_file(argv[0], copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  argv[0] = copy.string();
  return argv;
}

// execv takes a path: a command named without one is looked up in PATH.
std::string find_in_path(const std::string& command) {
  if (command.find('/') != std::string::npos) return command;
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  for (std::string folder; std::getline(path, folder, ':');) {
    const std::string candidate = folder + "/" + command;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return command;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& program_argv,
                          const ProcessOptions& options) {
  std::vector<std::string> argv = reachable_by_nobody(program_argv, options);
  argv.insert(argv.begin(), options.run_under.begin(), options.run_under.end());
  // With run_under, argv[0] is the wrapper command, so a bare name such as a tracer's is looked up
  // in PATH. The program keeps its own path as a later argument. Without run_under, argv[0] goes
  // to execv as given.
  if (!options.run_under.empty()) argv[0] = find_in_path(argv[0]);
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    child(argv, options, in[0], out[1], err[1]);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);

  // Feed standard input while draining both outputs, so that no pipe fills up and blocks.
  ProcessResult result;
  std::size_t fed = 0;
  // A pipe held open is written to no more: it is polled only while input is left to feed.
  bool feeding = !options.input.empty();
  // With no input and no hold, standard input is closed at once, so the child reads end of file on
  // its first read.
  if (!feeding && !options.hold_input_open) {
    ::close(in[1]);
    in[1] = -1;
  }
  // Starts true when no callback is set, so an empty signal_when is never called.
  bool signalled = !options.signal_when;
  int open_outputs = 2;
  while (open_outputs > 0) {
    // A closed output is -1 here, and poll ignores a negative descriptor, leaving its revents at
    // 0. The input entry is counted only while feeding.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    const int count = feeding ? 3 : 2;
    ::poll(fds, static_cast<nfds_t>(count), 20);
    if (!signalled && options.signal_when(pid, result)) {
      if (options.signal_to_send != 0) ::kill(pid, options.signal_to_send);
      signalled = true;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR also lead to a read, which then returns 0 or -1 and closes that
      // output. The loop ends once both outputs have been closed this way.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open_outputs;
      }
    }
    if (count == 3 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // SIGPIPE is ignored in this process, so writing to a child that closed its input returns -1
      // instead of ending the test. That also stops the feeding.
      const ssize_t n = ::write(in[1], options.input.data() + fed, options.input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 || fed == options.input.size()) {
        feeding = false;
        if (!options.hold_input_open) {
          ::close(in[1]);
          in[1] = -1;
        }
      }
    }
  }
  if (in[1] >= 0) ::close(in[1]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.max_rss_kib = usage.ru_maxrss;
  // exit_code stays -1 when a signal ended the child, and signal stays 0 when it exited.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

bool process_has_open(pid_t pid, const std::string& name) {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // The target must be longer than name, and its tail must equal "/" + name. For example,
    // "/tmp/x/out.txt" matches "out.txt" but not "t.txt".
    if (target.size() > name.size() &&
        target.compare(target.size() - name.size() - 1, std::string::npos, "/" + name) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace testsupport
