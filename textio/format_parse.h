// Format parser: translates a format text into the operations that formatted statements follow.
//
// Grammar accepted (letters in either case; blanks outside literals are ignored everywhere, even
// inside numbers, so "F 8 . 4" is F8.4 and "1 00(A 1 0)" is 100(A10)):
//   format  := '(' list ')'            what follows the closing parenthesis is not read
//   list    := { item [','] }          a comma after an item is optional; ')' closes the list
//   item    := literal | [r] 'A' [w] | [r] 'F' w ['.' d] | [r] '(' list ')'
//   literal := q { char | q q } q      q is ', " or the byte 0x02; a doubled q stands for one q
// r, w and d are decimal; r defaults to 1, A without w takes the item's length, F without .d has
// d = 0. Every other descriptor (I, E, X, '/', H, ...) is rejected as a format error.
//
// Operations generated, at most kMaxFormatOps:
//   outer parentheses 2 (open, final), group 3 (repeat, open, close), A or F 2 (repeat, edit),
//   literal 1.
// So "(A20)" compiles to  open repeat(1) a(20) final                        (4 operations),
//    "(100(A10))" to      open repeat(100) open repeat(1) a(10) close final  (7),
//    the row format "(F8.4,99(\x02,\x02,F8.2))" to 10 operations.
// The reversion point is the repeat operation of the last group opened directly inside the outer
// parentheses, or 0 (the start) when there is none: 1 for "(100(A10))", 3 for the row format,
// 0 for "(A20)".
#ifndef TEXTIO_FORMAT_PARSE_H_
#define TEXTIO_FORMAT_PARSE_H_

#include <cstdint>

namespace textio {

inline constexpr int kMaxFormatOps = 300;
inline constexpr int kItemWidth = -1;  // A without a width: the item's own length

enum class FormatOp : std::uint8_t {
  open = 1,     // "(" of a group or of the whole format
  repeat = 2,   // pushes n on the counter stack
  close = 3,    // ")" of a group: loops back to operation n while its counter lasts
  final = 4,    // the ")" that ends the format; n is the reversion point
  a = 5,        // A editing, width n (kItemWidth: the item's length)
  f = 6,        // Fw.d editing, w = n
  literal = 7,  // characters of the format text, performed as they are met
};

struct FormatItem {
  FormatOp op = FormatOp::open;
  // repeat: the count; a, f: the width; close: index of the group's first operation;
  // final: the reversion point; literal: offset of its first character in the format text.
  int n = 0;
  // f: digits after the point; literal: its length in the text (a doubled delimiter counts 2).
  int d = 0;
  char delimiter = 0;  // literal only
};

struct CompiledFormat {
  const char* text = nullptr;  // the format text the literals point into
  int count = 0;
  FormatItem items[kMaxFormatOps];
};

enum class ParseStatus {
  ok,
  bad_format,       // not in the grammar: error 100 "startio"
  bad_string,       // a literal reaches the NUL without its closing delimiter: 100 "bad string"
  too_complicated,  // more than kMaxFormatOps operations: the run is aborted
};

// Compiles `text` into `out`. Reads nothing beyond the parenthesis that closes the first one, and
// nothing beyond the NUL. Numbers above 2147483647 are a format error.
ParseStatus parse_format(const char* text, CompiledFormat& out);

// How much of `text` the fatal report shows as "last format": the characters up to and including
// the ")" that closes the first "(" (literals skipped), or up to the NUL. The count stops at 80,
// except that a ")" right after the 80th character is counted too (81).
//   "(A20)" -> 5;  "(A20)trailing" -> 5;  "(A" -> 2;  a 100-character format -> 80 or 81.
int format_report_length(const char* text);

}  // namespace textio

#endif  // TEXTIO_FORMAT_PARSE_H_
