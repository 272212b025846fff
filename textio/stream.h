// Character stream of a unit: the one place where bytes meet files and the console.
//
// Records written end in CR LF, and every LF inside them is written as CR LF too. On input a CR
// directly before an LF belongs to the line end, so both "a\r\n" and "a\n" read as 'a', '\n'; a
// CR anywhere else is an ordinary character. One character of push-back.
#ifndef TEXTIO_STREAM_H_
#define TEXTIO_STREAM_H_

#include <cstddef>
#include <cstdio>

#include "textio/unit.h"

namespace textio {

// Next character of the unit ('\n' for a line end), or EOF at the end of the file or on a read
// error (tell them apart with unit_read_error).
inline int unit_getc(Unit& u) {
  if (u.pushed >= 0) {
    const int c = u.pushed;
    u.pushed = -1;
    u.pushed_bytes = 0;
    return c;
  }
  u.last_crlf = false;
  const int c = getc_unlocked(u.stream);
  if (c != '\r') return c;
  const int next = getc_unlocked(u.stream);
  if (next == '\n') {
    u.last_crlf = true;
    return '\n';
  }
  if (next != EOF) ungetc(next, u.stream);
  return '\r';
}

// Pushes back the character just read. Only one character may be pending; pushing back EOF does
// nothing.
void unit_ungetc(Unit& u, int c);

// True when the stream reports a read error; unit_clear_error clears the indicator.
bool unit_read_error(const Unit& u);
void unit_clear_error(Unit& u);

// Byte position of the next character to read or write, counting any pushed-back character as
// not yet read. -1 when the stream cannot tell.
long unit_tell(Unit& u);

// Hands one record to the stream: its bytes (each LF as CR LF) and then CR LF. Zero bytes are
// written like any other. Returns 0, or the error number for the caller to report.
//
// A console unit's record stays in the stream's buffer and its errors are not seen. A named
// unit's record goes out to the file at once, so that a write that fails (a full disk, a file
// size limit) is known at the record that failed: none of that record is kept, the file is cut
// where it began, and the result is the platform's error code (127 "can't write file" when the
// code is not below 100). Every record before it is then complete in the file.
int unit_write_record(Unit& u, const char* data, std::size_t size);

}  // namespace textio

#endif  // TEXTIO_STREAM_H_
