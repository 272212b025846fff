// Spectrum table output: the header line and one row per period, on unit 11.
//
// Header: 100 fields of 10 characters, " period(s)" then "      ,Acc" x33, ",Vel" x33, ",Dis" x33
// (1,000 characters). Row j: period(j) in F8.4, then sa1(j, 1..33), sv1(j, 1..33), sd1(j, 1..33)
// each as "," and F8.2 (899 characters):
//   "  0.0500,    0.31,    0.29, ..."
// A value of 100000 or more shows as ********; a NaN shows as its text, right-justified.
#ifndef SPECTRUM_TABLE_H_
#define SPECTRUM_TABLE_H_

#include <cstddef>

#include "spectrum/limits.h"
#include "textio/io.h"

namespace spectrum {

// The row format, stored directly followed by the header format with no terminator between: the
// format parser must stop at the parenthesis that closes the row format. 0x02 delimits the
// literal comma.
inline constexpr char kFormats[] = "(F8.4,99(\x02,\x02,F8.2))(100(A10))";

namespace format_text {
// Characters of the format text that starts at `text`: up to the parenthesis that closes its
// first one, literals (between 0x02 bytes) skipped.
constexpr std::size_t length(const char* text) {
  int depth = 0;
  bool in_literal = false;
  for (std::size_t i = 0;; ++i) {
    const char c = text[i];
    if (c == '\x02') {
      in_literal = !in_literal;
    } else if (!in_literal && c == '(') {
      ++depth;
    } else if (!in_literal && c == ')' && --depth == 0) {
      return i + 1;
    }
  }
}
}  // namespace format_text

inline constexpr std::size_t kRowFormatLength = format_text::length(kFormats);
inline constexpr const char* kRowFormat = kFormats;
inline constexpr const char* kHeaderFormat = kFormats + kRowFormatLength;
static_assert(format_text::length(kHeaderFormat) + kRowFormatLength == sizeof kFormats - 1,
              "the header format ends where the stored text ends");

// The table's shape, for whoever reads or checks it: 100 columns, a header line of 100 fields of
// 10 characters (100(A10)), rows of the period in 8 characters and 99 fields of a comma and 8
// characters (F8.4,99(',',F8.2)), every line ended by CR LF. kRows rows, one per period.
inline constexpr int kColumns = 1 + 3 * kWaves;
inline constexpr std::size_t kHeaderLength = 10 * kColumns;
inline constexpr std::size_t kRowLength = 8 + 9 * (kColumns - 1);
inline constexpr std::size_t kHeaderBytes = kHeaderLength + 2;  // with its line end
inline constexpr std::size_t kRowBytes = kRowLength + 2;
inline constexpr int kRows = kPeriodCount;
inline constexpr std::size_t kTableBytes = kHeaderBytes + kRowBytes * kRows;
static_assert(kHeaderLength == 1000 && kRowLength == 899);

struct ColumnLabels {
  char a[kMaxWaves][4];
  char v[kMaxWaves][4];
  char d[kMaxWaves][4];
};

// a(i) = ",Acc", v(i) = ",Vel", d(i) = ",Dis" for waves 1..n.
void set_column_labels(textio::integer n, ColumnLabels& labels);

// The header line, on unit 11 (already open).
void write_table_header(textio::integer n, ColumnLabels& labels);

// One row per period index nd1..nd, on unit 11.
void write_table_rows(textio::integer n, textio::integer nd1, textio::integer nd,
                      float (&period)[kMaxSamples], float (&sa1)[kMaxWaves][kMaxSamples],
                      float (&sv1)[kMaxWaves][kMaxSamples], float (&sd1)[kMaxWaves][kMaxSamples]);

}  // namespace spectrum

#endif  // SPECTRUM_TABLE_H_
