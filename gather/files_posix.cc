// Files and the console on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "gather/error.h"
#include "gather/files.h"

namespace gather::files {
namespace {

// The system's text for an errno value, put after "cannot be read: " and similar messages.
std::string reason(int error) { return std::strerror(error); }

// The folder part of `path` with its trailing slash, or empty for a bare name: "out/quake.csv"
// gives "out/" and "quake.csv" gives "".
std::string folder_prefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string name_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Retries a write that a signal interrupted and treats a write of zero bytes as a failure, so the
// loop cannot spin. An injected fault writes only the first half of the bytes and then sets
// ENOSPC, so the caller sees the partial file a full disk would leave.
bool write_all(int fd, std::string_view bytes) {
  const bool fail = take_injected_fault(Fault::write);
  std::size_t left = fail ? bytes.size() / 2 : bytes.size();
  const char* p = bytes.data();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fail) errno = ENOSPC;
  return !fail;
}

[[noreturn]] void appeared(const std::string& path) {
  throw data_error(path, 0,
                   "appeared while respx_gather ran and is left untouched (--force replaces it)");
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// Ignoring SIGXFSZ turns a write past the size limit into a write that fails with EFBIG.
void prepare_process() { std::signal(SIGXFSZ, SIG_IGN); }

std::string read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw data_error(path, 0, "cannot be read: " + reason(errno));
  struct stat info {};
  // A failed fstat leaves the info zeroed: it is then taken as no folder and no known size, and
  // the loop below reads until the end.
  if (::fstat(fd, &info) != 0) info = {};
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw data_error(path, 0, "is a folder, not a record file");
  }
  // Read straight into the string: the size known beforehand, then whatever more there is (a
  // file that grows, or a pipe).
  std::string content(info.st_size > 0 && info.st_size <= kMaxInputBytes
                          ? static_cast<std::size_t>(info.st_size)
                          : 0,
                      '\0');
  std::size_t used = 0;
  for (;;) {
    // The buffer grows when full, to at least 64 KiB and otherwise to double its size, for example
    // 0, then 65536, then 131072 bytes.
    if (used == content.size()) content.resize(std::max<std::size_t>(65536, 2 * content.size()));
    const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw data_error(path, 0, "cannot be read: " + reason(error));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    // Checked after every read, so at most one read's bytes past the limit are held before the
    // file is refused.
    if (static_cast<long long>(used) > kMaxInputBytes) {
      ::close(fd);
      throw data_error(path, 0, "is larger than 256 MiB, far more than any record file");
    }
  }
  content.resize(used);
  ::close(fd);
  return content;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;  // a dangling link is a name taken too
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Compares device and inode numbers; if either path cannot be examined, the answer is false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string write_temporary(const std::string& path, std::string_view bytes) {
  static unsigned counter = 0;
  std::string temporary;
  int fd = -1;
  // Tries names such as "out/.quake.csv.<pid>-<n>.tmp"; O_EXCL refuses a name already taken, and
  // EEXIST then moves on to the next counter, giving up after about a hundred tries.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder_prefix(path) + "." + name_part(path) + "." + std::to_string(::getpid()) +
                "-" + std::to_string(counter++) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) {
      throw data_error(path, 0, "cannot be written: " + reason(errno));
    }
  }
  // fsync before the move: after a crash the new name holds the whole file, not an empty one.
  bool ok = write_all(fd, bytes) && (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS);
  // Saved first because close may overwrite errno; the error from close is reported only when
  // everything before it succeeded.
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    throw data_error(path, 0, "cannot be written: " + reason(error));
  }
  return temporary;
}

void commit(const std::string& temporary, const std::string& path, bool replace) {
  if (take_injected_fault(Fault::commit)) {
    throw data_error(path, 0, "cannot be moved into place: " + reason(EIO));
  }
  if (replace) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      throw data_error(path, 0, "cannot be moved into place: " + reason(errno));
    }
    return;
  }
  // RENAME_NOREPLACE makes the move fail with EEXIST when the name exists, checking and moving in
  // one step.
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return;
  }
  if (errno == EEXIST) appeared(path);
  // Only EINVAL, ENOSYS and ENOTSUP move on to the link fallback; any other error is reported as
  // it stands.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    throw data_error(path, 0, "cannot be moved into place: " + reason(errno));
  }
  // A file system without RENAME_NOREPLACE: link refuses an existing name just the same.
  if (::link(temporary.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) appeared(path);
    throw data_error(path, 0, "cannot be moved into place: " + reason(errno));
  }
  ::unlink(temporary.c_str());
}

void remove_quietly(const std::string& path) { ::unlink(path.c_str()); }

// Flushed on every call, so output and error text appear in the order they were written.
void write_stdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace gather::files
