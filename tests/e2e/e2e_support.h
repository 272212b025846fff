// End-to-end test support: record files as people write them, the program run in a fresh folder,
// and checks of the table it leaves.
//
// The program is the one built here, or another one named by the environment: RESPX_PROGRAM (its
// path) and RESPX_RUN_UNDER (a command that starts it, such as "wine" or "qemu-aarch64 -L
// /usr/aarch64-linux-gnu"), so that the same cases check a cross-built program from this host.
#ifndef TESTS_E2E_E2E_SUPPORT_H_
#define TESTS_E2E_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "spectrum/table.h"
#include "tests/support/run_process.h"

// GCC 12 at -O2 reports a false -Wrestrict inside std::string's operator+ with a literal on the
// left, which these helpers use to build record files.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"

namespace e2e {

using testsupport::file_exists;
using testsupport::ProcessOptions;
using testsupport::ProcessResult;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

// The table's shape, as the program names it.
using spectrum::kHeaderBytes;
using spectrum::kHeaderLength;
using spectrum::kRowBytes;
using spectrum::kRowLength;
using spectrum::kRows;
using spectrum::kTableBytes;
using spectrum::kWaves;

inline const std::string kHeaderLine = [] {
  std::string line = " period(s)";
  for (const char* label : {",Acc", ",Vel", ",Dis"}) {
    for (int i = 0; i < kWaves; ++i) line += std::string("      ") + label;
  }
  return line;
}();

// The console as the program writes it, with the sample-count line in the middle.
inline std::string console(const std::string& nn_and_dt_line) {
  return "\r\n Enter File Name for Ground Motion Acceleraration:\r\n" + nn_and_dt_line +
         "\r\n\r\n Enter Damping Factor\r\n\r\n Enter Output File Name (*.csv)\r\n";
}

inline std::string header_titles() {
  std::string line = "time";
  for (int j = 1; j <= kWaves; ++j) line += ",acc" + std::to_string(j);
  return line + "\r\n";
}

// A record whose wave j (1-based) at sample i (0-based) is f(i, j).
template <typename F>
inline std::string record(int samples, double dt, F f) {
  std::ostringstream text;
  text.precision(9);
  text << header_titles();
  for (int i = 0; i < samples; ++i) {
    text << i * dt;
    for (int j = 1; j <= kWaves; ++j) text << ',' << f(i, j);
    text << "\r\n";
  }
  return text.str();
}

// A wave that looks like ground motion: a few decaying sines, different for every wave.
inline double shaking(int i, int j) {
  const double t = i * 0.01;
  return 150.0 * std::exp(-0.3 * t) *
         (std::sin(7.1 * t + j) + 0.5 * std::sin(19.3 * t + 2.0 * j) +
          0.25 * std::cos(41.0 * t * j));
}

// ---- The program under test ----

inline std::string program_path() {
  const char* path = std::getenv("RESPX_PROGRAM");
  return path && *path ? path : RESPX_PROGRAM;
}

// The command that starts the program (empty: started directly).
inline std::vector<std::string> run_under() {
  std::vector<std::string> words;
  std::istringstream command(std::getenv("RESPX_RUN_UNDER") ? std::getenv("RESPX_RUN_UNDER") : "");
  for (std::string word; command >> word;) words.push_back(word);
  return words;
}

inline bool under_emulator() { return !run_under().empty(); }
inline bool run_under_contains(const std::string& word) {
  for (const std::string& w : run_under()) {
    if (w.find(word) != std::string::npos) return true;
  }
  return false;
}
inline bool under_wine() {
  const std::vector<std::string> words = run_under();
  return !words.empty() && words[0].find("wine") != std::string::npos;
}

// A test that needs means only POSIX gives the program's own process (signals sent to it, other
// users, resource limits, FIFOs, descriptors closed at start) skips under an emulator.
#define SKIP_UNLESS_NATIVE(means)                                               \
  if (::e2e::under_emulator()) {                                                \
    GTEST_SKIP() << "needs " means ", which the emulated program does not get"; \
  }

// Abnormal termination: SIGABRT on Linux (status 134 in a shell), status 3 on Windows.
inline bool ended_abnormally(const ProcessResult& r) {
  return under_wine() ? r.exit_code == 3 : r.signal == SIGABRT;
}

// qemu-user reports a guest that ends by a signal on standard error; that line is the emulator's,
// not the program's.
inline void strip_emulator_notes(std::string& err) {
  const std::size_t at = err.find("qemu: uncaught target signal");
  if (at != std::string::npos) err.erase(at);
}

struct ProgramRun {
  ProcessResult result;
  std::string table;  // the output file, if any
};

// Runs the program in `dir` with `answers` as standard input, under the other `options` given, and
// reads back the table `table_name` if the run left one.
inline ProgramRun run_program(const TempDir& dir, const std::string& answers,
                              ProcessOptions options = {},
                              const std::string& table_name = "spectra.csv") {
  options.input = answers;
  options.cwd = dir.path();
  if (options.run_under.empty()) options.run_under = run_under();
  ProgramRun run;
  run.result = testsupport::run_process({program_path()}, options);
  strip_emulator_notes(run.result.err);
  if (file_exists(dir.file(table_name))) run.table = read_file(dir.file(table_name));
  return run;
}

// Options that send `signal` while the sweep runs: once the table `table_path` holds its header
// line and no row yet (the header goes out just before the sweep, the rows after it). The pid it
// went to is stored in `sent_to`. A machine too busy to look at the table during the whole sweep
// sends nothing; the caller then tries a longer record.
inline ProcessOptions signal_during_sweep(const std::string& table_path, int signal,
                                          std::atomic<pid_t>& sent_to) {
  ProcessOptions options;
  options.signal_when = [table_path, &sent_to](pid_t pid, const ProcessResult&) {
    std::error_code error;
    if (std::filesystem::file_size(table_path, error) != kHeaderBytes) return false;
    sent_to = pid;
    return true;
  };
  options.signal_to_send = signal;
  return options;
}

// Record lengths to try, each about twice as long to sweep as the one before, up to the limit.
inline constexpr int kSweepLengths[] = {8000, 16000, 33000};

inline std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

// The table's lines without their CR LF; fails the test when a line end is not CR LF.
inline std::vector<std::string> table_lines(const std::string& table) {
  EXPECT_GE(table.size(), 2u);
  EXPECT_EQ(table.substr(table.size() - 2), "\r\n");
  std::vector<std::string> lines = split(table.substr(0, table.size() - 2), "\r\n");
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos);
  return lines;
}

