// End-to-end runs of the built program: answers on standard input, a record file in a fresh
// folder; checks of standard output, standard error, how the run ended and every file left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/run_process.h"

namespace {

using namespace e2e;

// Golden cases: tests/e2e/<case>/ holds the inputs and stdin, <case>/expected/ standard output
// and every file the run makes or changes (rewritten only by the update-golden target).
TEST(EndToEnd, GoldenCases) {
  namespace fs = std::filesystem;
  int cases = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(E2E_CASES)) {
    const fs::path case_dir = entry.path();
    if (!fs::exists(case_dir / "stdin")) continue;
    SCOPED_TRACE(case_dir.filename().string());
    ++cases;
    TempDir dir;
    for (const fs::directory_entry& input : fs::directory_iterator(case_dir)) {
      const std::string name = input.path().filename().string();
      if (input.is_regular_file() && name != "stdin" && name != "README" &&
          name != "checked.sha256") {
        fs::copy_file(input.path(), dir.file(name));
      }
    }
    const ProcessResult r = run_program(dir, read_file((case_dir / "stdin").string())).result;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::string expected_out = read_file((case_dir / "expected" / "stdout").string());
    EXPECT_TRUE(r.out == expected_out) << "stdout: " << first_difference(r.out, expected_out);
    for (const fs::directory_entry& golden : fs::directory_iterator(case_dir / "expected")) {
      const std::string name = golden.path().filename().string();
      if (name == "stdout") continue;
      const std::string actual = read_file(dir.file(name));
      const std::string expected = read_file(golden.path().string());
      EXPECT_TRUE(actual == expected) << name << ": " << first_difference(actual, expected);
    }
  }
  EXPECT_GE(cases, 1);
}

// The viewer's tests draw a table kept beside them: the program's table of the example record at
// 5 % damping, byte for byte, whatever the program's changes.
TEST(EndToEnd, TheViewersExampleTableIsTheProgramsTable) {
  const std::string source = std::string(E2E_CASES) + "/../..";
  TempDir dir;
  write_file(dir.file("quake33.csv"), read_file(source + "/examples/quake33.csv"));
  const ProgramRun run = run_program(dir, "quake33.csv\n0.05\nspectra.csv\n");
  ASSERT_EQ(run.result.exit_code, 0);
  const std::string fixture = read_file(source + "/viewer/test/fixtures/example-spectra.csv");
  EXPECT_TRUE(run.table == fixture) << first_difference(run.table, fixture);
}

TEST(EndToEnd, ShakingRecordGivesAWellFormedTable) {
  TempDir dir;
  write_file(dir.file("quake.csv"), record(60, 0.01, shaking));
  const ProgramRun run = run_program(dir, "quake.csv\n0.05\nspectra.csv\n");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.result.out, console(" nn and DT= 60  0.00999999978"));
  expect_well_formed(run.table);
  // Every period in the table is the exact multiple of 0.005 s.
  const std::vector<std::string> lines = table_lines(run.table);
  for (int j = 10; j <= 3000; ++j) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%8.4f", j * 0.005);
    ASSERT_EQ(cell(lines, j, 0), expected) << j;
  }
}

TEST(EndToEnd, CrLfAndLfRecordsGiveTheSameTable) {
  TempDir dir;
  std::string text = record(30, 0.01, shaking);
  write_file(dir.file("crlf.csv"), text);
  std::string lf;
  for (char c : text) {
    if (c != '\r') lf += c;
  }
  write_file(dir.file("lf.csv"), lf);
  const ProgramRun a = run_program(dir, "crlf.csv\n0.05\na.csv\n", {}, "a.csv");
  const ProgramRun b = run_program(dir, "lf.csv\r\n0.05\r\nb.csv\r\n", {}, "b.csv");
  EXPECT_EQ(a.result.exit_code, 0);
  EXPECT_EQ(b.result.exit_code, 0);
  EXPECT_EQ(a.table, b.table);
  EXPECT_FALSE(a.table.empty());
}

