// Character stream of a unit: line ends translated to and from CR LF, one character of push-back.
#include "textio/stream.h"

#include <cerrno>
#include <cstring>

namespace textio {

void stream_ungetc(StreamState& s, int c) {
  if (c == EOF) return;
  s.pushed = c;
  s.pushed_bytes = (c == '\n' && s.last == StreamState::Last::crlf) ? 2 : 1;
}

void stream_forget_push_back(StreamState& s) {
  s.pushed = -1;
  s.pushed_bytes = 0;
  s.ahead_count = 0;
}

namespace {

// The next byte of the file, or EOF, taking the bytes given back first.
int stream_next_byte(StreamState& s) {
  if (s.ahead_count > 0) return s.ahead[--s.ahead_count];
  return platform::read_byte(s.file);
}
void stream_give_back(StreamState& s, int c) {
  if (c != EOF) s.ahead[s.ahead_count++] = static_cast<unsigned char>(c);
}

// After an end-of-input mark at the start of a line: EOF when a line end or nothing follows it
// (the stream then stays ended), else the mark itself as data.
int end_mark(StreamState& s) {
  const int next = stream_next_byte(s);
  if (next == '\r') {
    const int after = stream_next_byte(s);
    if (after == '\n') {
      s.ended = true;
      return EOF;
    }
    stream_give_back(s, after);
    stream_give_back(s, next);
    return kEndOfInputMark;
  }
  if (next == '\n' || next == EOF) {
    // A read error is no end of input: it stays for the reader to report.
    s.ended = !std::ferror(s.file);
    return EOF;
  }
  stream_give_back(s, next);
  return kEndOfInputMark;
}

}  // namespace

int stream_control_character(StreamState& s, int c) {
  using Last = StreamState::Last;
  if (c == '\r') {
    const int next = stream_next_byte(s);
    if (next == '\n') {
      s.last = Last::crlf;
      return '\n';
    }
    stream_give_back(s, next);
    s.lone_cr = true;
  } else if (c == kEndOfInputMark && s.last != Last::other) {
    c = end_mark(s);
  }
  s.last = c == '\n' ? Last::lf : Last::other;
  return c;
}

int stream_getc_after_look_ahead(StreamState& s) {
  if (s.ended) return EOF;
  const int c = stream_next_byte(s);
  if (c > kEndOfInputMark) {
    s.last = StreamState::Last::other;
    return c;
  }
  return stream_control_character(s, c);
}

bool stream_read_error(const StreamState& s) { return std::ferror(s.file) != 0; }

void stream_clear_error(StreamState& s) { std::clearerr(s.file); }

long long stream_tell(StreamState& s) {
  const long long position = platform::tell(s.file);
  if (position < 0) return -1;
  return position - s.pushed_bytes - s.ahead_count;
}

int stream_put_record(StreamState& s, const char* data, std::size_t size) {
  errno = 0;
  const char* p = data;
  const char* end = data + size;
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = lf ? static_cast<const char*>(lf) : end;
    std::fwrite(p, 1, static_cast<std::size_t>(stop - p), s.file);
    if (!lf) break;
    std::fwrite("\r\n", 1, 2, s.file);
    p = stop + 1;
  }
  std::fwrite("\r\n", 1, 2, s.file);
  if (!std::ferror(s.file)) return 0;
  return errno != 0 ? errno : EIO;
}

int stream_write_out(StreamState& s) {
  if (const int error = platform::flush(s.file); error != 0) return error;
  return std::ferror(s.file) ? EIO : 0;
}

void stream_drop_record(StreamState& s, long long start) {
  platform::discard_buffered_output(s.file);
  std::clearerr(s.file);
  if (start < 0 || platform::cut(s.file, start) != 0) return;
  platform::seek(s.file, start);
}

}  // namespace textio
