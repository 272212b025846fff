// Whole-run benchmark: times the built program on a generated 12,000-sample, 33-wave record and
// the sweep alone on the same data, and prints the share of the run spent outside the sweep
// (reading the record, the dialogue, writing the table).
//
//   whole_run_bench PROGRAM [RUNS]
//
// The record (about 3.3 MB) is generated in a temporary folder and removed afterwards.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/sweep_arrays.h"

namespace {

constexpr int kSamples = 12000;
constexpr int kWaves = 33;
constexpr float kDt = 0.005f;
constexpr float kDamping = 0.05f;

// Deterministic ground motion: decaying sines of different frequency per wave, in gal.
float sample(int i, int wave) {
  const double t = i * 0.005;
  const double f = 0.7 + 0.37 * wave;
  return static_cast<float>(
      300.0 * std::exp(-0.05 * t) *
      (std::sin(2 * M_PI * f * t) + 0.4 * std::sin(2 * M_PI * 3.1 * f * t + wave)));
}

std::string record_text() {
  std::string text = "time";
  for (int j = 1; j <= kWaves; ++j) text += ",acc" + std::to_string(j);
  text += "\r\n";
  char cell[32];
  for (int i = 0; i < kSamples; ++i) {
    std::snprintf(cell, sizeof cell, "%.3f", i * 0.005);
    text += cell;
    for (int j = 0; j < kWaves; ++j) {
      std::snprintf(cell, sizeof cell, ",%.4f", static_cast<double>(sample(i, j)));
      text += cell;
    }
    text += "\r\n";
  }
  return text;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [RUNS]\n", argv[0]);
    return 2;
  }
  // The program runs in the record's folder: name it by its absolute path.
  const std::string program = std::filesystem::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  testsupport::TempDir dir;
  testsupport::write_file(dir.file("bench.csv"), record_text());
  testsupport::ProcessOptions options;
  options.input = "bench.csv\n0.05\nbench_out.csv\n";
  options.cwd = dir.path();

  std::vector<double> whole;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const testsupport::ProcessResult result = testsupport::run_process({program}, options);
    whole.push_back(seconds_since(start));
    if (result.exit_code != 0) {
      std::fprintf(stderr, "the program failed (status %d, signal %d):\n%s", result.exit_code,
                   result.signal, result.err.c_str());
      return 1;
    }
  }

  static testsupport::Record record;
  static testsupport::Spectra spectra;
  for (int j = 0; j < kWaves; ++j) {
    for (int i = 0; i < kSamples; ++i) record.ddy[j][i] = sample(i, j);
  }
  std::vector<double> sweep_only;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    testsupport::run_sweep(record, kWaves, kSamples, kDt, kDamping, spectra);
    sweep_only.push_back(seconds_since(start));
  }

  const double total = median(whole);
  const double sweep = median(sweep_only);
  std::printf("record: %d samples x %d waves, dt %.3f s, h %.2f; median of %d runs\n", kSamples,
              kWaves, static_cast<double>(kDt), static_cast<double>(kDamping), runs);
  std::printf("whole run        %8.3f s\n", total);
  std::printf("sweep alone      %8.3f s\n", sweep);
  std::printf("outside sweep    %8.3f s  (%.1f %% of the run)\n", total - sweep,
              100.0 * (total - sweep) / total);
  return 0;
}
