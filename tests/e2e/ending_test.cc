// However a run ends, the table on disk is a prefix of whole lines of the table a normal run
// writes (possibly empty, or the header alone), never holds older content, and the ground-motion
// file is unchanged unless it is the table itself.
//
// Each run is ended by one signal of each way a signal ends it (SIGKILL, SIGPIPE, SIGINT, SIGABRT)
// or by a file size limit, at moments chosen by counting the program's system calls under strace:
// before the table is touched, as its header goes out, as the sweep's threads start, after the
// first, a middle and the last row but one, and as the run exits. Without strace (it is not part of
// a plain machine) that part is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/run_process.h"

namespace {

using namespace e2e;

constexpr int kSamples = 40;

bool have_strace() { return ::access("/usr/bin/strace", X_OK) == 0; }

// Where the run is ended: as the `when`-th call of `syscall` is entered, before it is made; with
// `on_table`, counting only the calls on the table file (a sanitizer's runtime makes writes of its
// own). The program makes one write per table record, so the table's write 1 is the header line
// and its write 1 + k row k; the first write of all is the first console line. `rows` is how far
// the table got: -1
// untouched, -2 emptied (cut where writing starts, nothing written yet), 0 the header alone, k the
// header and k rows. At exit a handled signal comes too late to run its handler: only SIGKILL
// still changes how the run ends.
struct Moment {
  const char* name;
  const char* syscall;
  bool on_table;
  int when;
  int rows;
  bool at_exit = false;
};
constexpr int kUntouched = -1;
constexpr int kEmptied = -2;
constexpr Moment kMoments[] = {
    {"before the first console line, the table untouched", "write", false, 1, kUntouched},
    {"as the header line goes out", "write", true, 1, kEmptied},
    {"as the sweep's threads start", "clone,clone3", false, 1, 0},
    {"after the first row", "write", true, 3, 1},
    {"after a middle row", "write", true, 2 + 1495, 1495},
    {"before the last row", "write", true, 1 + kRows, kRows - 1},
    {"after the last row, as the run exits", "exit_group", false, 1, kRows, true},
};

// One signal for each way the program ends on a signal: killed outright; its handler cuts the
// files, then the signal's default action (SIGHUP, SIGQUIT, SIGPIPE); its handler cuts and exits
// with status 1 and a message (SIGINT, SIGTERM); its handler cuts and aborts (SIGABRT).
struct Ending {
  const char* name;
  int signal;
  int exit_code;        // -1: ended by `ended_by`
  int ended_by;         // the signal that ended it
  const char* message;  // the end of standard error
};
constexpr Ending kEndings[] = {
    {"SIGKILL", SIGKILL, -1, SIGKILL, ""},
    {"SIGPIPE", SIGPIPE, -1, SIGPIPE, ""},
    {"SIGINT", SIGINT, 1, 0, "Interrupt\r\n"},
    {"SIGABRT", SIGABRT, -1, SIGABRT, "IOT Trap\r\n"},
};

// The two places a table can be written over: an older, longer table of that name, and the
// ground-motion file itself (the same name for both answers).
struct Scene {
  const char* name;
  const char* table_name;
};
constexpr Scene kScenes[] = {{"over an older, longer table", "spectra.csv"},
                             {"over the ground-motion file", "q.csv"}};

class RunEnding : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_NATIVE("signals and resource limits");
    TempDir dir;
    write_file(dir.file("q.csv"), record_text_);
    table_ = run_program(dir, "q.csv\n0.05\nspectra.csv\n").table;
    ASSERT_EQ(table_.size(), kTableBytes);
  }

  // Runs one scene with `options` and checks what it left: a prefix of whole lines of the table
  // and nothing older after it, or the older file untouched. Returns the run and the table file.
  ProgramRun run_and_check(const Scene& scene, ProcessOptions options) {
    return run_and_check(scene, [&options](const TempDir&) { return options; });
  }
  // The same with options made for the scene's folder.
  template <class MakeOptions>
  ProgramRun run_and_check(const Scene& scene, MakeOptions make_options) {
    TempDir dir;
    const ProcessOptions options = make_options(dir);
    const std::string older(5'000'000, '#');
    write_file(dir.file("q.csv"), record_text_);
    const bool own_name = std::string(scene.table_name) == "q.csv";
    if (!own_name) write_file(dir.file(scene.table_name), older);
    const std::string answers = std::string("q.csv\n0.05\n") + scene.table_name + "\n";
    const ProgramRun run = run_program(dir, answers, options, scene.table_name);

    const std::string& left = run.table;
    const std::string& before = own_name ? record_text_ : older;
    if (left != before) {
      EXPECT_TRUE(table_.compare(0, left.size(), left) == 0)
          << "not a prefix of the table: " << first_difference(left, table_);
      EXPECT_TRUE(left.empty() ||
                  (left.size() >= kHeaderBytes && (left.size() - kHeaderBytes) % kRowBytes == 0))
          << "ends inside a line: " << left.size() << " bytes";
    }
    if (!own_name) {
      EXPECT_EQ(read_file(dir.file("q.csv")), record_text_);
    }
    return run;
  }

  // The table file after `rows` (as in Moment) for a scene whose older file was `before`.
  std::string table_after(int rows, const std::string& before) const {
    if (rows == kUntouched) return before;
    if (rows == kEmptied) return "";
    return table_.substr(0, kHeaderBytes + kRowBytes * static_cast<std::size_t>(rows));
  }

  const std::string record_text_ = record(kSamples, 0.01, shaking);
  std::string table_;
};