TEST(EndToEnd, ZeroWaveAndEqualWaves) {
  // Wave 1 is all zeros; waves 2 and 3 are the same history.
  TempDir dir;
  write_file(dir.file("q.csv"), record(50, 0.01, [](int i, int j) {
               if (j == 1) return 0.0;
               return shaking(i, j == 3 ? 2 : j);
             }));
  const ProgramRun run = run_program(dir, "q.csv\n0.05\nspectra.csv\n");
  ASSERT_EQ(run.result.exit_code, 0);
  const std::vector<std::string> lines = table_lines(run.table);
  for (int j = 10; j <= 3000; ++j) {
    for (int family = 0; family < 3; ++family) {
      const int k = 1 + family * kWaves;  // wave 1 of Acc, Vel, Dis
      ASSERT_EQ(cell(lines, j, k), "    0.00") << j;
      ASSERT_EQ(cell(lines, j, k + 1), cell(lines, j, k + 2)) << j;
    }
  }
}

TEST(EndToEnd, WorkedOscillatorExampleAtOneSecond) {
  // h 0.05, period 1 s, dt 0.01 s, ground acceleration 1000, 0, 0: the peaks are 1000 times
  // sa 0.02034, sv 0.01489, sd 0.0002810.
  TempDir dir;
  write_file(dir.file("q.csv"), record(3, 0.01, [](int i, int) { return i == 0 ? 1000.0 : 0.0; }));
  const ProgramRun run = run_program(dir, "q.csv\n0.05\nspectra.csv\n");
  ASSERT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.out, console(" nn and DT= 3  0.00999999978"));
  const std::vector<std::string> lines = table_lines(run.table);
  EXPECT_EQ(cell(lines, 200, 0), "  1.0000");
  for (int wave = 0; wave < kWaves; ++wave) {
    EXPECT_EQ(cell(lines, 200, 1 + wave), "   20.34");
    EXPECT_EQ(cell(lines, 200, 34 + wave), "   14.89");
    EXPECT_EQ(cell(lines, 200, 67 + wave), "    0.28");
  }
}

TEST(EndToEnd, ValuesTooWideForTheirFieldShowAsterisks) {
  TempDir dir;
  write_file(dir.file("q.csv"), record(20, 0.01, [](int, int) { return 2.0e6; }));
  const ProgramRun run = run_program(dir, "q.csv\n0.05\nspectra.csv\n");
  ASSERT_EQ(run.result.exit_code, 0);
  expect_well_formed(run.table);
  const std::vector<std::string> lines = table_lines(run.table);
  EXPECT_EQ(cell(lines, 10, 1), "********");  // Acc at 0.05 s is about the ground's, 2e6
}

struct DegenerateCase {
  const char* title;
  int samples;
  const char* damping;
  const char* nn_and_dt;
  const char* field;  // every spectral field, or null: any number
};

TEST(EndToEnd, DegenerateRecordsAndDamping) {
  const DegenerateCase cases[] = {
      {"no data rows", 0, "0.05", " nn and DT= 0  0.", "    0.00"},
      {"one data row", 1, "0.05", " nn and DT= 1  0.", "    0.00"},
      {"no damping", 20, "0", " nn and DT= 20  0.00999999978", nullptr},
      {"damping just below critical", 20, "0.99999", " nn and DT= 20  0.00999999978", nullptr},
  };
  for (const DegenerateCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    write_file(dir.file("q.csv"), record(c.samples, 0.01, shaking));
    const ProgramRun run = run_program(dir, std::string("q.csv\n") + c.damping + "\nspectra.csv\n");
    ASSERT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.out, console(c.nn_and_dt));
    expect_well_formed(run.table);
    EXPECT_EQ(run.table.find("nan"), std::string::npos);
    if (!c.field) continue;
    const std::vector<std::string> lines = table_lines(run.table);
    for (std::size_t r = 1; r < lines.size(); ++r) {
      const std::vector<std::string> cells = split(lines[r], ",");
      for (std::size_t k = 1; k < cells.size(); ++k) ASSERT_EQ(cells[k], c.field) << r << "," << k;
    }
  }
}

TEST(EndToEnd, OldLongerTableIsReplacedExactly) {
  TempDir dir;
  write_file(dir.file("q.csv"), record(10, 0.01, shaking));
  write_file(dir.file("spectra.csv"), std::string(5'000'000, '#'));
  const ProgramRun run = run_program(dir, "q.csv\n0.05\nspectra.csv\n");
  ASSERT_EQ(run.result.exit_code, 0);
  expect_well_formed(run.table);
  EXPECT_EQ(run.table.find('#'), std::string::npos);
}

