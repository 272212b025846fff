// The built respx_gather run as a child process: its exit statuses as a shell sees them, names
// from the command line beyond ASCII, a full file system, and the round trip through respx_7waves.
//
// The programs are the ones built here, or others named by the environment: RESPX_GATHER_PROGRAM
// and RESPX_PROGRAM (their paths) and RESPX_RUN_UNDER (a command that starts them, such as
// "wine"), so that the same cases check the cross-built programs from this host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gather/gather_fixtures.h"
#include "tests/support/run_process.h"

namespace {

using gather_test::files_in;
using testsupport::ProcessOptions;
using testsupport::ProcessResult;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

std::string from_environment(const char* name, const char* built) {
  const char* value = std::getenv(name);
  return value && *value ? value : built;
}

std::vector<std::string> run_under() {
  std::vector<std::string> words;
  std::istringstream command(from_environment("RESPX_RUN_UNDER", ""));
  for (std::string word; command >> word;) words.push_back(word);
  return words;
}

bool under_emulator() { return !run_under().empty(); }

ProcessResult run_in(const std::string& folder, const std::string& program,
                     std::vector<std::string> arguments, const std::string& input = "",
                     std::size_t file_size_limit = 0) {
  arguments.insert(arguments.begin(), program);
  ProcessOptions options;
  options.cwd = folder;
  options.input = input;
  options.run_under = run_under();
  options.file_size_limit = file_size_limit;
  ProcessResult r = testsupport::run_process(arguments, options);
  std::erase(r.out, '\r');  // a Windows console program's "\n" is CR LF
  std::erase(r.err, '\r');
  return r;
}

ProcessResult gather_in(const std::string& folder, std::vector<std::string> arguments,
                        std::size_t file_size_limit = 0) {
  return run_in(folder, from_environment("RESPX_GATHER_PROGRAM", RESPX_GATHER),
                std::move(arguments), "", file_size_limit);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The exit status a shell sees: 0, 1 for the data, 2 for the command line, never CLI11's own.
TEST(GatherProgram, ExitStatuses) {
  TempDir dir;
  write_file(dir.file("a.txt"), "0 1\n0.01 2\n");
  write_file(dir.file("b.txt"), "0 1\n0.02 2\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: respx_gather [OPTIONS] files...", ""},
      {{"--version"}, 0, "respx_gather " RESPX_TEST_VERSION "\n", ""},
      {{"-o", "q.csv", "--bogus", "a.txt"}, 2, "", "respx_gather: The following argument"},
      {{"-o", "q.csv", "--subdivide", "0", "a.txt"}, 2, "", "--subdivide: Value 0 not in range"},
      {{"a.txt"}, 2, "", "--output is required"},
      {{"-o", "q.csv", "--input-unit", "gal", "a.txt", "b.txt"},
       1,
       "",
       "respx_gather: the waves have different time steps"},
      {{"-o", "q.csv", "--input-unit", "gal", "a.txt"}, 0, "respx_gather: 1 wave into q.csv", ""},
      {{"-o", "q.csv", "--input-unit", "gal", "a.txt"},
       1,
       "",
       "q.waves.txt, q.csv exist and are left untouched"},
      {{"-o", "a.txt", "--force", "--input-unit", "gal", "b.txt", "a.txt"},
       2,
       "",
       "a.txt is the input file a.txt; respx_gather never writes over an input"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.arguments) line += word + " ";
    SCOPED_TRACE(line);
    const ProcessResult r = gather_in(dir.path(), c.arguments);
    EXPECT_EQ(r.exit_code, c.status) << r.err;
    EXPECT_TRUE(contains(r.out, c.out)) << r.out;
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
  }
  EXPECT_EQ(read_file(dir.file("a.txt")), "0 1\n0.01 2\n");
}

// Names come from the command line as the system gives them (UTF-16 on Windows, not argv's code
// page), so a file named in any script opens the file meant.
TEST(GatherProgram, NamesBeyondAsciiFromTheCommandLine) {
  if (under_emulator() && run_under()[0].find("wine") != std::string::npos) {
    ::setenv("LC_ALL", "C.UTF-8", 1);  // Wine reads the command line in the locale's encoding
  }
  TempDir dir;
  const std::string input = "\xE6\xB3\xA2\xE5\xBD\xA2_\xC3\xA9.txt";  // 波形_é.txt
  const std::string output = "\xE8\xA8\x98\xE9\x8C\xB2.csv";          // 記録.csv
  write_file(gather_test::native(dir.file(input)).string(), "0 1\n0.01 -2\n");
  const ProcessResult r = gather_in(dir.path(), {"--input-unit", "gal", "-o", output, input});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(files_in(dir.path()),
            (std::vector<std::string>{input, output, "\xE8\xA8\x98\xE9\x8C\xB2.waves.txt"}));
  EXPECT_TRUE(contains(
      read_file(gather_test::native(dir.file("\xE8\xA8\x98\xE9\x8C\xB2.waves.txt")).string()),
      "\r\n1,____," + input + ",columns,"));
  EXPECT_TRUE(contains(r.out, input));
}

// A file size limit stands for a full disk: the write fails, the run reports it, and the folder
// holds what it held before.
TEST(GatherProgram, AFullFileSystemLeavesNoOutput) {
  if (under_emulator())
    GTEST_SKIP() << "needs resource limits, which the emulated program does not get";
  SKIP_WITHOUT_POSIX("file size limits");
  TempDir dir;
  std::string samples;
  for (int i = 0; i < 500; ++i) samples += std::to_string(i % 7) + "\n";
  write_file(dir.file("a.txt"), samples);
  const ProcessResult r =
      gather_in(dir.path(), {"-o", "q.csv", "--dt", "0.01", "--input-unit", "gal", "a.txt"}, 4096);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.err, "respx_gather: q.csv: cannot be written: File too large")) << r.err;
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"a.txt"});
}

