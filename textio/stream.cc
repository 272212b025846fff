// Character stream of a unit: line ends translated to and from CR LF, one character of push-back.
#include "textio/stream.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace textio {

void unit_ungetc(Unit& u, int c) {
  if (c == EOF) return;
  u.pushed = c;
  u.pushed_bytes = (c == '\n' && u.last_crlf) ? 2 : 1;
}

bool unit_read_error(const Unit& u) { return std::ferror(u.stream) != 0; }

void unit_clear_error(Unit& u) { std::clearerr(u.stream); }

long unit_tell(Unit& u) {
  const long position = std::ftell(u.stream);
  if (position < 0) return -1;
  return position - u.pushed_bytes;
}

namespace {

constexpr int kCannotWrite = 127;

// A record that could not be written whole: what the stream still holds of it is dropped, and
// what reached the file is cut off, so that the file ends with the last complete record.
void drop_failed_record(Unit& u, long start) {
  __fpurge(u.stream);
  std::clearerr(u.stream);
  // A device cannot be cut, and has no position to go back to.
  if (start < 0 || ::ftruncate(::fileno(u.stream), start) != 0) return;
  std::fseek(u.stream, start, SEEK_SET);
}

}  // namespace

int unit_write_record(Unit& u, const char* data, std::size_t size) {
  // An interrupt or termination closes the units and cuts a written file where writing stopped;
  // holding them off while a record goes out makes that point a record boundary, never half a row.
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &held, &previous);

  const long start = u.named ? std::ftell(u.stream) : -1;
  errno = 0;
  const char* p = data;
  const char* end = data + size;
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = lf ? static_cast<const char*>(lf) : end;
    std::fwrite(p, 1, static_cast<std::size_t>(stop - p), u.stream);
    if (!lf) break;
    std::fwrite("\r\n", 1, 2, u.stream);
    p = stop + 1;
  }
  std::fwrite("\r\n", 1, 2, u.stream);

  int error = 0;
  if (u.named && (std::fflush(u.stream) != 0 || std::ferror(u.stream))) {
    error = errno > 0 && errno < 100 ? errno : kCannotWrite;
    drop_failed_record(u, start);
  }

  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

}  // namespace textio