TEST(EndToEnd, SameNameForRecordAndTableReplacesTheRecord) {
  TempDir dir;
  write_file(dir.file("q.csv"), record(10, 0.01, shaking));
  const ProgramRun run = run_program(dir, "q.csv\n0.05\nq.csv\n", {}, "q.csv");
  ASSERT_EQ(run.result.exit_code, 0);
  expect_well_formed(run.table);
}

// The dialogue's answers: file names cut at 20 characters, leading blanks kept, the damping value
// taken from the first value after blank lines, the rest of its line ignored.
TEST(EndToEnd, AnswersAreTakenAsTheDialogueReadsThem) {
  TempDir dir;
  write_file(dir.file("  padded.csv"), record(10, 0.01, shaking));
  const ProgramRun run =
      run_program(dir, "  padded.csv   \n\n   \n 5E-2 0.9 junk\n12345678901234567890.csv\n", {},
                  "12345678901234567890");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.err, "");
  expect_well_formed(run.table);

  // The same spectra as with the damping typed plainly.
  TempDir plain;
  write_file(plain.file("q.csv"), record(10, 0.01, shaking));
  EXPECT_EQ(run_program(plain, "q.csv\n0.05\nspectra.csv\n").table, run.table);
}

TEST(EndToEnd, DampingWithoutAValueIsZero) {
  TempDir dir;
  write_file(dir.file("q.csv"), record(10, 0.01, shaking));
  const ProgramRun comma = run_program(dir, "q.csv\n,\na.csv\n", {}, "a.csv");
  const ProgramRun zero = run_program(dir, "q.csv\n0\nb.csv\n", {}, "b.csv");
  ASSERT_EQ(comma.result.exit_code, 0);
  EXPECT_EQ(comma.table, zero.table);
}

// Record files as people write them.
struct RecordCase {
  const char* title;
  std::string text;
  const char* nn_and_dt;
};

std::string quoted_titles() {
  std::string line = "'time (s)','wave 1, NS'";
  for (int j = 2; j <= kWaves; ++j) line += ",\"w " + std::to_string(j) + "\"";
  return line + "\r\n";
}

TEST(EndToEnd, RecordLayouts) {
  const std::string three_rows = row(0, 1) + "\r\n" + row(0.02, 2) + "\r\n" + row(0.04, 3) + "\r\n";
  std::string blank_separated = row(0, 1) + "\r\n" + row(0.02, 2) + "\r\n";
  for (char& c : blank_separated) {
    if (c == ',') c = (&c - blank_separated.data()) % 2 ? ' ' : '\t';
  }
  const RecordCase cases[] = {
      {"slash in a header unit", "time(s),acc(cm/s2) and more titles\r\n" + three_rows,
       " nn and DT= 3  0.0199999996"},
      {"header with fewer titles swallows data", "time,a1,a2\r\n" + three_rows,
       " nn and DT= 2  0.0199999996"},
      {"blanks and tabs as separators", header_titles() + blank_separated,
       " nn and DT= 2  0.0199999996"},
      {"last line without line end", header_titles() + row(0, 1) + "\r\n" + row(0.02, 2),
       " nn and DT= 2  0.0199999996"},
      {"last line with trailing blanks", header_titles() + row(0, 1) + "\r\n" + row(0.02, 2) + "  ",
       " nn and DT= 2  0.0199999996"},
      {"last line ending in a comma, no line end",
       header_titles() + row(0, 1) + "\r\n" + row(0.02, 2) + ",", " nn and DT= 1  0.0199999996"},
      {"incomplete last row", header_titles() + row(0, 1) + "\r\n0.02,5,5\r\n",
       " nn and DT= 1  0.0199999996"},
      {"one data row: dt is minus its time", header_titles() + row(0.5, 1) + "\r\n",
       " nn and DT= 1 -0.5"},
      {"blank lines and a short row continued",
       header_titles() + "\r\n" + row(0, 1) + "\r\n\r\n" + "0.02,1,2\r\n" + row(9, 9).substr(2) +
           "\r\n",
       " nn and DT= 2  0.0199999996"},
      {"slash ends a row early", header_titles() + "0,1,2/\r\n" + row(0.02, 2) + "\r\n",
       " nn and DT= 2  0.0199999996"},
      {"quoted titles with blanks and commas", quoted_titles() + row(0, 1) + "\r\n" + row(0.02, 2),
       " nn and DT= 2  0.0199999996"},
      // Old DOS tools end their files with the byte 0x1A.
      {"DOS end-of-file byte after the last row", header_titles() + three_rows + "\x1a",
       " nn and DT= 3  0.0199999996"},
      {"DOS end-of-file line, then anything", header_titles() + three_rows + "\x1a\r\n" + row(9, 9),
       " nn and DT= 3  0.0199999996"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    write_file(dir.file("q.csv"), c.text);
    const ProgramRun run = run_program(dir, "q.csv\n0.05\nspectra.csv\n");
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.out, console(c.nn_and_dt));
    EXPECT_EQ(read_file(dir.file("q.csv")), c.text);  // the record file is never written
  }
}

