// Format parser: format texts compiled into a fixed table of format operations.
#include "textio/format_parse.h"

#include <climits>

namespace textio {
namespace {

bool is_delimiter(char c) { return c == '\'' || c == '"' || c == '\x02'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Parser {
 public:
  Parser(const char* text, CompiledFormat& out) : text_(text), p_(text), out_(out) {
    out_.text = text;
    out_.count = 0;
  }

  ParseStatus run();

 private:
  void skip_blanks() {
    while (*p_ == ' ') ++p_;
  }
  // Digits with blanks anywhere among them. False when the value does not fit an int.
  bool read_number(int& value);
  bool emit(FormatOp op, int n = 0, int d = 0, char delimiter = 0);
  ParseStatus literal();
  ParseStatus edit_descriptor(int repeat);

  const char* text_;
  const char* p_;
  CompiledFormat& out_;
};

bool Parser::read_number(int& value) {
  long long v = 0;
  for (; is_digit(*p_) || *p_ == ' '; ++p_) {
    if (*p_ == ' ') continue;
    v = v * 10 + (*p_ - '0');
    if (v > INT_MAX) return false;
  }
  value = static_cast<int>(v);
  return true;
}

bool Parser::emit(FormatOp op, int n, int d, char delimiter) {
  if (out_.count == kMaxFormatOps) return false;
  out_.items[out_.count++] = FormatItem{op, n, d, delimiter};
  return true;
}

ParseStatus Parser::literal() {
  const char delimiter = *p_;
  const char* start = ++p_;
  for (;; ++p_) {
    if (*p_ == '\0') return ParseStatus::bad_string;
    if (*p_ != delimiter) continue;
    if (p_[1] != delimiter) break;
    ++p_;  // a doubled delimiter stands for one
  }
  const int length = static_cast<int>(p_ - start);
  ++p_;
  if (!emit(FormatOp::literal, static_cast<int>(start - text_), length, delimiter)) {
    return ParseStatus::too_complicated;
  }
  return ParseStatus::ok;
}

// At the letter of an A or F descriptor, after its repeat count.
ParseStatus Parser::edit_descriptor(int repeat) {
  const char letter = *p_++;
  skip_blanks();
  FormatOp op;
  int w = kItemWidth;
  int d = 0;
  if (letter == 'A' || letter == 'a') {
    op = FormatOp::a;
    if (is_digit(*p_) && !read_number(w)) return ParseStatus::bad_format;
  } else {
    op = FormatOp::f;
    if (!is_digit(*p_) || !read_number(w)) return ParseStatus::bad_format;
    skip_blanks();
    if (*p_ == '.') {
      ++p_;
      skip_blanks();
      if (!is_digit(*p_) || !read_number(d)) return ParseStatus::bad_format;
    }
  }
  if (!emit(FormatOp::repeat, repeat) || !emit(op, w, d)) return ParseStatus::too_complicated;
  return ParseStatus::ok;
}

ParseStatus Parser::run() {
  // first_of_group[k]: index of the first operation inside the group open at depth k + 1.
  int first_of_group[kMaxFormatOps];
  int depth = 0;
  int reversion = 0;

  skip_blanks();
  if (*p_ != '(') return ParseStatus::bad_format;
  ++p_;
  if (!emit(FormatOp::open)) return ParseStatus::too_complicated;
  depth = 1;

  for (;;) {
    skip_blanks();
    const char c = *p_;
    ParseStatus status = ParseStatus::ok;
    if (c == ')') {
      ++p_;
      if (--depth == 0) {
        return emit(FormatOp::final, reversion) ? ParseStatus::ok : ParseStatus::too_complicated;
      }
      if (!emit(FormatOp::close, first_of_group[depth])) return ParseStatus::too_complicated;
    } else if (is_delimiter(c)) {
      status = literal();
    } else {
      int repeat = 1;
      if (is_digit(c) && !read_number(repeat)) return ParseStatus::bad_format;
      skip_blanks();
      const char letter = *p_;
      if (letter == '(') {
        ++p_;
        if (depth == 1) reversion = out_.count;
        if (!emit(FormatOp::repeat, repeat) || !emit(FormatOp::open)) {
          return ParseStatus::too_complicated;
        }
        // Each open group holds at least two operations, so depth stays below kMaxFormatOps.
        first_of_group[depth++] = out_.count;
        continue;  // a new list starts: no comma may follow "("
      }
      if (letter != 'A' && letter != 'a' && letter != 'F' && letter != 'f') {
        return ParseStatus::bad_format;  // includes the NUL inside a list
      }
      status = edit_descriptor(repeat);
    }
    if (status != ParseStatus::ok) return status;
    skip_blanks();
    if (*p_ == ',') ++p_;
  }
}

}  // namespace

ParseStatus parse_format(const char* text, CompiledFormat& out) { return Parser(text, out).run(); }

int format_report_length(const char* text) {
  constexpr int kShown = 80;
  int depth = 0;
  char in_literal = 0;  // the delimiter of the literal being crossed, or 0
  int length = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    ++length;
    if (in_literal) {
      // A doubled delimiter closes the literal and opens it again at once.
      if (c == in_literal) in_literal = 0;
    } else if (depth > 0 && is_delimiter(c)) {
      in_literal = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0 && --depth == 0) {
      return length;
    }
    if (length == kShown) return p[1] == ')' ? kShown + 1 : kShown;
  }
  return length;
}

}  // namespace textio
