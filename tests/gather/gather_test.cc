// Whole runs of respx_gather in this process: the command line and its exit statuses, the manifest
// the viewer reads, --split, outputs refused, replaced or left absent, and names beyond ASCII.
#include "gather/gather.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gather/files.h"
#include "gather/numbers.h"
#include "tests/gather/gather_fixtures.h"

namespace {

using gather_test::files_in;
using gather_test::InFolder;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

// status stays -1 only if gather::run is never reached. out and err receive the text that the run
// writes for standard output and standard error.
struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome gather_run(std::vector<std::string> arguments) {
  // The program name is prepended in the argv[0] position, so each test lists only its options.
  // The run happens in this process.
  arguments.insert(arguments.begin(), "respx_gather");
  Outcome r;
  r.status = gather::run(arguments, r.out, r.err);
  return r;
}

// Hints and warnings are wrapped at 100 columns: the text as one line per message.
bool contains(const std::string& text, const std::string& part) {
  // A line end followed by three blanks is a wrap inside one message, so it becomes a single blank
  // and the blanks are skipped: "a\n   b" matches "a b". Any other line end is kept, so separate
  // messages stay apart.
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool continuation = text.compare(i, 4, "\n   ") == 0;
    joined += continuation ? ' ' : text[i];
    if (continuation) i += 3;
  }
  return joined.find(part) != std::string::npos;
}

class GatherRun : public ::testing::Test {
 protected:
  // Both faults are cleared after every test, so a test that stops between injecting and clearing
  // does not carry its fault into the next.
  void TearDown() override {
    gather::files::inject_fault_for_testing(gather::files::Fault::write, false);
    gather::files::inject_fault_for_testing(gather::files::Fault::commit, false);
  }
  // n one-column files of 3 samples named w01.txt ... in the folder; their names.
  std::vector<std::string> one_column_files(int n) {
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
      // Numbers below 10 are zero-padded so the names sort in number order (w09 before w10). File
      // i holds 0, i, 0, so its middle sample tells which file a column came from.
      const std::string name = (i < 10 ? "w0" : "w") + std::to_string(i) + ".txt";
      write_file(dir_.file(name), "0\n" + std::to_string(i) + "\n0\n");
      names.push_back(dir_.file(name));
    }
    return names;
  }
  // A fresh temporary folder for each test, holding every input and output.
  TempDir dir_;
};

TEST_F(GatherRun, HelpAndVersionEndWithZero) {
  const Outcome help = gather_run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "Usage: respx_gather [OPTIONS] files..."));
  EXPECT_TRUE(contains(help.out, "--subdivide"));
  const Outcome version = gather_run({"--version"});
  EXPECT_EQ(version.status, 0);
  // RESPX_TEST_VERSION is a macro, so the version line is checked exactly, including its line end.
  EXPECT_EQ(version.out, std::string("respx_gather ") + RESPX_TEST_VERSION + "\n");
}