// Failures a user can cause from the console: exact report, abort, and what stays on disk.
struct FailureCase {
  const char* title;
  std::string answers;
  std::string out;
  std::string err;
};

TEST(EndToEndDeathTest, ConsoleFailures) {
  const std::string first_prompt = "\r\n Enter File Name for Ground Motion Acceleraration:\r\n";
  const std::string to_damping =
      first_prompt + " nn and DT= 10  0.00999999978\r\n\r\n Enter Damping Factor\r\n";
  const std::string to_table = to_damping + "\r\n Enter Output File Name (*.csv)\r\n";
  const FailureCase cases[] = {
      {"missing record file", "missing.csv\n0.05\nspectra.csv\n", first_prompt,
       "list in: end of file\r\napparent state: unit 11 named missing.csv\r\n"
       "last format: list io\r\nlately reading sequential formatted external IO\r\n"},
      {"empty record file name", "\n", first_prompt,
       "open: null file name\r\napparent state: unit 11 named \r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"blank table name", "q.csv\n0.05\n     \n", to_table,
       "open: null file name\r\napparent state: unit 11 named \r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"no console input at all", "", first_prompt,
       "fmt: end of file\r\napparent state: unit 5 (unnamed)\r\nlast format: (A20)\r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"console input ends before the table name", "q.csv\n0.05\n", to_table,
       "fmt: end of file\r\napparent state: unit 5 (unnamed)\r\nlast format: (A20)\r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"console input ends before the damping", "q.csv\n", to_damping,
       "list in: end of file\r\napparent state: unit 5 (unnamed)\r\nlast format: list io\r\n"
       "lately reading sequential formatted external IO\r\n"},
      // Ctrl+Z then Enter is how a Windows console ends its input.
      {"Ctrl+Z for the record name", "\x1a\r\n", first_prompt,
       "fmt: end of file\r\napparent state: unit 5 (unnamed)\r\nlast format: (A20)\r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"Ctrl+Z for the damping", "q.csv\r\n\x1a\r\n0.05\r\n", to_damping,
       "list in: end of file\r\napparent state: unit 5 (unnamed)\r\nlast format: list io\r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"damping is not a number", "q.csv\nabc\nspectra.csv\n", to_damping,
       "invalid number: incomprehensible list input\r\napparent state: unit 5 (unnamed)\r\n"
       "last format: list io\r\nlately reading sequential formatted external IO\r\n"},
      {"record is a folder", "folder\n", first_prompt,
       "open: Is a directory\r\napparent state: unit 11 named folder\r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"table is a folder", "q.csv\n0.05\nfolder\n", to_table,
       "open: Is a directory\r\napparent state: unit 11 named folder\r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"table folder missing", "q.csv\n0.05\nnofolder/t.csv\n", to_table,
       std::string("open: ") + std::strerror(ENOENT) +
           "\r\napparent state: unit 11 named nofolder/t.csv\r\n"
           "lately reading sequential formatted external IO\r\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    write_file(dir.file("q.csv"), record(10, 0.01, shaking));
    std::filesystem::create_directory(dir.file("folder"));
    const ProgramRun run = run_program(dir, c.answers);
    EXPECT_TRUE(ended_abnormally(run.result));
    EXPECT_EQ(run.result.out, c.out);
    EXPECT_EQ(run.result.err, c.err);
    EXPECT_FALSE(file_exists(dir.file("spectra.csv")));
  }
}

// Inputs that could only give a table of NaN, or of zeros from a misread file, are refused with
// the value and the rule before any table is opened: an older table of that name is untouched.
struct RefusalCase {
  const char* title;
  std::string record;
  const char* damping;
  std::string out;
  std::string err;
};

TEST(EndToEndDeathTest, InputsThatCannotBeComputedAreRefused) {
  const std::string first_prompt = "\r\n Enter File Name for Ground Motion Acceleraration:\r\n";
  const std::string to_damping =
      first_prompt + " nn and DT= 10  0.00999999978\r\n\r\n Enter Damping Factor\r\n";
  const std::string after_damping =
      "\r\napparent state: unit 5 (unnamed)\r\nlast format: list io\r\n"
      "lately reading sequential formatted external IO\r\n";
  const std::string after_record =
      "\r\napparent state: unit 11 named q.csv\r\nlast format: list io\r\n"
      "lately reading sequential formatted external IO\r\n";
  const std::string shaking10 = record(10, 0.01, shaking);
  std::string cr_only = shaking10;
  std::erase(cr_only, '\n');
  const std::string rule = ": outside 0 <= h < 1 (0.05 for 5 %)";
  const std::string time_rule =
      ": not above 0 (the second row's time must be later than the first's)";
  const RefusalCase cases[] = {
      {"damping typed as a percentage", shaking10, "5", to_damping,
       "damping factor 5" + rule + after_damping},
      {"critical damping", shaking10, "1", to_damping, "damping factor 1" + rule + after_damping},
      {"negative damping", shaking10, "-0.05", to_damping,
       "damping factor -0.05" + rule + after_damping},
      {"damping beyond the float range", shaking10, "1e39", to_damping,
       "damping factor inf" + rule + after_damping},
      {"equal times", header_titles() + row(0.5, 1) + "\r\n" + row(0.5, 2) + "\r\n", "0.05",
       first_prompt, "time step 0" + time_rule + after_record},
      {"decreasing times", header_titles() + row(0.02, 1) + "\r\n" + row(0.01, 2) + "\r\n", "0.05",
       first_prompt, "time step -0.01" + time_rule + after_record},
      {"CR-only line ends", cr_only, "0.05", first_prompt,
       "record input: CR-only line ends: save it with CR LF or LF" + after_record},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    write_file(dir.file("q.csv"), c.record);
    write_file(dir.file("spectra.csv"), "older table\r\n");
    const ProgramRun run = run_program(dir, std::string("q.csv\n") + c.damping + "\nspectra.csv\n");
    EXPECT_TRUE(ended_abnormally(run.result));
    EXPECT_EQ(run.result.out, c.out);
    EXPECT_EQ(run.result.err, c.err);
    EXPECT_EQ(run.table, "older table\r\n");
  }
}

TEST(EndToEndDeathTest, MissingRecordFileIsLeftEmpty) {
  TempDir dir;
  run_program(dir, "missing.csv\n0.05\nspectra.csv\n");
  ASSERT_TRUE(file_exists(dir.file("missing.csv")));
  EXPECT_EQ(read_file(dir.file("missing.csv")), "");
}

TEST(EndToEndDeathTest, ReadOnlyTableIsRefusedBeforeTheSweep) {
  SKIP_UNLESS_NATIVE("another user");
  // Run as user nobody when the tests run as root: permission bits do not stop root from writing.
  TempDir dir;
  write_file(dir.file("q.csv"), record(10, 0.01, shaking));
  write_file(dir.file("old.csv"), "keep me\r\n");
  ::chmod(dir.file("old.csv").c_str(), 0444);
  const ProcessResult r =
      run_program(dir, "q.csv\n0.05\nold.csv\n", {.as_unprivileged = true}).result;
  EXPECT_TRUE(ended_abnormally(r));
  EXPECT_EQ(r.err,
            "write start: can't write file\r\napparent state: unit 11 named old.csv\r\n"
            "last format: (100(A10))\r\nlately writing sequential formatted external IO\r\n");
  EXPECT_EQ(read_file(dir.file("old.csv")), "keep me\r\n");
}

TEST(EndToEndDeathTest, TooManyRowsEndTheRunBeforeTheTable) {
  TempDir dir;
  std::string text = header_titles();
  const std::string zeros = [] {
    std::string r;
    for (int j = 0; j < kWaves; ++j) r += ",0";
    return r + "\n";
  }();
  text.reserve(text.size() + 33001 * (zeros.size() + 6));
  for (int i = 0; i < 33001; ++i) text += std::to_string(i) + zeros;
  write_file(dir.file("q.csv"), text);
  write_file(dir.file("spectra.csv"), "old table\r\n");
  const ProgramRun run = run_program(dir, "q.csv\n0.05\nspectra.csv\n");
  EXPECT_TRUE(ended_abnormally(run.result));
  EXPECT_EQ(run.result.err,
            "record input: q.csv has more than 33000 data rows, the most this program holds\r\n");
  EXPECT_EQ(run.table, "old table\r\n");
}

// An interrupt or termination while the sweep runs: its message, status 1, and the table holds
// exactly its header line (an older, longer file is cut there).
TEST(EndToEndDeathTest, SignalDuringTheSweepLeavesTheHeaderLine) {
  SKIP_UNLESS_NATIVE("signals sent to the program");
  const struct {
    int signal;
    const char* message;
  } cases[] = {{SIGINT, "Interrupt\r\n"}, {SIGTERM, "Killed\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    for (const int samples : kSweepLengths) {
      TempDir dir;
      write_file(dir.file("q.csv"), record(samples, 0.005, shaking));
      write_file(dir.file("spectra.csv"), std::string(3'000'000, '#'));
      std::atomic<pid_t> signalled{0};
      const ProcessResult r =
          run_program(dir, "q.csv\n0.05\nspectra.csv\n",
                      signal_during_sweep(dir.file("spectra.csv"), c.signal, signalled))
              .result;
      if (signalled == 0) continue;  // the sweep was over before it was seen
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, c.message);
      EXPECT_EQ(read_file(dir.file("spectra.csv")), kHeaderLine + "\r\n");
      // Every console line went out as it ended: the whole dialogue is on the redirected output.
      EXPECT_EQ(r.out, console(" nn and DT= " + std::to_string(samples) + "  0.00499999989"));
      break;
    }
  }
}

