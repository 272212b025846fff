// Fuzz target: arbitrary bytes as the ground-motion file, read as the main program reads
// it (header, data rows up to the end of the file or the row limit, close, the nn and DT line).
//
// Findings besides crashes, overruns and leaks: a report other than the ones ground-motion input
// gives for bad input (a value that is not a number, a bad repeat count, a file that ends inside
// the header, more rows than the arrays hold, a time step not above 0, CR-only line ends), unit 11
// left connected, a sample count outside 0..33000, dt other than time(2) - time(1), any value
// stored beyond the row after the last one counted, and a console line other than " nn and DT= <nn>
// ...".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "spectrum/ground_motion.h"
#include "spectrum/limits.h"
#include "tests/fuzz/fuzz_support.h"
#include "textio/error.h"
#include "textio/unit.h"

namespace {

using fuzzsupport::FatalEnd;
using fuzzsupport::finding;
using fuzzsupport::FuzzRun;
using spectrum::kMaxSamples;
using spectrum::kMaxWaves;

constexpr int kWaves = 33;

// The main program's arrays: zero on entry to read_ground_motion, as in a run.
float g_time[kMaxSamples];
float g_ddy[kMaxWaves][kMaxSamples];

bool expected_report(const FatalEnd& end) {
  if (end.n == 0) {
    return end.word.find(" has more than 33000 data rows") != std::string::npos;
  }
  if (end.n == static_cast<int>(textio::Error::time_step_not_positive)) {
    return end.word.rfind("time step ", 0) == 0;
  }
  if (end.n == static_cast<int>(textio::Error::cr_only_line_ends)) {
    return end.word == "record input";
  }
  struct Report {
    int n;
    const char* word;
  };
  static constexpr Report kExpected[] = {
      {-1, "list in"},
      {112, "bad repetition count"},
      {112, "exponent field"},
      {112, "invalid number"},
  };
  for (const Report& r : kExpected) {
    if (end.n == r.n && end.word == r.word) return true;
  }
  return false;
}

// Every data row stores at least one byte's worth of input, so no row beyond size + 1 is touched.
int rows_touched(std::size_t size) {
  return size + 2 < static_cast<std::size_t>(kMaxSamples) ? static_cast<int>(size + 2)
                                                          : kMaxSamples;
}

void clear_rows(int rows) {
  std::memset(g_time, 0, sizeof(float) * static_cast<std::size_t>(rows));
  for (auto& wave : g_ddy) std::memset(wave, 0, sizeof(float) * static_cast<std::size_t>(rows));
}

void check_result(textio::integer nn, float dt, const std::string& console, std::size_t size) {
  if (textio::unit_at(11).connected()) finding("unit 11 left connected");
  if (nn < 0 || nn > kMaxSamples) finding("sample count", std::to_string(nn));
  const auto expected_dt =
      static_cast<float>(static_cast<double>(g_time[1]) - static_cast<double>(g_time[0]));
  if (std::memcmp(&expected_dt, &dt, sizeof dt) != 0) finding("dt is not time(2) - time(1)");
  // Rows after the incomplete one that ended the reading were never read.
  for (int i = nn + 1; i < rows_touched(size); ++i) {
    bool zero = g_time[i] == 0;
    for (int j = 0; j < kWaves; ++j) zero = zero && g_ddy[j][i] == 0;
    if (!zero) finding("value stored beyond the rows read", std::to_string(i));
  }
  const std::string prefix = " nn and DT= " + std::to_string(nn) + " ";
  if (console.compare(0, prefix.size(), prefix) != 0 ||
      console.substr(console.size() - 2) != "\r\n") {
    finding("console line", console);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clear_rows(rows_touched(size));
  FuzzRun run;
  FuzzRun::connect_input(11, data, size, "quake.csv");
  char console[256] = {};
  std::FILE* console_stream = fmemopen(console, sizeof console, "w");
  textio::connect_stream(6, console_stream, nullptr, true);

  static spectrum::GroundMotionHeader header;
  textio::integer nn = -7;
  float dt = -7;
  try {
    spectrum::read_ground_motion(kWaves, header, g_time, g_ddy, nn, dt, "quake.csv");
    std::fflush(console_stream);
    check_result(nn, dt, std::string(console, std::strlen(console)), size);
  } catch (const FatalEnd& report) {
    if (!expected_report(report)) {
      finding("unexpected report", std::to_string(report.n) + " " + report.word);
    }
  }
  std::fclose(console_stream);
  return 0;
}
