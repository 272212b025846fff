// List value scanning: turns the characters of one free-form value into a number or a character
// value, with its repeat count, or into a status. Pure: never prints, never ends the run.
//
// The scanners take any character source with
//   int get();         // next character, '\n' for a line end, EOF at the end
//   void unget(int);   // pushes back the character just read (one only; EOF is ignored)
// and read exactly one value, pushing back the character that ended it.
//
// Numbers accept
//   number   = [count "*"] [sign] digits ["." digits] [exponent]   (at least one digit in all)
//            | [count "*"] [sign] "." digits [exponent]
//   count    = ["+"] digits          (1 .. 2147483647; 0*, -2*, 41 digits are refused)
//   exponent = ("E" | "e" | "D" | "d") [sign] digits  |  sign digits   (at most 99999999)
// Worked examples (value, or the status):
//   "0.05" ".05" "5E-2" "5D-2" "5-2" -> 0.05       "1.5+3" -> 1500        "007" -> 7
//   "3*0.5" -> 0.5 with count 3                     "3*," -> null with count 3
//   "-0.0" -> +0 (only zeros seen)                  "1e999" -> inf (the caller narrows to float)
//   "," "/" -> null (nothing read but the pushed-back separator)
//   "1.5E," "1.5E+" "1E123456789" -> 112 "exponent field"
//   "abc" "E5" "+" -> 112 "invalid number"          "0*1" "-2*1" -> 112 "bad repetition count"
//   "1.5" or "1E3" or "5-2" into an Integer item -> 115 "invalid integer"
// At most 40 significant digits are kept (leading zeros do not count); further digits before the
// point count as powers of ten, further digits after it are dropped: truncation, not rounding.
// The kept digits and the exponent are converted to the nearest double.
//
// Character values accept
//   value = [count "*"] ( quote text quote | undelimited )  |  digits (the value itself)
//   count = digits with a value of 1 .. 2147483647 (0* is no count: "0*ab" is the value 0*ab)
// Quoted: a doubled quote is one quote; a line end is dropped, but a backslash just before it
// becomes an LF; the other quote character is ordinary. Undelimited: up to a blank, tab, comma,
// slash, line end or end of file.
// A value longer than the store's limit is read to its end, but only its first `limit`
// characters are kept: no item takes more, and a file with no separators (a binary file read
// by mistake) then costs no memory in proportion to its size.
//   "'it''s'" -> it's        "'Acc 1, NS'" -> Acc 1, NS        "12," -> 12        "1st" -> 1st
//   "2*'ab'" -> ab with count 2        "3*," or "3*" + line end -> null with count 3
//   end of file inside quotes -> status -1 (the caller returns -1 and stores nothing)
#ifndef TEXTIO_LIST_SCAN_H_
#define TEXTIO_LIST_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "textio/error.h"

namespace textio {

// None: the value was read. End of file: inside a quoted value. Otherwise an
// error of the layer with the word the fatal report shows.
struct ScanStatus {
  Error error{};
  const char* word = nullptr;
  bool ok() const { return error == Error{}; }
};

inline constexpr ScanStatus kBadRepeat{Error::incomprehensible_list_input, "bad repetition count"};
inline constexpr ScanStatus kExponentField{Error::incomprehensible_list_input, "exponent field"};
inline constexpr ScanStatus kInvalidNumber{Error::incomprehensible_list_input, "invalid number"};
inline constexpr ScanStatus kInvalidInteger{Error::read_unexpected_character, "invalid integer"};
inline constexpr ScanStatus kNoSpace{Error::out_of_free_space, "no space"};
inline constexpr ScanStatus kReallocFailure{Error::out_of_free_space, "realloc failure"};
inline constexpr ScanStatus kEndInQuotes{Error::end_of_file, "list in"};

enum class ValueKind { none, number, character };

inline constexpr int kMaxSignificantDigits = 40;
inline constexpr std::int64_t kMaxExponentField = 99999999;

// The significant digits of a number as they are scanned, and their power of
// ten.
struct DecimalDigits {
  bool negative = false;
  int count = 0;  // retained significant digits
  char digits[kMaxSignificantDigits];
  std::int64_t exponent = 0;  // value = digits * 10^exponent

