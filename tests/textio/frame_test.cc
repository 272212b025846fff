// Tests of the run-time frame: report texts, STOP, signals, and the closing of units as a run ends.
#include "textio/frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "tests/support/run_process.h"

namespace {

using testsupport::ProcessResult;
using testsupport::read_file;
using testsupport::run_process;
using testsupport::TempDir;
using testsupport::write_file;

ProcessResult drive(const std::vector<std::string>& args, const TempDir& dir,
                    testsupport::ProcessOptions options = {}) {
  std::vector<std::string> argv{FRAME_DRIVER};
  argv.insert(argv.end(), args.begin(), args.end());
  options.cwd = dir.path();
  return run_process(argv, options);
}

struct FirstLineCase {
  int n;
  const char* word;
  std::string line;
};

TEST(FatalReport, FirstLineByErrorNumber) {
  const FirstLineCase cases[] = {
      {-1, "list in", "list in: end of file\n"},
      {100, "startio", "startio: error in format\n"},
      {107, "open", "open: null file name\n"},
      {109, "x", "x: unit not connected\n"},
      {114, "sfe", "sfe: unit not connected\n"},
      {127, "write start", "write start: can't write file\n"},
      {131, "I/O recursion", "I/O recursion: I/O started while already doing I/O\n"},
      {132, "t", "t: Temporary file name (TMPDIR?) too long\n"},
      {ENOENT, "open", std::string("open: ") + std::strerror(ENOENT) + "\n"},
      {134, "damping factor 5", "damping factor 5: outside 0 <= h < 1 (0.05 for 5 %)\n"},
      {137, "w", "w: illegal error number 137\n"},
      {-2, "w", "w: illegal error number -2\n"},
      {204, "unknown type in lio", "unknown type in lio: illegal error number 204\n"},
  };
  for (const FirstLineCase& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(textio::fatal_first_line(c.n, c.word), c.line);
  }
}

TEST(FatalReport, StateLinesNameTheUnitFormatAndDirection) {
  textio::ReportContext context;
  EXPECT_EQ(textio::fatal_state_lines(context, nullptr),
            "apparent state: internal I/O\nlately writing direct unformatted internal");

  context = {11, "list io", 7, true, true, true, true};
  EXPECT_EQ(textio::fatal_state_lines(context, "quake.csv"),
            "apparent state: unit 11 named quake.csv\nlast format: list io\n"
            "lately reading sequential formatted external");

  context = {5, "(A20)(more)", 5, true, true, true, true};
  EXPECT_EQ(textio::fatal_state_lines(context, nullptr),
            "apparent state: unit 5 (unnamed)\nlast format: (A20)\n"
            "lately reading sequential formatted external");

  context = {11, nullptr, 0, true, true, true, true};
  EXPECT_EQ(textio::fatal_state_lines(context, ""),
            "apparent state: unit 11 named \nlately reading sequential formatted external");
}

// A platform's code keeps the platform's message whatever its value: codes of 100 and more
// exist (Linux: EDQUOT 122; MinGW: ENOTSUP 129, EOVERFLOW 132) and overlap the layer's table.
TEST(FatalReport, PlatformCodesKeepThePlatformsMessage) {
  using textio::Failure;
  const int codes[] = {
    ENOENT,
    ENOTSUP,
    EOVERFLOW,
#if defined(EDQUOT)
    EDQUOT,
#endif
  };
  for (const int code : codes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(textio::fatal_first_line(Failure::platform(code), "fmt"),
              std::string("fmt: ") + std::strerror(code) + "\n");
  }
  EXPECT_EQ(textio::fatal_first_line(Failure(textio::Error::cannot_append), "open"),
            "open: can't append to file\n");
}

TEST(Stop, EmptyMessagePrintsNothingAndExitsZero) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  TempDir dir;
  const ProcessResult r = drive({"stop", ""}, dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
}

TEST(Stop, MessageIsShownOnStandardError) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  TempDir dir;
  const ProcessResult r = drive({"stop", "done"}, dir);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "STOP done statement executed\r\n");
}

// The reports a user can meet, byte for byte, each ending the process by abort.
struct ReportCase {
  const char* title;
  std::vector<std::string> args;
  std::string err;
};