// Cell k (0-based: 0 is the period) of row j (period index 10..3000).
inline std::string cell(const std::vector<std::string>& lines, int j, int k) {
  return split(lines.at(static_cast<std::size_t>(j - 9)), ",").at(static_cast<std::size_t>(k));
}

inline void expect_well_formed(const std::string& table) {
  const std::vector<std::string> lines = table_lines(table);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRows + 1));
  EXPECT_EQ(lines[0], kHeaderLine);
  EXPECT_EQ(lines[0].size(), kHeaderLength);
  for (std::size_t r = 1; r < lines.size(); ++r) {
    ASSERT_EQ(lines[r].size(), kRowLength) << "row " << r;
    ASSERT_EQ(split(lines[r], ",").size(), 100u) << "row " << r;
  }
  EXPECT_EQ(lines[1].substr(0, 8), "  0.0500");
  EXPECT_EQ(lines[kRows].substr(0, 8), " 15.0000");
}

// Where two texts first differ, by line, for a readable failure message.
inline std::string first_difference(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> a = split(actual, "\n");
  const std::vector<std::string> e = split(expected, "\n");
  for (std::size_t i = 0; i < a.size() && i < e.size(); ++i) {
    if (a[i] != e[i]) {
      return "line " + std::to_string(i + 1) + "\n  actual:   " + a[i].substr(0, 200) +
             "\n  expected: " + e[i].substr(0, 200);
    }
  }
  return "line counts differ: " + std::to_string(a.size()) + " vs " + std::to_string(e.size());
}

inline std::string row(double t, double value) {
  std::ostringstream text;
  text << t;
  for (int j = 0; j < kWaves; ++j) text << ',' << value;
  return text.str();
}

}  // namespace e2e

#pragma GCC diagnostic pop

#endif  // TESTS_E2E_E2E_SUPPORT_H_