// Gathered, then run through respx_7waves: the same table, and the same console, as a record
// written by hand with the same numbers.
TEST(GatherProgram, RoundTripThroughTheProgram) {
  TempDir dir;
  constexpr std::size_t kSamples = 300;
  std::vector<std::vector<double>> waves(3, std::vector<double>(kSamples));
  for (std::size_t i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) * 0.01;
    for (std::size_t j = 0; j < 3; ++j) {
      // Two decimals, so that the hand-written record can spell every value its own way.
      const double w = 5.0 + 3.0 * static_cast<double>(j);
      waves[j][i] = std::round(100 * 150 * std::exp(-0.4 * t) * std::sin(w * t)) / 100;
    }
  }
  char cell[64];
  std::string one = "t acc\n", two = "# one value per line\n", esm;
  for (std::size_t i = 0; i < kSamples; ++i) {
    std::snprintf(cell, sizeof cell, "%.2f\t%.2f\n", static_cast<double>(i) * 0.01, waves[0][i]);
    one += cell;
    std::snprintf(cell, sizeof cell, "%+.4E\n", waves[1][i]);  // "+1.2300E+01"
    two += cell;
  }
  write_file(dir.file("one.txt"), one);
  write_file(dir.file("two.txt"), two);
  // The third wave in ESM's layout, its header cut to what the reader needs.
  esm = "EVENT_NAME: Test\nSAMPLING_INTERVAL_S: 0.010000\nNDATA: " + std::to_string(kSamples) +
        "\nUNITS: cm/s^2\nDATA_TYPE: ACCELERATION\nUSER5:\n";
  for (std::size_t i = 0; i < kSamples; ++i) {
    std::snprintf(cell, sizeof cell, "%.6f\n", waves[2][i]);
    esm += cell;
  }
  write_file(dir.file("three.ASC"), esm);
  const ProcessResult gathered = gather_in(
      dir.path(),
      {"-o", "rec.csv", "--dt", "0.01", "--input-unit", "gal", "one.txt", "two.txt", "three.ASC"});
  ASSERT_EQ(gathered.exit_code, 0) << gathered.err;

  std::string hand = "time,acc1,acc2,acc3";
  for (int j = 4; j <= 33; ++j) hand += ",zero";
  hand += "\r\n";
  for (std::size_t i = 0; i < kSamples; ++i) {
    std::snprintf(cell, sizeof cell, "%.3f", static_cast<double>(i) * 0.01);
    hand += cell;
    for (std::size_t j = 0; j < 3; ++j) {
      std::snprintf(cell, sizeof cell, ", %.5f", waves[j][i]);
      hand += cell;
    }
    hand += ", 30*0.0\r\n";  // the program's repeat count: 30 zeros
  }
  write_file(dir.file("hand.csv"), hand);

  const std::string program = from_environment("RESPX_PROGRAM", RESPX_PROGRAM);
  const ProcessResult from_gather = run_in(dir.path(), program, {}, "rec.csv\n0.05\nt1.csv\n");
  const ProcessResult from_hand = run_in(dir.path(), program, {}, "hand.csv\n0.05\nt2.csv\n");
  ASSERT_EQ(from_gather.exit_code, 0) << from_gather.err;
  ASSERT_EQ(from_hand.exit_code, 0) << from_hand.err;
  EXPECT_EQ(from_gather.out, from_hand.out);
  EXPECT_TRUE(contains(from_gather.out, " nn and DT= 300  0.00999999978"));
  const std::string table = read_file(dir.file("t1.csv"));
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2992);
  EXPECT_TRUE(table == read_file(dir.file("t2.csv"))) << "the tables differ";
}

}  // namespace
