// Spectrum table output: the header line and one row per period.
#include "spectrum/table.h"

namespace spectrum {
namespace {

using textio::integer;

const integer kOne = 1;

char* bytes(float& x) { return reinterpret_cast<char*>(&x); }

}  // namespace

void set_column_labels(integer n, ColumnLabels& labels) {
  for (integer i = 0; i < n; ++i) {
    textio::s_copy(labels.a[i], ",Acc", 4, 4);
    textio::s_copy(labels.v[i], ",Vel", 4, 4);
    textio::s_copy(labels.d[i], ",Dis", 4, 4);
  }
}

void write_table_header(integer n, ColumnLabels& labels) {
  static char period_title[] = "period(s)";
  const textio::cilist header_write{0, 11, 0, kHeaderFormat, 0};
  textio::s_wsfe(&header_write);
  textio::do_fio(&kOne, period_title, 9);
  for (integer i = 0; i < n; ++i) textio::do_fio(&kOne, labels.a[i], 4);
  for (integer i = 0; i < n; ++i) textio::do_fio(&kOne, labels.v[i], 4);
  for (integer i = 0; i < n; ++i) textio::do_fio(&kOne, labels.d[i], 4);
  textio::e_wsfe();
}

void write_table_rows(integer n, integer nd1, integer nd, float (&period)[kMaxSamples],
                      float (&sa1)[kMaxWaves][kMaxSamples], float (&sv1)[kMaxWaves][kMaxSamples],
                      float (&sd1)[kMaxWaves][kMaxSamples]) {
  const textio::cilist row_write{0, 11, 0, kRowFormat, 0};
  for (integer j = nd1; j <= nd; ++j) {
    textio::s_wsfe(&row_write);
    textio::do_fio(&kOne, bytes(period[j - 1]), 4);
    for (integer j2 = 0; j2 < n; ++j2) textio::do_fio(&kOne, bytes(sa1[j2][j - 1]), 4);
    for (integer j2 = 0; j2 < n; ++j2) textio::do_fio(&kOne, bytes(sv1[j2][j - 1]), 4);
    for (integer j2 = 0; j2 < n; ++j2) textio::do_fio(&kOne, bytes(sd1[j2][j - 1]), 4);
    textio::e_wsfe();
  }
}

}  // namespace spectrum