// Each ending at each moment: the signal was delivered there (strace's injection fired), the run
// ended as that signal makes it end, and the table got exactly as far as the moment.
TEST_F(RunEnding, SignalsAtEveryMomentLeaveExactlyTheLinesWrittenSoFar) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
#if defined(__SANITIZE_ADDRESS__)
  // LeakSanitizer cannot work under a tracer and would end every traced run with its own error.
  const char* given = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(given ? given : "") + ":detect_leaks=0").c_str(), 1);
#endif
  for (const Scene& scene : kScenes) {
    for (const Ending& ending : kEndings) {
      for (const Moment& moment : kMoments) {
        SCOPED_TRACE(std::string(scene.name) + ", " + ending.name + " " + moment.name);
        const ProgramRun run = run_and_check(scene, [&](const TempDir& dir) {
          ProcessOptions options;
          options.run_under = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null"};
          if (moment.on_table) {
            options.run_under.push_back("-P");
            options.run_under.push_back(dir.file(scene.table_name));
          }
          options.run_under.push_back("-e");
          options.run_under.push_back(std::string("inject=") + moment.syscall + ":signal=" +
                                      ending.name + ":when=" + std::to_string(moment.when));
          return options;
        });
        const bool too_late = moment.at_exit && ending.signal != SIGKILL;
        EXPECT_EQ(run.result.exit_code, too_late ? 0 : ending.exit_code);
        EXPECT_EQ(run.result.signal, too_late ? 0 : ending.ended_by);
        const std::string& err = run.result.err;
        const std::string message = too_late ? "" : ending.message;
        EXPECT_TRUE(err.size() >= message.size() &&
                    err.compare(err.size() - message.size(), std::string::npos, message) == 0)
            << "standard error: " << err;
        const bool own_name = std::string(scene.table_name) == "q.csv";
        const std::string expected =
            table_after(moment.rows, own_name ? record_text_ : std::string(5'000'000, '#'));
        EXPECT_TRUE(run.table == expected)
            << run.table.size() << " bytes left, " << expected.size() << " expected";
      }
    }
  }
}

// A file size limit: the write that would pass it fails (the run reports it and ends), whatever
// record it falls in.
TEST_F(RunEnding, FileSizeLimitsLeaveAPrefixOfWholeLines) {
  const std::size_t limits[] = {500, kHeaderBytes + 450, kHeaderBytes + kRowBytes * 1500 + 300,
                                kTableBytes - 1};
  for (const Scene& scene : kScenes) {
    for (const std::size_t limit : limits) {
      SCOPED_TRACE(std::string(scene.name) + ", limit " + std::to_string(limit));
      ProcessOptions options;
      options.file_size_limit = limit;
      const std::size_t left = run_and_check(scene, options).table.size();
      EXPECT_LE(left, limit);
    }
  }
}

}  // namespace