  // A digit before the point; past the 40th it only scales the value.
  void add_integer_digit(int c) {
    if (count < kMaxSignificantDigits) {
      digits[count++] = static_cast<char>(c);
    } else {
      ++exponent;
    }
  }
  // A digit after the point; past the 40th it is dropped.
  void add_fraction_digit(int c) {
    if (count < kMaxSignificantDigits) {
      digits[count++] = static_cast<char>(c);
      --exponent;
    }
  }
};

// digits * 10^exponent (+ exponent_field), as strtod converts "-ddd" "e<exp>":
// the nearest double, +inf/-inf or a signed zero beyond the range. No
// significant digits gives +0.
double decimal_value(const DecimalDigits& d, std::int64_t exponent_field);

// The repeat count written by the digits, or 0 when it is refused: no
// significant digit, a minus sign, more than 40 digits, or above 2147483647.
std::int32_t repeat_count(const DecimalDigits& d);

// The store of a character value: released and allocated afresh for each value,
// 128 bytes at first and 128 more whenever it is full, up to 64 KiB; from there on
// it grows by half its size, so that reading a value of n bytes stays linear in n
// and the store never exceeds 1.5 n + 128 bytes. It keeps at most `limit`
// characters of a value; the rest are counted as read and dropped.
class CharStore {
 public:
  static constexpr std::size_t kGrowth = 128;
  static constexpr std::size_t kLinearLimit = 64 * 1024;
  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

  CharStore() = default;
  CharStore(const CharStore&) = delete;
  CharStore& operator=(const CharStore&) = delete;
  ~CharStore();

  // A new value, of which `limit` characters are kept. 113 "no space" when the first block
  // cannot be had.
  ScanStatus start(std::size_t limit = kNoLimit);
  ScanStatus append(char c) {
    last_ = c;
    last_kept_ = size_ < limit_;
    if (!last_kept_) return {};
    if (size_ == capacity_) {
      const ScanStatus s = grow();
      if (!s.ok()) return s;
    }
    data_[size_++] = c;
    return {};
  }
  void release();
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }  // characters kept
  // The last character appended, kept or not; '\0' before the first.
  char last() const { return last_; }
  // Replaces the last character appended, where it was kept.
  void replace_last(char c) {
    last_ = c;
    if (last_kept_ && size_ > 0) data_[size_ - 1] = c;
  }

 private:
  ScanStatus grow();  // 113 "realloc failure"

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t limit_ = kNoLimit;
  char last_ = '\0';
  bool last_kept_ = false;
};

// Test support: the allocator of every CharStore (std::realloc semantics). Null
// restores std::realloc.
using StoreRealloc = void* (*)(void* block, std::size_t size);
void set_char_store_realloc_for_testing(StoreRealloc realloc_fn);

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_blank(int c) { return c == ' ' || c == '\t'; }
inline bool is_sign(int c) { return c == '+' || c == '-'; }
inline bool is_exponent_letter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
inline bool is_quote(int c) { return c == '\'' || c == '"'; }
// Ends an undelimited character value (the terminator is pushed back).
inline bool ends_undelimited(int c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\n' || c == EOF;
}

struct NumberScan {
  ScanStatus status;
  ValueKind kind = ValueKind::none;  // none or number
  double value = 0.0;
  std::int32_t repeat = 0;  // 0: no count was given
};

namespace scan_detail {

// Reads an exponent field after its letter or sign: [sign] digits, at most
// 99999999. `c` is the first character of the field; on return it is the
// terminator.
template <class Source>
ScanStatus read_exponent(Source& in, int& c, std::int64_t& exponent) {
  bool negative = false;
  if (is_sign(c)) {
    negative = c == '-';
    c = in.get();
  }
  if (!is_digit(c)) return kExponentField;
  std::int64_t e = 0;
  do {
    e = e * 10 + (c - '0');
    if (e > kMaxExponentField) return kExponentField;
    c = in.get();
  } while (is_digit(c));
  exponent = negative ? -e : e;
  return {};
}

}  // namespace scan_detail

namespace scan_detail {

// [sign] digits: the sign, then leading zeros (seen, not kept) and the significant digits. `c` is
// the first character; on return it is the one after the digits.
template <class Source>
void read_integer_part(Source& in, int& c, DecimalDigits& d, bool& seen) {
  if (is_sign(c)) {
    d.negative = c == '-';
    c = in.get();
  }
  for (; c == '0'; c = in.get()) seen = true;
  for (; is_digit(c); c = in.get()) {
    seen = true;
    d.add_integer_digit(c);
  }
}

// "." digits, at the point. Zeros right after the point before any significant digit only scale
// the value. `c` is the point; on return it is the character after the digits.
template <class Source>
void read_fraction(Source& in, int& c, DecimalDigits& d, bool& seen) {
  c = in.get();
  if (d.count == 0) {
    for (; c == '0'; c = in.get()) {
      seen = true;
      --d.exponent;
    }
  }
  for (; is_digit(c); c = in.get()) {
    seen = true;
    d.add_fraction_digit(c);
  }
}

// What ends a number that has no digit: a comma or slash (or, after a count, a blank or line
// end) makes a null value; anything else is not a number.
inline NumberScan value_without_digits(NumberScan out, int c, bool after_count) {
  if (c == ',' || c == '/' || (after_count && (is_blank(c) || c == '\n'))) {
    out.kind = ValueKind::none;
  } else {
    out.status = kInvalidNumber;
  }
  return out;
}

}  // namespace scan_detail

