// Spectrum table output: the header line and one row per period.
#include "spectrum/table.h"

namespace spectrum {
namespace {

using textio::integer;

// Count passed with each do_fio call: one item per call.
constexpr integer kOne = 1;
constexpr textio::ftnlen kRealLength = sizeof(float);

// do_fio takes a character pointer, so each float goes out as its own bytes with length
// kRealLength, and the F edit descriptor of the row format reads them as a real.
char* bytes(float& x) { return reinterpret_cast<char*>(&x); }

}  // namespace

void set_column_labels(integer n, ColumnLabels& labels) {
  static constexpr char kAcc[] = ",Acc";
  static constexpr char kVel[] = ",Vel";
  static constexpr char kDis[] = ",Dis";
  for (integer i = 0; i < n; ++i) {
    // Each label is exactly 4 characters, the literal without its terminator, so no terminator is
    // stored; labels past wave n keep their contents.
    textio::s_copy(labels.a[i], kAcc, sizeof labels.a[i], sizeof kAcc - 1);
    textio::s_copy(labels.v[i], kVel, sizeof labels.v[i], sizeof kVel - 1);
    textio::s_copy(labels.d[i], kDis, sizeof labels.d[i], sizeof kDis - 1);
  }
}

void write_table_header(integer n, ColumnLabels& labels) {
  static char period_title[] = "period(s)";
  constexpr textio::cilist kHeaderWrite{.unit = 11, .format = kHeaderFormat};
  textio::s_wsfe(&kHeaderWrite);
  textio::do_fio(&kOne, period_title, sizeof period_title - 1);
  // All Acc labels, then all Vel, then all Dis: the same column order as the rows.
  for (integer i = 0; i < n; ++i) textio::do_fio(&kOne, labels.a[i], sizeof labels.a[i]);
  for (integer i = 0; i < n; ++i) textio::do_fio(&kOne, labels.v[i], sizeof labels.v[i]);
  for (integer i = 0; i < n; ++i) textio::do_fio(&kOne, labels.d[i], sizeof labels.d[i]);
  textio::e_wsfe();
}

void write_table_rows(integer n, integer nd1, integer nd, float (&period)[kMaxSamples],
                      float (&sa1)[kMaxWaves][kMaxSamples], float (&sv1)[kMaxWaves][kMaxSamples],
                      float (&sd1)[kMaxWaves][kMaxSamples]) {
  constexpr textio::cilist kRowWrite{.unit = 11, .format = kRowFormat};
  // Period indices are 1-based, so row j reads element j - 1; j = 10 reads period[9].
  for (integer j = nd1; j <= nd; ++j) {
    // Each s_wsfe to e_wsfe pair writes one line.
    textio::s_wsfe(&kRowWrite);
    textio::do_fio(&kOne, bytes(period[j - 1]), kRealLength);
    for (integer j2 = 0; j2 < n; ++j2) textio::do_fio(&kOne, bytes(sa1[j2][j - 1]), kRealLength);
    for (integer j2 = 0; j2 < n; ++j2) textio::do_fio(&kOne, bytes(sv1[j2][j - 1]), kRealLength);
    for (integer j2 = 0; j2 < n; ++j2) textio::do_fio(&kOne, bytes(sd1[j2][j - 1]), kRealLength);
    textio::e_wsfe();
  }
}

}  // namespace spectrum
