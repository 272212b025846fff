// Ground-motion input: the titles and the data rows of the ground-motion file.
#include "spectrum/ground_motion.h"

#include <string>

#include "spectrum/input_checks.h"

namespace spectrum {
namespace {

using textio::integer;

constexpr textio::cilist kHeaderRead{.unit = 11};
constexpr textio::cilist kRowRead{.unit = 11, .end = 1};  // end of file ends the loop
constexpr textio::cilist kConsoleWrite{.unit = 6};
constexpr textio::cllist kClose{.unit = 11};
constexpr integer kOne = 1;
constexpr textio::ftnlen kRealLength = sizeof(float);

char* bytes(float& x) { return reinterpret_cast<char*>(&x); }

// One data row into time_i and ddy_i[0..n-1] (ddy_i[j] stands j rows of kMaxSamples apart).
// Returns false when the end of the file ended the row: such a row is not counted.
bool read_row(integer n, float& time_i, float* ddy_i, long stride) {
  if (textio::s_rsle(&kRowRead) != 0) return false;
  if (textio::do_lio(&textio::kTypeReal, &kOne, bytes(time_i), kRealLength) != 0) return false;
  for (integer j = 0; j < n; ++j) {
    if (textio::do_lio(&textio::kTypeReal, &kOne, bytes(ddy_i[j * stride]), kRealLength) != 0)
      return false;
  }
  return textio::e_rsle() == 0;
}

// The arrays hold kMaxSamples rows. A file with more ends the run before any output exists,
// rather than losing its tail without a word.
[[noreturn]] void too_many_rows(const char* name) {
  const std::string message = "record input: " + std::string(name) + " has more than " +
                              std::to_string(kMaxSamples) +
                              " data rows, the most this program holds";
  textio::abort_run(message.c_str());
}

}  // namespace

void read_ground_motion(integer n, GroundMotionHeader& header, float (&time)[kMaxSamples],
                        float (&ddy)[kMaxWaves][kMaxSamples], integer& nn, float& dt,
                        const char* name) {
  textio::s_rsle(&kHeaderRead);
  textio::do_lio(&textio::kTypeCharacter, &kOne, header.head_in1, sizeof header.head_in1);
  for (integer j = 0; j < n; ++j) {
    textio::do_lio(&textio::kTypeCharacter, &kOne, header.head_in[j], sizeof header.head_in[j]);
  }
  textio::e_rsle();

  integer i = 1;
  for (;; ++i) {
    if (i <= kMaxSamples) {
      if (!read_row(n, time[i - 1], &ddy[0][i - 1], kMaxSamples)) break;
    } else {
      float spare_time = 0;
      float spare_row[kMaxWaves] = {};
      if (!read_row(n, spare_time, spare_row, 1)) break;
      too_many_rows(name);
    }
  }
  nn = i - 1;
  dt = static_cast<float>(static_cast<double>(time[1]) - static_cast<double>(time[0]));
  // Checked while the record is open, so that the report names it.
  check_line_ends(nn);
  check_time_step(nn, dt);
  textio::f_clos(&kClose);

  static char nn_and_dt[] = "nn and DT=";
  textio::s_wsle(&kConsoleWrite);
  textio::do_lio(&textio::kTypeCharacter, &kOne, nn_and_dt, sizeof nn_and_dt - 1);
  textio::do_lio(&textio::kTypeInteger, &kOne, reinterpret_cast<char*>(&nn), sizeof nn);
  textio::do_lio(&textio::kTypeReal, &kOne, bytes(dt), kRealLength);
  textio::e_wsle();
}

}  // namespace spectrum