// CLI11's own exit codes (105, 106, ...) never reach the caller: every one of these is status 2.
TEST_F(GatherRun, CommandLineFaultsAreStatusTwo) {
  const std::string a = dir_.file("a.txt");
  write_file(a, "0\n1\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // Each case lacks or misstates one thing: no files, no -o, a --subdivide out of range or not a
  // number, an unknown unit, format or option, a --dt that is not a positive number, a negative
  // --pad, a one-value file without --dt or without --input-unit, and the input named as the
  // output even with --force.
  const Case cases[] = {
      {{}, "files is required"},
      {{a}, "--output is required"},
      {{"-o", dir_.file("o.csv"), "--subdivide", "11", a}, "--subdivide: Value 11 not in range"},
      {{"-o", dir_.file("o.csv"), "--subdivide", "two", a}, "--subdivide"},
      {{"-o", dir_.file("o.csv"), "--unit", "cm/s2", a}, "--unit"},
      {{"-o", dir_.file("o.csv"), "--format", "sac", a}, "--format"},
      {{"-o", dir_.file("o.csv"), "--frobnicate", a}, "frobnicate"},
      {{"-o", dir_.file("o.csv"), "--dt", "nan", a}, "--dt: \"nan\" is not a number of seconds"},
      {{"-o", dir_.file("o.csv"), "--dt", "0", a},
       "--dt: \"0\" is not a number of seconds above 0"},
      {{"-o", dir_.file("o.csv"), "--pad", "-1", a}, "--pad: \"-1\" is not a number of seconds"},
      {{"-o", dir_.file("o.csv"), "--input-unit", "gal", a},
       "one value per line and no time column: give --dt"},
      {{"-o", dir_.file("o.csv"), "--dt", "0.01", a},
       "a columns file states no unit: give --input-unit"},
      {{"-o", a, "--force", "--dt", "0.01", "--input-unit", "gal", a}, "is the input file"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The command line is joined into the trace, so a failing case shows which one it was.
    for (const std::string& word : c.arguments) line += word + " ";
    SCOPED_TRACE(line);
    const Outcome r = gather_run(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    // Every message starts with the program name and a colon.
    EXPECT_EQ(r.err.substr(0, 14), "respx_gather: ");
  }
  EXPECT_EQ(read_file(a), "0\n1\n");  // the input that was named as the output, untouched
  // No case left an output or a temporary behind.
  EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"a.txt"});
}

// The manifest fixture the viewer's tests read, written by respx_gather from synthetic files in
// three layouts: an AT2 file in g, a time-and-value file in m/s², a COSMOS V2 file in cm/s².
TEST_F(GatherRun, WritesTheManifestTheViewerReads) {
  // Each wave gets one sample set by hand, far above the rest of its wave (which stays within 0.05
  // * scale): 245.31 gal written in g, then 0.885 m/s² and 131.2 cm/s².
  std::vector<double> a = gather_test::small_wave(2000, 1, 0.1);  // g
  a[342] = 245.31 / 980.665;
  write_file(dir_.file("synth_a.AT2"),
             gather_test::at2_text("Synthetic event, one, Synthetic Station A, H1", a, ".0100"));
  std::vector<double> b = gather_test::small_wave(1500, 2, 1.0);  // m/s²
  b[107] = 0.885;
  // The columns file states no unit, so the --input-unit m/s2 given below is what applies to it.
  write_file(dir_.file("synth_b_ns.txt"), gather_test::columns_text(b, 0.01));
  std::vector<double> c = gather_test::small_wave(2000, 3, 100.0);  // cm/s²
  c[550] = 131.2;
  write_file(
      dir_.file("synth_c.v2"),
      gather_test::cosmos_text("Synthetic event \"two\"", "Synthetic Station C", 360, 10.0, c));
  // Running inside the folder with relative names keeps the folder's path out of the manifest, so
  // the manifest can equal the committed fixture byte for byte.
  const InFolder here(dir_.path());
  const Outcome r = gather_run(
      {"-o", "three.csv", "--input-unit", "m/s2", "synth_a.AT2", "synth_b_ns.txt", "synth_c.v2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir_.file("three.waves.txt")), gather_test::fixture("three.waves.txt"));
  const std::string record = read_file(dir_.file("three.csv"));
  // The waves take the first columns after time, named by file stem in argument order, and zero
  // columns fill the rest.
  EXPECT_EQ(record.substr(0, 43), "time(s),synth_a,synth_b_ns,synth_c,zero,zer");
  EXPECT_TRUE(contains(r.out, "respx_gather: 3 waves into three.csv (manifest three.waves.txt)"));
  // The record is as long as the longest wave: 2000 rows, whose last time is 1999 * 0.01 = 19.99
  // s. All values are in gal, and 33 - 3 = 30 columns stay zero.
  EXPECT_TRUE(contains(r.out,
                       "Each record: 2000 rows at dt = 0.01 s (19.99 s), values in gal; "
                       "30 zero columns in three.csv."));
  EXPECT_TRUE(contains(r.out, "hint: at dt = 0.01 s, periods below 0.1 s"));
  EXPECT_TRUE(contains(r.out, "--subdivide 2 interpolates to dt = 0.005 s"));
  EXPECT_EQ(r.err, "");
}

TEST_F(GatherRun, MoreThan33FilesNeedSplit) {
  // 34 files is one more than a record holds.
  const std::vector<std::string> inputs = one_column_files(34);
  std::vector<std::string> arguments{"-o",   dir_.file("q.csv"), "--dt",
                                     "0.01", "--input-unit",     "gal"};
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  const Outcome refused = gather_run(arguments);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(contains(refused.err, "34 files: a record holds 33 waves; --split writes them"));
  // The refusal wrote nothing, so the folder still holds only the 34 inputs.
  EXPECT_EQ(files_in(dir_.path()).size(), 34u);

  // With --split, the waves go 33 to q_01.csv and 1 to q_02.csv, and q.csv itself is never
  // written.
  arguments.push_back("--split");
  const Outcome split = gather_run(arguments);
  ASSERT_EQ(split.status, 0) << split.err;
  const std::string first = read_file(dir_.file("q_01.csv"));
  const std::string second = read_file(dir_.file("q_02.csv"));
  EXPECT_TRUE(contains(first, "time(s),w01,w02,"));
  EXPECT_TRUE(contains(first, ",w33\r\n"));
  // The second record holds w34 and then 32 zero columns, keeping the width of 33 wave columns.
  std::string header = "time(s),w34";
  for (int j = 2; j <= 33; ++j) header += ",zero";
  EXPECT_EQ(second.substr(0, header.size() + 2), header + "\r\n");
  // The row at 0.01 s holds w34's middle sample, 34, followed by zeros.
  EXPECT_TRUE(contains(second, "\r\n0.01,34,0,0,"));
  const std::string manifest = read_file(dir_.file("q_02.waves.txt"));
  EXPECT_TRUE(contains(manifest, "\r\n1,w34,"));  // numbered within its own record
  EXPECT_FALSE(contains(manifest, "\r\n2,"));
  EXPECT_TRUE(contains(read_file(dir_.file("q_01.waves.txt")), "\r\n33,w33,"));
  EXPECT_FALSE(gather::files::exists(dir_.file("q.csv")));
}

TEST_F(GatherRun, SplitNamesAreLongerAndSaySo) {
  const std::vector<std::string> inputs = one_column_files(2);
  // records_of_1995_01.csv is 22 bytes long. The run still ends with status 0, and the limit is
  // reported on standard error.
  const Outcome r = gather_run({"-o", dir_.file("records_of_1995.csv"), "--split", "--dt", "0.01",
                                "--input-unit", "gal", inputs[0], inputs[1]});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(gather::files::exists(dir_.file("records_of_1995_01.csv")));
  EXPECT_TRUE(contains(r.err,
                       "reads at most 20 bytes of a file name, and records_of_1995_01.csv "
                       "has 22: give a shorter -o"));
}

TEST_F(GatherRun, ExistingOutputsAreLeftAloneUnlessForced) {
  const std::vector<std::string> inputs = one_column_files(1);
  const std::vector<std::string> base{"--dt",    "0.01", "--input-unit",    "gal",
                                      inputs[0], "-o",   dir_.file("q.csv")};
  // Each output is tried alone, as the one file already present in a fresh folder. The run refuses
  // with status 1, then --force replaces the file.
  for (const char* existing : {"q.csv", "q.waves.txt"}) {
    SCOPED_TRACE(existing);
    TempDir other;
    write_file(other.file(existing), "mine");
    const std::vector<std::string> arguments{"--dt",    "0.01", "--input-unit",     "gal",
                                             inputs[0], "-o",   other.file("q.csv")};
    const Outcome r = gather_run(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, other.file(existing) + " exists and is left untouched: give "
                                                       "--force to replace, or another -o"));
    EXPECT_EQ(read_file(other.file(existing)), "mine");
    // The other output never appears either, so the refusal comes before any writing.
    EXPECT_EQ(files_in(other.path()), std::vector<std::string>{existing});
    std::vector<std::string> forced = arguments;
    forced.push_back("--force");
    EXPECT_EQ(gather_run(forced).status, 0);
    EXPECT_NE(read_file(other.file(existing)), "mine");
  }
}

// Whatever fails while writing, the folder ends as it began: no temporary, no manifest without
// its record.
TEST_F(GatherRun, AFailureWhileWritingLeavesNothing) {
  const std::vector<std::string> inputs = one_column_files(2);
  const std::vector<std::string> arguments{"--dt",    "0.01", "--input-unit",    "gal", inputs[0],
                                           inputs[1], "-o",   dir_.file("q.csv")};
  const std::vector<std::string> before = files_in(dir_.path());
  for (const gather::files::Fault fault :
       {gather::files::Fault::write, gather::files::Fault::commit}) {
    // The path in each error shows which file failed: the manifest when `after` is 0, the record
    // when it is 1.
    for (int after : {0, 1}) {
      SCOPED_TRACE(std::string(fault == gather::files::Fault::write ? "write " : "commit ") +
                   std::to_string(after));
      gather::files::inject_fault_for_testing(fault, true, after);
      const Outcome r = gather_run(arguments);
      // The fault is cleared at once, so the next round starts without it.
      gather::files::inject_fault_for_testing(fault, false);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(contains(r.err, after == 0 ? "q.waves.txt: " : "q.csv: ")) << r.err;
      // Whatever failed, the folder lists exactly what it held before.
      EXPECT_EQ(files_in(dir_.path()), before);
    }
  }
}

TEST_F(GatherRun, DataFaultsAreStatusOneAndWriteNothing) {
  write_file(dir_.file("a.txt"), "0 1\n0.01 2\n0.02 3\n");
  write_file(dir_.file("b.txt"), "0 1\n0.02 2\n0.04 3\n");
  write_file(dir_.file("words.txt"), "nothing\nhere\n");
  struct Case {
    std::vector<std::string> files;
    const char* message;
  };
  // The cases are: a.txt steps by 0.01 while b.txt steps by 0.02, words.txt holds no numbers, and
  // missing.txt does not exist.
  const Case cases[] = {
      {{"a.txt", "b.txt"}, "the waves have different time steps"},
      {{"a.txt", "words.txt"},
       "words.txt: not recognised as AT2, K-NET, COSMOS, ESM or plain "
       "columns. If it holds one value, or a time and a value, per line, "
       "--format columns reads it"},
      {{"a.txt", "missing.txt"}, "missing.txt: cannot be read: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments{"--input-unit", "gal", "-o", dir_.file("q.csv")};
    for (const std::string& f : c.files) arguments.push_back(dir_.file(f));
    const Outcome r = gather_run(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    // Data faults end with status 1, unlike the status 2 of command-line faults, and neither
    // output is created.
    EXPECT_FALSE(gather::files::exists(dir_.file("q.csv")));
    EXPECT_FALSE(gather::files::exists(dir_.file("q.waves.txt")));
  }
  // Forcing the columns format gets words.txt past recognition, so it fails inside the columns
  // reader, whose message carries a line number.
  const Outcome forced = gather_run({"--format", "columns", "--input-unit", "gal", "-o",
                                     dir_.file("q.csv"), dir_.file("words.txt")});
  EXPECT_TRUE(contains(forced.err, "words.txt:2: no line of numbers")) << forced.err;
}

TEST_F(GatherRun, UnitsWarnWhereTheTableLosesDigits) {
  const std::vector<std::string> inputs = one_column_files(1);
  // The input is in gal. The warning is expected only for g and m/s2, whose values are 980.665 and
  // 100 times smaller than in gal, and not for gal or mm/s2.
  for (const char* unit : {"g", "m/s2", "mm/s2", "gal"}) {
    SCOPED_TRACE(unit);
    const Outcome r = gather_run({"--dt", "0.005", "--input-unit", "gal", "--unit", unit, "--force",
                                  "-o", dir_.file("q.csv"), inputs[0]});
    EXPECT_EQ(r.status, 0);
    const bool warned = contains(r.err, "the table prints two decimals");
    EXPECT_EQ(warned, std::string(unit) == "g" || std::string(unit) == "m/s2") << r.err;
    EXPECT_FALSE(contains(r.out, "hint:"));  // 0.005 s gives 0.05 s ten steps
  }
  // --force lets the four runs share one output, so the manifest checked here is the one from the
  // last run, gal in and gal out.
  EXPECT_TRUE(contains(read_file(dir_.file("q.waves.txt")), ",gal,1,gal,1,0.005\r\n"));
}

TEST_F(GatherRun, NamesBeyondAscii) {
  const std::string input = dir_.file("\xE6\xB3\xA2\xE5\xBD\xA2_\xC3\xA9.txt");  // 波形_é.txt
  const std::string output = dir_.file("\xE8\xA8\x98\xE9\x8C\xB2.csv");          // 記録.csv
  gather::files::commit(gather::files::write_temporary(input, "0 1\n0.01 -2\n"), input, false);
  const Outcome r = gather_run({"--input-unit", "gal", "-o", output, input});
  ASSERT_EQ(r.status, 0) << r.err;
  // The column name from the non-ASCII stem is all underscores, while the manifest below keeps the
  // full UTF-8 path of the input.
  EXPECT_EQ(gather::files::read_file(output).substr(0, 13), "time(s),____,");
  const std::string manifest =
      gather::files::read_file(dir_.file("\xE8\xA8\x98\xE9\x8C\xB2.waves.txt"));
  EXPECT_TRUE(contains(manifest, "\r\n1,____," + input + ",columns,")) << manifest;
}

}  // namespace
