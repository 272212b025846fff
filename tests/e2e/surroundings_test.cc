// The program in hostile surroundings: standard streams closed at start, a ground-motion file it
// may write but not read, FIFOs and pipes, a small stack. Each run must end as a user expects
// and touch no file but the table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"
#include "tests/support/run_process.h"

namespace {

using namespace e2e;

const std::string kRecord = record(30, 0.01, shaking);
const std::string kAnswers = "q.csv\n0.05\nspectra.csv\n";

// The table of a normal run on kRecord.
const std::string& normal_table() {
  static const std::string table = [] {
    TempDir dir;
    write_file(dir.file("q.csv"), kRecord);
    return run_program(dir, kAnswers).table;
  }();
  return table;
}

std::set<std::string> files_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Started with standard input, output or error closed, the program must not let the record file
// take their place: nothing but the table is written, whether the run completes, fails or is
// interrupted.
struct ClosedCase {
  const char* title;
  std::vector<int> closed;
  std::string answers;
  bool completes;
  int interrupt = 0;  // a signal sent during the sweep
};

TEST(HostileSurroundings, ClosedStandardDescriptors) {
  SKIP_UNLESS_NATIVE("descriptors closed at start");
  const ClosedCase cases[] = {
      {"input closed: no answers", {0}, kAnswers, false},
      {"output closed: the dialogue goes nowhere", {1}, kAnswers, true},
      {"error closed, a failing run", {2}, "q.csv\nabc\nspectra.csv\n", false},
      {"output and error closed, an interrupted run", {1, 2}, kAnswers, false, SIGINT},
  };
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    std::string text = kRecord;
    ProgramRun run;
    if (c.interrupt) {
      // Interrupted while the sweep runs: tried on longer records until the sweep is seen.
      for (const int samples : kSweepLengths) {
        text = record(samples, 0.005, shaking);
        write_file(dir.file("q.csv"), text);
        std::atomic<pid_t> signalled{0};
        ProcessOptions options =
            signal_during_sweep(dir.file("spectra.csv"), c.interrupt, signalled);
        options.closed_descriptors = c.closed;
        run = run_program(dir, c.answers, options);
        if (signalled != 0) break;
      }
    } else {
      write_file(dir.file("q.csv"), text);
      run = run_program(dir, c.answers, {.closed_descriptors = c.closed});
    }
    EXPECT_EQ(read_file(dir.file("q.csv")), text);
    if (c.completes) {
      EXPECT_EQ(run.result.exit_code, 0);
      EXPECT_EQ(run.table, normal_table());
    } else if (c.interrupt) {
      EXPECT_EQ(run.result.exit_code, 1);
      EXPECT_EQ(run.table, kHeaderLine + "\r\n");
    } else {
      EXPECT_TRUE(ended_abnormally(run.result));
      EXPECT_EQ(files_in(dir), std::set<std::string>{"q.csv"});
    }
  }
}

// A ground-motion file the user may write but not read: OPEN never empties it, and the run ends
// with the report of the READ that cannot read it.
TEST(HostileSurroundings, WriteOnlyRecordIsLeftWhole) {
  SKIP_UNLESS_NATIVE("another user");
  TempDir dir;
  write_file(dir.file("q.csv"), kRecord);
  ::chmod(dir.file("q.csv").c_str(), 0222);
  const ProgramRun run = run_program(dir, kAnswers, {.as_unprivileged = true});
  EXPECT_TRUE(ended_abnormally(run.result));
  EXPECT_EQ(run.result.err,
            "read start: can't read file\r\napparent state: unit 11 named q.csv\r\n"
            "last format: list io\r\nlately reading sequential formatted external IO\r\n");
  ::chmod(dir.file("q.csv").c_str(), 0644);
  EXPECT_EQ(read_file(dir.file("q.csv")), kRecord);
}

// FIFOs are opened in the direction of their first statement: a record read from one ends where
// its writer stops, and a table written into one reaches its reader whole.
TEST(HostileSurroundings, RecordFromAFifo) {
  SKIP_UNLESS_NATIVE("FIFOs");
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("q.fifo").c_str(), 0644), 0);
  std::thread writer([&dir] { std::ofstream(dir.file("q.fifo"), std::ios::binary) << kRecord; });
  const ProgramRun run = run_program(dir, "q.fifo\n0.05\nspectra.csv\n");
  writer.join();
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.table, normal_table());
}

// A binary file read by mistake has no separators: its first title never ends. Only the first
// characters of a title are kept, so memory stays flat however long it is.
TEST(HostileSurroundings, AHugeTitleKeepsMemoryFlat) {
  SKIP_UNLESS_NATIVE("FIFOs");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory hides the program's";
#endif
  constexpr std::size_t kTitle = 200'000'000;
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("q.fifo").c_str(), 0644), 0);
  std::thread writer([&dir] {
    std::ofstream fifo(dir.file("q.fifo"), std::ios::binary);
    const std::string block(1 << 20, 't');
    for (std::size_t sent = 0; sent < kTitle; sent += block.size()) fifo << block;
    fifo << "," << kRecord;
  });
  const ProgramRun run = run_program(dir, "q.fifo\n0.05\nspectra.csv\n");
  writer.join();
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_LT(run.result.max_rss_kib, 100 * 1024) << "kB at the peak";
}

TEST(HostileSurroundings, TableIntoAFifo) {
  SKIP_UNLESS_NATIVE("FIFOs");
  TempDir dir;
  write_file(dir.file("q.csv"), kRecord);
  ASSERT_EQ(::mkfifo(dir.file("t.fifo").c_str(), 0644), 0);
  std::string received;
  std::thread reader([&dir, &received] {
    std::ifstream fifo(dir.file("t.fifo"), std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(fifo), std::istreambuf_iterator<char>());
  });
  const ProgramRun run = run_program(dir, "q.csv\n0.05\nt.fifo\n");
  reader.join();
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_TRUE(received == normal_table()) << first_difference(received, normal_table());
}

// /dev/stdout with standard output a pipe: neither a position nor a length to cut at.
TEST(HostileSurroundings, TableIntoAPipe) {
  SKIP_UNLESS_NATIVE("/dev/stdout");
  TempDir dir;
  write_file(dir.file("q.csv"), kRecord);
  const ProgramRun run = run_program(dir, "q.csv\n0.05\n/dev/stdout\n");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.err, "");
  const std::string expected = console(" nn and DT= 30  0.00999999978") + normal_table();
  EXPECT_TRUE(run.result.out == expected) << first_difference(run.result.out, expected);
}

// The arrays are static and so is the sweep's coefficient table: a 128 KiB stack is plenty, for
// the main thread and for the sweep's threads, which get the same size.
TEST(HostileSurroundings, SmallStack) {
  SKIP_UNLESS_NATIVE("resource limits");
  TempDir dir;
  write_file(dir.file("q.csv"), kRecord);
  const ProgramRun run = run_program(dir, kAnswers, {.stack_limit = 128 * 1024});
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.signal, 0);
  EXPECT_EQ(run.table, normal_table());
}

}  // namespace