// Reads one numeric value (the grammar above). `integer_item`: a point or an exponent is 115.
// A count and its '*' come first when present; the value after them is read by a second pass.
template <class Source>
NumberScan scan_number(Source& in, bool integer_item) {
  NumberScan out;
  bool after_count = false;
  for (;;) {
    DecimalDigits d;
    bool seen = false;  // any digit, leading zeros included
    int c = in.get();
    scan_detail::read_integer_part(in, c, d, seen);
    if (c == '*' && !after_count) {
      out.repeat = repeat_count(d);
      if (out.repeat == 0) {
        out.status = kBadRepeat;
        return out;
      }
      after_count = true;  // the value follows; a second '*' only ends it
      continue;
    }
    if (c == '.') {
      if (integer_item) {
        out.status = kInvalidInteger;
        return out;
      }
      scan_detail::read_fraction(in, c, d, seen);
    }
    std::int64_t exponent_field = 0;
    // A sign straight after the digits starts the exponent (1.5+3); a letter needs a digit before
    // it, so that E5 stays a word, not a number.
    const bool sign_exponent = seen && is_sign(c);
    if (sign_exponent || (seen && is_exponent_letter(c))) {
      if (integer_item) {
        out.status = kInvalidInteger;
        return out;
      }
      if (!sign_exponent) c = in.get();
      out.status = scan_detail::read_exponent(in, c, exponent_field);
      if (!out.status.ok()) return out;
    }
    in.unget(c);
    if (!seen) return scan_detail::value_without_digits(out, c, after_count);
    out.kind = ValueKind::number;
    out.value = decimal_value(d, exponent_field);
    return out;
  }
}

struct CharScan {
  ScanStatus status;
  ValueKind kind = ValueKind::none;  // none or character (the text is in the store)
  std::int32_t repeat = 0;
};

namespace scan_detail {

// Appends characters from `c` on up to a blank, tab, comma, slash, line end or
// end of file.
template <class Source>
ScanStatus read_undelimited(Source& in, int c, CharStore& store) {
  for (; !ends_undelimited(c); c = in.get()) {
    const ScanStatus s = store.append(static_cast<char>(c));
    if (!s.ok()) return s;
  }
  in.unget(c);
  return {};
}

// Reads a quoted value whose opening `quote` has been read, and the character
// after the closing quote (pushed back, whatever it is).
template <class Source>
ScanStatus read_quoted(Source& in, int quote, CharStore& store) {
  for (;;) {
    int c = in.get();
    if (c == EOF) return kEndInQuotes;
    if (c == quote) {
      c = in.get();
      if (c != quote) {
        in.unget(c);
        return {};
      }
    } else if (c == '\n') {
      // A line end inside quotes is not part of the value; a backslash before
      // it asks for one.
      if (store.last() == '\\') store.replace_last('\n');
      continue;
    }
    const ScanStatus s = store.append(static_cast<char>(c));
    if (!s.ok()) return s;
  }
}

// The value after a repeat count (or a value that starts with no digit): `c`
// decides its form.
template <class Source>
CharScan read_character_body(Source& in, int c, CharStore& store, std::size_t limit, CharScan out) {
  if (c == EOF || is_blank(c) || c == ',' || c == '/' || c == '\n') {
    // A line end right after r* gives r nulls, like any other separator there.
    in.unget(c);
    return out;
  }
  out.status = store.start(limit);
  if (!out.status.ok()) return out;
  out.status = is_quote(c) ? read_quoted(in, c, store) : read_undelimited(in, c, store);
  if (out.status.ok()) out.kind = ValueKind::character;
  return out;
}

}  // namespace scan_detail

// Reads one character value (the grammar above) into `store`, which keeps at most `limit` of
// its characters.
template <class Source>
CharScan scan_character(Source& in, CharStore& store, std::size_t limit = CharStore::kNoLimit) {
  CharScan out;
  int c = in.get();
  if (!is_digit(c)) return scan_detail::read_character_body(in, c, store, limit, out);

  // Leading digits: a repeat count if a '*' follows, else the start of the value. The count is
  // taken as the digits go by, since the store may keep only some of them.
  out.status = store.start(limit);
  if (!out.status.ok()) return out;
  bool zero = true;
  std::int64_t count = 0;  // saturates past the largest count
  for (; is_digit(c); c = in.get()) {
    zero = zero && c == '0';
    if (count <= INT32_MAX) count = count * 10 + (c - '0');
    out.status = store.append(static_cast<char>(c));
    if (!out.status.ok()) return out;
  }
  if (c == '*' && !zero) {
    if (count > INT32_MAX) {
      out.status = kBadRepeat;
      return out;
    }
    out.repeat = static_cast<std::int32_t>(count);
    return scan_detail::read_character_body(in, in.get(), store, limit, out);
  }
  out.status = scan_detail::read_undelimited(in, c, store);
  if (out.status.ok()) out.kind = ValueKind::character;
  return out;
}

}  // namespace textio

#endif  // TEXTIO_LIST_SCAN_H_