TEST(FatalReportDeathTest, ReportsEndTheRunByAbort) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const ReportCase cases[] = {
      {"missing record file",
       {"open", "quake.csv", "read-eof"},
       "list in: end of file\r\napparent state: unit 11 named quake.csv\r\n"
       "last format: list io\r\nlately reading sequential formatted external IO\r\n"},
      {"blank file name",
       {"open", "   ", ""},
       "open: null file name\r\napparent state: unit 11 named \r\n"
       "lately reading sequential formatted external IO\r\n"},
      {"folder missing",
       {"open", "nodir/out.csv", ""},
       std::string("open: ") + std::strerror(ENOENT) +
           "\r\napparent state: unit 11 named nodir/out.csv\r\n"
           "lately reading sequential formatted external IO\r\n"},
      {"number outside the table",
       {"fatal", "200", "odd"},
       "odd: illegal error number 200\r\napparent state: internal I/O\r\n"
       "lately writing direct unformatted internal IO\r\n"},
      // The report describes the statement in progress: the refused one never starts.
      {"statement inside a statement",
       {"recursion"},
       "I/O recursion: I/O started while already doing I/O\r\n"
       "apparent state: internal I/O\r\nlast format: list io\r\n"
       "lately writing direct formatted external IO\r\n"},
      {"report while reporting",
       {"fatal-twice"},
       "list in: end of file\r\napparent state: internal I/O\r\n"
       "lately writing direct unformatted internal"
       "again: end of file\r\n(f__fatal already called, aborting.)IOT Trap\r\n"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const ProcessResult r = drive(c.args, dir);
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(FatalReportDeathTest, MissingRecordFileIsLeftEmpty) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  TempDir dir;
  drive({"open", "quake.csv", "read-eof"}, dir);
  ASSERT_TRUE(testsupport::file_exists(dir.file("quake.csv")));
  EXPECT_EQ(read_file(dir.file("quake.csv")), "");
}

TEST(FatalReportDeathTest, WrittenFileIsCutAtTheLastRecord) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  TempDir dir;
  write_file(dir.file("table.csv"), std::string(5000, 'x'));
  const ProcessResult r = drive({"write-and-fatal", "table.csv", "header"}, dir);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(read_file(dir.file("table.csv")), "header\r\n");
}

TEST(FatalReportDeathTest, ConsoleOutputBeforeTheReportIsKept) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  TempDir dir;
  const ProcessResult r = drive({"console-then-fatal"}, dir);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out, "to the console\r\n");
}

TEST(FatalReportDeathTest, ReadOnlyTableFailsAtItsFirstWrite) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  // Run unprivileged: permission bits do not stop root from writing.
  TempDir dir;
  write_file(dir.file("old.csv"), "old table\r\n");
  ::chmod(dir.file("old.csv").c_str(), 0444);
  testsupport::ProcessOptions options;
  options.as_unprivileged = true;
  const ProcessResult r = drive({"open", "old.csv", "write", "header"}, dir, options);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err,
            "write start: can't write file\r\napparent state: unit 11 named old.csv\r\n"
            "last format: (100(A10))\r\nlately writing sequential formatted external IO\r\n");
  EXPECT_EQ(read_file(dir.file("old.csv")), "old table\r\n");
}

// Every terminating signal ends the run its own way, and a written file ends after the last
// record written: interrupt and termination with their message and status 1, floating-point
// exception and abort with theirs and an abort, hang-up, quit and a broken pipe as the signal
// itself ends a process (no message).
struct SignalCase {
  int signal;
  std::string err;
  int exit_code;  // -1: ended by `ended_by`
  int ended_by = 0;
};

TEST(SignalDeathTest, EachSignalHasItsMessageAndEnd) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const SignalCase cases[] = {
    {SIGINT, "Interrupt\r\n", 1},
    {SIGTERM, "Killed\r\n", 1},
    {SIGFPE, "Floating Exception\r\n", -1, SIGABRT},
    {SIGABRT, "IOT Trap\r\n", -1, SIGABRT},
#if !defined(_WIN32)
    {SIGHUP, "", -1, SIGHUP},
    {SIGQUIT, "", -1, SIGQUIT},
    {SIGPIPE, "", -1, SIGPIPE},
#endif
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.signal);
    TempDir dir;
    write_file(dir.file("table.csv"), std::string(10000, 'o'));
    const ProcessResult r =
        drive({"write-and-signal", "table.csv", "row 1", std::to_string(c.signal)}, dir);
    EXPECT_EQ(r.err, c.err);
    if (c.exit_code < 0) {
      EXPECT_EQ(r.signal, c.ended_by);
    } else {
      EXPECT_EQ(r.exit_code, c.exit_code);
    }
    EXPECT_EQ(read_file(dir.file("table.csv")), "row 1\r\n");
  }
}

// Failures that the platform reports with its own codes, made through the seam's fault hook: a
// CLOSE that fails (write-back errors surface there on network file systems) ends the run with
// a report, never with status 0; a code of 100 or more keeps the platform's own message (122 is
// also a number of the layer's table, "subscript for scalar variable").
struct FaultCase {
  const char* operation;
  int code;
  std::string first_line;
  const char* left;  // the file afterwards
};

TEST(FatalReportDeathTest, PlatformFailuresShowThePlatformsMessage) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const FaultCase cases[] = {
    {"close", EIO, std::string("close: ") + std::strerror(EIO), "row 1\r\n"},
#if defined(EDQUOT)
    {"close", EDQUOT, std::string("close: ") + std::strerror(EDQUOT), "row 1\r\n"},
    {"open", EDQUOT, std::string("open: ") + std::strerror(EDQUOT), "older\r\n"},
    // The file was cut where writing started; the record that failed is not kept.
    {"write", EDQUOT, std::string("fmt: ") + std::strerror(EDQUOT), ""},
#endif
    {"write", ENOSPC, std::string("fmt: ") + std::strerror(ENOSPC), ""},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.first_line);
    TempDir dir;
    write_file(dir.file("table.csv"), "older\r\n");
    const ProcessResult r = drive({"fault", c.operation, std::to_string(c.code), "table.csv"}, dir);
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.err, c.first_line +
                         "\r\napparent state: unit 11 named table.csv\r\n"
                         "lately writing sequential formatted external IO\r\n");
    EXPECT_EQ(read_file(dir.file("table.csv")), c.left);
  }
}

}  // namespace
