// Character stream of a unit: line ends translated to and from CR LF, one character of push-back.
#include "textio/stream.h"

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

void unit_write_record(Unit& u, const char* data, std::size_t size) {
  // An interrupt or termination closes the units and cuts a written file where writing stopped;
  // holding them off while a record goes out makes that point a record boundary, never half a row.
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &held, &previous);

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

  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace textio
