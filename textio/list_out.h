// List-directed output: s_wsle, do_lio for output, e_wsle (declared in io.h).
//
// Each value is written in its type's layout into the shared record buffer (record_buffer.h); a
// record reaches the unit's stream whole, CR LF after it, when an item does not fit or at e_wsle.
//   Integer    a blank, "-" if negative, the digits:            12000 -> " 12000", -7 -> " -7"
//   character  a blank only when it begins the record, then every byte as it is (trailing blanks
//              kept, no quotes):                                 "nn and DT=" -> " nn and DT="
//   Real       real_text below:                                  0.01f -> "  0.00999999978"
// Fit test, the same for every type: an item of length L (Integer: its digits only; character:
// its length; Real: its whole text) ends the current non-empty record first when
// position + L >= 80. The item is then written whole, however long. So six Reals 0.01f give one
// record of 75 characters and a second one of 15.
// A statement with no items writes an empty record.
// A record that a named file cannot take (a full disk) ends the run with the platform's error
// code under "list out", the file cut after the last complete record (stream.h); the console's
// write errors are not seen.
#ifndef TEXTIO_LIST_OUT_H_
#define TEXTIO_LIST_OUT_H_

#include <cstddef>
#include <string_view>

namespace textio {

struct RealText {
  char text[32];
  std::size_t size;
  std::string_view view() const { return {text, size}; }
};

// List-directed text of a Real: a blank; "-" for a value below zero, else a blank; then the
// magnitude as "%.9G" would write it, with a three-digit exponent and a decimal point always
// present (before the "E" in exponential notation, at the end in fixed notation). Zero of either
// sign is "0.".
//   12000 -> "  12000.";  -0.5 -> " -0.5";  0.0001f -> "  9.99999975E-005";  1e9 -> "  1.E+009"
// Infinity and NaN keep the two leading characters: "  INF", " -INF", "  NAN".
RealText real_text(float value);

}  // namespace textio

#endif  // TEXTIO_LIST_OUT_H_