// The state letter of a process in /proc (R, S, T for stopped, Z ...), or 0 when it is gone.
char process_state(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t at = stat.rfind(')');
  return at == std::string::npos || at + 2 >= stat.size() ? '\0' : stat[at + 2];
}

// A run that finds another run writing its table is refused before it changes a byte, and the
// first run, stopped meanwhile and then resumed, completes its table.
TEST(EndToEndDeathTest, ASecondRunOnATableBeingWrittenIsRefused) {
  SKIP_UNLESS_NATIVE("signals sent to the program");
  for (const int samples : kSweepLengths) {
    TempDir dir;
    write_file(dir.file("long.csv"), record(samples, 0.005, shaking));
    write_file(dir.file("q.csv"), record(10, 0.01, shaking));
    std::atomic<pid_t> stopped{0};
    std::atomic<bool> first_done{false};
    ProgramRun first;
    std::thread first_run([&] {
      first = run_program(dir, "long.csv\n0.05\nspectra.csv\n",
                          signal_during_sweep(dir.file("spectra.csv"), SIGSTOP, stopped));
      first_done = true;
    });
    // Until the first run is seen stopped, or has ended without having been seen in its sweep.
    char state = '\0';
    while (!first_done) {
      if (stopped != 0 && (state = process_state(stopped)) == 'T') break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (state != 'T') {
      first_run.join();
      continue;  // the sweep was over before it was seen: a longer record
    }
    const std::string table_before = read_file(dir.file("spectra.csv"));
    const ProcessResult second = run_program(dir, "q.csv\n0.05\nspectra.csv\n").result;
    EXPECT_TRUE(ended_abnormally(second));
    EXPECT_EQ(
        second.err,
        "fmt: another run is writing this file\r\napparent state: unit 11 named spectra.csv\r\n"
        "last format: (100(A10))\r\nlately writing sequential formatted external IO\r\n");
    EXPECT_EQ(read_file(dir.file("spectra.csv")), table_before);

    ::kill(stopped, SIGCONT);
    first_run.join();
    EXPECT_EQ(first.result.exit_code, 0);
    TempDir alone;
    write_file(alone.file("long.csv"), record(samples, 0.005, shaking));
    EXPECT_TRUE(first.table == run_program(alone, "long.csv\n0.05\nspectra.csv\n").table);
    return;
  }
  FAIL() << "the first run was never seen in its sweep";
}

// Two runs started together on one table name, with different records: the table is one run's
// whole table, never a mix; a run that met the other writing says so and changes nothing.
TEST(EndToEndDeathTest, TwoRunsStartedTogetherNeverMixTheirTables) {
  TempDir dir;
  write_file(dir.file("a.csv"), record(40, 0.01, shaking));
  write_file(dir.file("b.csv"), record(40, 0.01, [](int i, int j) { return shaking(i, j + 7); }));
  const std::string table_a = run_program(dir, "a.csv\n0.05\nta.csv\n", {}, "ta.csv").table;
  const std::string table_b = run_program(dir, "b.csv\n0.05\ntb.csv\n", {}, "tb.csv").table;
  ASSERT_NE(table_a, table_b);
  const std::string refused =
      "fmt: another run is writing this file\r\napparent state: unit 11 named spectra.csv\r\n"
      "last format: (100(A10))\r\nlately writing sequential formatted external IO\r\n";
  const int rounds = under_emulator() ? 3 : 20;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    std::remove(dir.file("spectra.csv").c_str());
    ProgramRun a;
    std::thread other([&] { a = run_program(dir, "a.csv\n0.05\nspectra.csv\n"); });
    const ProgramRun b = run_program(dir, "b.csv\n0.05\nspectra.csv\n");
    other.join();
    for (const ProcessResult* r : {&std::as_const(a).result, &b.result}) {
      if (r->exit_code != 0) {
        EXPECT_TRUE(ended_abnormally(*r));
        EXPECT_EQ(r->err, refused);
      }
    }
    EXPECT_TRUE(a.result.exit_code == 0 || b.result.exit_code == 0);
    const std::string table = read_file(dir.file("spectra.csv"));
    EXPECT_TRUE(table == table_a || table == table_b) << "a table of neither run";
  }
}

