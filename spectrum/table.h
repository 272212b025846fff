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
inline constexpr std::size_t kRowFormatLength = 19;
inline constexpr const char* kRowFormat = kFormats;
inline constexpr const char* kHeaderFormat = kFormats + kRowFormatLength;

namespace format_check {
constexpr bool starts_with(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}
}  // namespace format_check
static_assert(format_check::starts_with(kRowFormat, "(F8.4,99(\x02,\x02,F8.2))") &&
                  kRowFormat[kRowFormatLength - 1] == ')' &&
                  format_check::starts_with(kHeaderFormat, "(100(A10))") &&
                  sizeof kFormats == kRowFormatLength + sizeof "(100(A10))",
              "the row format must end exactly where the header format begins");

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
