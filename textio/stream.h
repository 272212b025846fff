// Character stream of a unit: the one place where bytes meet files and the console.
//
// Records written end in CR LF, and every LF inside them is written as CR LF too. On input a CR
// directly before an LF belongs to the line end, so both "a\r\n" and "a\n" read as 'a', '\n'; a
// CR anywhere else is an ordinary character. One character of push-back.
//
// The byte 0x1A at the start of a line, followed by a line end or by nothing, ends the input
// there: it is how Windows users end console input (Ctrl+Z, Enter) and how old DOS tools end
// their files. "\x1a\r\n", "\x1a\n" and a final "\x1a" read as the end of the file, and so does
// everything after them; a 0x1A anywhere else is data ("a\x1a" is 'a', 0x1A).
#ifndef TEXTIO_STREAM_H_
#define TEXTIO_STREAM_H_

#include <cstddef>
#include <cstdio>

#include "textio/platform.h"

namespace textio {

// The stream of a unit and what the layer keeps above it.
struct StreamState {
  std::FILE* file = nullptr;  // null: no stream
  // One character of push-back above the stream. `pushed_bytes` is how many file bytes it stands
  // for (2 for a line end read as CR LF), so that positions stay exact.
  int pushed = -1;
  int pushed_bytes = 0;
  // What the last character read was: a line end stored as LF or as CR LF (the next byte starts a
  // line), or anything else. One field, so that an ordinary character costs one store.
  enum class Last : unsigned char { other, lf, crlf } last = Last::lf;
  bool lone_cr = false;  // a CR that no LF followed was read
  bool ended = false;    // an end-of-input mark was met: EOF from here on
  // Bytes read from the file to see what follows a CR or an end-of-input mark and given back,
  // the next one last: the C library promises only one byte of its own push-back.
  unsigned char ahead[2] = {};
  int ahead_count = 0;
};

inline constexpr int kEndOfInputMark = 0x1A;

// The slow paths of stream_getc: a byte up to 0x1A (or EOF) just read, whose meaning may depend on
// what follows it; and reading while bytes looked at are given back, or after an end mark.
int stream_control_character(StreamState& s, int c);
int stream_getc_after_look_ahead(StreamState& s);

// Next character ('\n' for a line end), or EOF at the end of the file or on a read error (tell
// them apart with stream_read_error).
inline int stream_getc(StreamState& s) {
  if (s.pushed >= 0) {
    const int c = s.pushed;
    s.pushed = -1;
    s.pushed_bytes = 0;
    return c;
  }
  if (s.ahead_count > 0 || s.ended) return stream_getc_after_look_ahead(s);
  const int c = platform::read_byte(s.file);
  // Everything above 0x1A is an ordinary character: the one test most bytes of a record take.
  if (c > kEndOfInputMark) {
    s.last = StreamState::Last::other;
    return c;
  }
  return stream_control_character(s, c);
}
// Pushes back the character just read. Only one character may be pending; pushing back EOF does
// nothing.
void stream_ungetc(StreamState& s, int c);
// Forgets the push-back and the bytes given back, before the stream is positioned anew.
void stream_forget_push_back(StreamState& s);

// True when the stream reports a read error; stream_clear_error clears the indicator.
bool stream_read_error(const StreamState& s);
void stream_clear_error(StreamState& s);

// Byte position of the next character to read or write, counting any pushed-back character as
// not yet read. -1 when the stream cannot tell.
long long stream_tell(StreamState& s);

// Hands one record to the stream: its bytes (each LF as CR LF, zero bytes like any other) and then
// CR LF. What the stream buffers goes out when it is full, or at stream_write_out. 0, or the
// platform's error code of a write that failed meanwhile.
int stream_put_record(StreamState& s, const char* data, std::size_t size);

// Writes out what the stream buffers. 0, or the platform's error code.
int stream_write_out(StreamState& s);

// Drops what the stream still buffers of a record that could not be written whole, clears the
// error indicator, and makes the file end at `start` again (where the record began). A device
// cannot be cut and has no position to go back to: there only the buffer is dropped.
void stream_drop_record(StreamState& s, long long start);

}  // namespace textio

#endif  // TEXTIO_STREAM_H_