// The table of a normal run of record(10, 0.01, shaking) with h = 0.05.
std::string complete_table() {
  TempDir dir;
  write_file(dir.file("q.csv"), record(10, 0.01, shaking));
  return run_program(dir, "q.csv\n0.05\nspectra.csv\n").table;
}

// A table that cannot be written whole (a file size limit as a shell's ulimit -f sets it, with the
// signal it sends ignored as a shell script would): the run ends with the fatal report of the
// failed write, and the file holds complete records only, exactly as far as they went out.
TEST(EndToEndDeathTest, FailedTableWriteIsReportedAndCutAtALastCompleteRecord) {
  SKIP_UNLESS_NATIVE("resource limits");
  const std::string full = complete_table();
  ASSERT_EQ(full.size(), kTableBytes);
  for (const bool old_table : {false, true}) {
    SCOPED_TRACE(old_table ? "over a longer old table" : "new table");
    TempDir dir;
    write_file(dir.file("q.csv"), record(10, 0.01, shaking));
    if (old_table) write_file(dir.file("spectra.csv"), std::string(5'000'000, '#'));
    // 20,480 bytes: room for the header line and 21 rows, not for the 22nd.
    const ProcessResult r =
        run_program(dir, "q.csv\n0.05\nspectra.csv\n", {.file_size_limit = 20'480}).result;
    EXPECT_TRUE(ended_abnormally(r));
    EXPECT_EQ(r.out, console(" nn and DT= 10  0.00999999978"));
    EXPECT_EQ(r.err, std::string("fmt: ") + std::strerror(EFBIG) +
                         "\r\napparent state: unit 11 named spectra.csv\r\n"
                         "last format: (F8.4,99(\x02,\x02,F8.2))\r\n"
                         "lately writing sequential formatted external IO\r\n");
    const std::string table = read_file(dir.file("spectra.csv"));
    ASSERT_GE(table.size(), kHeaderBytes + kRowBytes);
    EXPECT_LT(table.size(), 41'000u);
    EXPECT_EQ((table.size() - kHeaderBytes) % kRowBytes, 0u) << table.size();
    EXPECT_TRUE(table == full.substr(0, table.size())) << first_difference(table, full);
  }
}

TEST(EndToEndDeathTest, TableOnAFullDeviceIsReported) {
  SKIP_UNLESS_NATIVE("/dev/full");
  TempDir dir;
  write_file(dir.file("q.csv"), record(10, 0.01, shaking));
  const ProgramRun run = run_program(dir, "q.csv\n0.05\n/dev/full\n");
  EXPECT_TRUE(ended_abnormally(run.result));
  EXPECT_EQ(run.result.err, std::string("fmt: ") + std::strerror(ENOSPC) +
                                "\r\napparent state: unit 11 named /dev/full\r\n"
                                "last format: (100(A10))\r\n"
                                "lately writing sequential formatted external IO\r\n");
}

// An address-space limit of 128 MiB for the program (it needs about 30 MB itself): reading a
// hostile file must not take memory in proportion to a multiple of it. No limit in a sanitizer
// build, whose shadow memory takes terabytes of address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kHostileAddressSpace = 0;
#else
constexpr std::size_t kHostileAddressSpace = std::size_t{128} << 20;
#endif

// Hostile record files: each ends in a completed run or in a report, in bounded memory.
struct HostileRecordCase {
  const char* title;
  std::string text;
  const char* nn_and_dt;  // completed run: its sample-count line; null: a report
  const char* report;     // the report's first line
};

std::string hostile_row(const std::string& fill) { return row(0, 1) + "," + fill + "\r\n"; }

TEST(EndToEndDeathTest, HostileRecordFiles) {
  constexpr std::size_t kTenMegabytes = 10'000'000;
  const std::string rows = row(0, 1) + "\r\n" + row(0.02, 2) + "\r\n";
  std::string many_values;
  many_values.reserve(kTenMegabytes);
  while (many_values.size() < kTenMegabytes) many_values += "123.456,";
  std::string title_with_nul = header_titles();
  title_with_nul[2] = '\0';  // ti<NUL>e: the title is cut at the NUL, the run goes on
  const HostileRecordCase cases[] = {
      {"10 MB line of surplus values", header_titles() + hostile_row(many_values) + row(0.02, 2),
       " nn and DT= 2  0.0199999996", nullptr},
      {"10 MB number", header_titles() + "0," + std::string(kTenMegabytes, '7') + "\r\n" + rows,
       " nn and DT= 2  0.0199999996", nullptr},  // the short row continues on the next line
      {"10 MB line of letters", header_titles() + "0," + std::string(kTenMegabytes, 'x') + "\r\n",
       nullptr, "invalid number: incomprehensible list input"},
      {"10 MB line without a line end", header_titles() + rows + std::string(kTenMegabytes, ' '),
       " nn and DT= 2  0.0199999996", nullptr},
      {"10 MB line that is one title",
       std::string(kTenMegabytes, 't') + "," + header_titles() + rows,
       " nn and DT= 2  0.0199999996", nullptr},
      {"1 MB header title", std::string(1'000'000, 't') + "," + header_titles() + rows,
       " nn and DT= 2  0.0199999996", nullptr},
      {"1 MB quoted header title",
       std::string(1, '\'') + std::string(1'000'000, 'q') + "'," + header_titles().substr(5) + rows,
       " nn and DT= 2  0.0199999996", nullptr},
      {"NUL byte in a title", title_with_nul + rows, " nn and DT= 2  0.0199999996", nullptr},
      {"NUL byte in a data row", header_titles() + "0,1" + std::string(1, '\0') + "2\r\n", nullptr,
       "invalid number: incomprehensible list input"},
      {"repeat count of 2^40", header_titles() + "0,1099511627776*0\r\n", nullptr,
       "bad repetition count: incomprehensible list input"},
      {"repeat count of 2^40 in the header", "1099511627776*t\r\n" + rows, nullptr,
       "bad repetition count: incomprehensible list input"},
  };
  for (const HostileRecordCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    write_file(dir.file("q.csv"), c.text);
    const ProgramRun run =
        run_program(dir, "q.csv\n0.05\nspectra.csv\n",
                    {.address_space_limit = under_emulator() ? 0 : kHostileAddressSpace});
    if (c.nn_and_dt) {
      EXPECT_EQ(run.result.exit_code, 0);
      EXPECT_EQ(run.result.err, "");
      EXPECT_EQ(run.result.out, console(c.nn_and_dt));
      expect_well_formed(run.table);
    } else {
      EXPECT_TRUE(ended_abnormally(run.result));
      EXPECT_EQ(run.result.err, std::string(c.report) +
                                    "\r\napparent state: unit 11 named q.csv\r\n"
                                    "last format: list io\r\n"
                                    "lately reading sequential formatted external IO\r\n");
      EXPECT_FALSE(file_exists(dir.file("spectra.csv")));
    }
    EXPECT_EQ(read_file(dir.file("q.csv")), c.text);  // the record file is never written
  }
}

}  // namespace
