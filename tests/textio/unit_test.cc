// Tests of the unit table: OPEN, CLOSE, cutting at close, direction switches, the CR LF stream.
#include "textio/unit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/run_process.h"
#include "textio/io.h"
#include "textio/io_state.h"
#include "textio/statement.h"
#include "textio/stream.h"

namespace {

using namespace textio;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::write_file;

// Each test runs in a fresh folder with a fresh unit table.
class UnitTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_io_for_testing();
    f_init();
    old_cwd_ = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    reset_io_for_testing();
    ASSERT_EQ(::chdir(old_cwd_), 0);
    std::free(old_cwd_);
  }

  // OPEN as the program does it: the name in a 30-character field.
  integer open(int unit, const std::string& name, integer err = 0) {
    s_copy(field_, name.data(), kFieldLength, static_cast<ftnlen>(name.size()));
    const olist list{.err = err, .unit = unit, .file = field_, .filelen = kFieldLength};
    return f_open(&list);
  }
  integer close(int unit) {
    const cllist list{.unit = unit};
    return f_clos(&list);
  }
  void write_record(int unit, const std::string& text) {
    Unit& u = unit_at(unit);
    if (!u.last_was_write) {
      ASSERT_FALSE(switch_to_writing(u));
    }
    unit_write_record(u, text.data(), text.size());
  }
  std::string read_chars(int unit, int count) {
    Unit& u = unit_at(unit);
    if (u.last_was_write) {
      EXPECT_FALSE(switch_to_reading(u));
    }
    std::string text;
    for (int i = 0; i < count; ++i) {
      const int c = stream_getc(u.stream);
      if (c == EOF) break;
      text += static_cast<char>(c);
    }
    return text;
  }

  testsupport::TempDir dir_;
  char* old_cwd_ = nullptr;
  static constexpr integer kFieldLength = 30;  // the program's file-name variables' length
  char field_[kFieldLength];
};

TEST_F(UnitTable, OpenCreatesAMissingFileEmpty) {
  ASSERT_EQ(open(11, "quake.csv"), 0);
  EXPECT_TRUE(file_exists("quake.csv"));
  EXPECT_EQ(unit_at(11).access, kWriteOnly);
  // The first READ reopens it for reading at its start and meets its end at once.
  EXPECT_EQ(read_chars(11, 1), "");
  EXPECT_EQ(unit_at(11).access, kReadWrite);
  EXPECT_EQ(close(11), 0);
  EXPECT_EQ(read_file("quake.csv"), "");
}

TEST_F(UnitTable, NameKeepsLeadingBlanksAndLosesTrailingOnes) {
  ASSERT_EQ(open(11, "  a b  "), 0);
  EXPECT_EQ(unit_at(11).name, "  a b");
  close(11);
  EXPECT_TRUE(file_exists("  a b"));
}

TEST_F(UnitTable, WrittenFileEndsAfterTheLastByteWritten) {
  write_file("table.csv", std::string(10000, 'z'));
  ASSERT_EQ(open(11, "table.csv"), 0);
  EXPECT_EQ(unit_at(11).access, kReadWrite);
  write_record(11, "period(s),Acc");
  write_record(11, "0.05,1.00");
  ASSERT_EQ(close(11), 0);
  EXPECT_EQ(read_file("table.csv"), "period(s),Acc\r\n0.05,1.00\r\n");
}

// Nothing older survives behind the first record: the file is cut where writing starts, not only
// at CLOSE, so a run that ends before its CLOSE leaves no mix of two runs.
TEST_F(UnitTable, FileIsCutWhereWritingStarts) {
  write_file("table.csv", std::string(10000, 'z'));
  ASSERT_EQ(open(11, "table.csv"), 0);
  EXPECT_EQ(read_file("table.csv"), std::string(10000, 'z'));  // untouched until written
  write_record(11, "header");
  EXPECT_EQ(read_file("table.csv"), "header\r\n");
  write_record(11, "row 1");
  EXPECT_EQ(read_file("table.csv"), "header\r\nrow 1\r\n");
}

// An existing file that allows only writing is opened write-only and never emptied; its READ
// then fails, and the file is as it was.
TEST_F(UnitTable, WriteOnlyFileIsNeverEmptied) {
  SKIP_WITHOUT_POSIX("write-only permission bits");
#if !defined(_WIN32)
  if (::geteuid() == 0) {
    // Permission bits do not stop root from reading: this test runs again, in this program run
    // as user nobody (from a copy in a folder nobody can reach), and its result is that run's.
    SKIP_WITHOUT_CHILD_PROCESSES();
    testsupport::TempDir reachable;
    ASSERT_EQ(::chmod(reachable.path().c_str(), 0755), 0);
    const testsupport::ProcessResult child =
        testsupport::run_process({std::filesystem::read_symlink("/proc/self/exe").string(),
                                  "--gtest_filter=UnitTable.WriteOnlyFileIsNeverEmptied"},
                                 {.cwd = reachable.path(), .as_unprivileged = true});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
    return;
  }
#endif
  write_file("quake.csv", "t,a1\r\n0.00,1.5\r\n");
  ASSERT_EQ(::chmod("quake.csv", 0200), 0);
  ASSERT_EQ(open(11, "quake.csv"), 0);
  EXPECT_EQ(unit_at(11).access, kWriteOnly);
  EXPECT_EQ(switch_to_reading(unit_at(11)), Error::cannot_read);
  ASSERT_EQ(close(11), 0);
  ASSERT_EQ(::chmod("quake.csv", 0600), 0);
  EXPECT_EQ(read_file("quake.csv"), "t,a1\r\n0.00,1.5\r\n");
}

// OPEN's and CLOSE's specifiers are acted on or refused, never ignored.
struct SpecifierCase {
  const char* title;
  olist list;        // unit 11, err 1; file "t.csv" unless the list names none
  bool exists;       // t.csv exists (holding "old") before the OPEN
  integer status;    // of the OPEN
  const char* left;  // t.csv after OPEN, a record "new" when the OPEN succeeded, and CLOSE;
                     // null: no such file
};

TEST_F(UnitTable, OpenSpecifiersAreActedOnOrRefused) {
  const SpecifierCase cases[] = {
      {"status unknown keeps the file", {.stat = "UNKNOWN"}, true, 0, "new\r\n"},
      {"status old on a missing file", {.stat = "old"}, false, ENOENT, nullptr},
      {"status old on an existing file", {.stat = "old "}, true, 0, "new\r\n"},
      {"status new on an existing file", {.stat = "new"}, true, 128, "old"},
      {"status new on a missing file", {.stat = "new"}, false, 0, "new\r\n"},
      {"status replace", {.stat = "replace"}, true, 0, "new\r\n"},
      {"status scratch leaves no file", {.stat = "scratch"}, false, 0, nullptr},
      {"an unknown status", {.stat = "maybe"}, true, EINVAL, "old"},
      {"access sequential", {.access = "sequential"}, true, 0, "new\r\n"},
      {"access direct", {.access = "direct"}, true, 104, "old"},
      {"access append", {.access = "append"}, true, 129, "old"},
      {"form formatted", {.form = "formatted"}, true, 0, "new\r\n"},
      {"form unformatted", {.form = "unformatted"}, true, 103, "old"},
      {"a record length", {.recl = 80}, true, EINVAL, "old"},
      {"blank null", {.blank = "null"}, true, 0, "new\r\n"},
      {"blank zero", {.blank = "zero"}, true, EINVAL, "old"},
  };
  for (const SpecifierCase& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_NO_FATAL_FAILURE(TearDown());
    ASSERT_NO_FATAL_FAILURE(SetUp());
    std::remove("t.csv");
    if (c.exists) write_file("t.csv", "old");
    olist list = c.list;
    list.err = 1;
    list.unit = 11;
    list.file = "t.csv";
    list.filelen = 5;
    ASSERT_EQ(f_open(&list), c.status);
    if (c.status == 0) {
      write_record(11, "new");
      ASSERT_EQ(close(11), 0);
    }
    if (c.left) {
      EXPECT_EQ(read_file("t.csv"), c.left);
    } else {
      EXPECT_FALSE(file_exists("t.csv"));
    }
  }
}

TEST_F(UnitTable, CloseStatusDeleteRemovesTheFile) {
  ASSERT_EQ(open(11, "t.csv"), 0);
  write_record(11, "gone");
  const cllist remove{.unit = 11, .stat = "DELETE"};
  ASSERT_EQ(f_clos(&remove), 0);
  EXPECT_FALSE(file_exists("t.csv"));
  ASSERT_EQ(open(11, "t.csv"), 0);
  const cllist unknown{.err = 1, .unit = 11, .stat = "shred"};
  EXPECT_EQ(f_clos(&unknown), EINVAL);
  const cllist keep{.unit = 11, .stat = "keep"};
  ASSERT_EQ(f_clos(&keep), 0);
  EXPECT_TRUE(file_exists("t.csv"));
}

TEST_F(UnitTable, WrittenFileLongerThanBeforeIsKeptWhole) {
  write_file("table.csv", "ab");
  ASSERT_EQ(open(11, "table.csv"), 0);
  write_record(11, "longer than before");
  ASSERT_EQ(close(11), 0);
  EXPECT_EQ(read_file("table.csv"), "longer than before\r\n");
}

TEST_F(UnitTable, FileOnlyReadIsNeverCut) {
  write_file("quake.csv", "t,a1\r\n0.00,1.5\r\n0.01,2.5\r\n");
  ASSERT_EQ(open(11, "quake.csv"), 0);
  EXPECT_EQ(read_chars(11, 6), "t,a1\n0");
  ASSERT_EQ(close(11), 0);
  EXPECT_EQ(read_file("quake.csv"), "t,a1\r\n0.00,1.5\r\n0.01,2.5\r\n");
}

TEST_F(UnitTable, ReadThenWriteContinuesAtTheCharacterReached) {
  write_file("mixed.txt", "abcdef\r\n");
  ASSERT_EQ(open(11, "mixed.txt"), 0);
  Unit& u = unit_at(11);
  EXPECT_EQ(read_chars(11, 4), "abcd");
  stream_ungetc(u.stream, 'd');  // the reader looked one character ahead
  EXPECT_EQ(stream_tell(u.stream), 3);
  write_record(11, "X");
  ASSERT_EQ(close(11), 0);
  EXPECT_EQ(read_file("mixed.txt"), "abcX\r\n");
}

TEST_F(UnitTable, UnitIsUnconnectedAfterCloseAndTheConsoleStaysOpen) {
  ASSERT_EQ(open(11, "quake.csv"), 0);
  ASSERT_EQ(close(11), 0);
  EXPECT_FALSE(unit_at(11).connected());
  EXPECT_FALSE(unit_at(11).named);

  f_exit();
  for (int n : {0, 5, 6}) EXPECT_FALSE(unit_at(n).connected()) << n;
  // The streams themselves were not closed.
  EXPECT_NE(std::fflush(stdout), EOF);
#if !defined(_WIN32)
  EXPECT_GE(::fcntl(STDOUT_FILENO, F_GETFD), 0);
#endif
}

TEST_F(UnitTable, FinalClosingRunsOncePerRun) {
  write_file("table.csv", std::string(100, 'z'));
  ASSERT_EQ(open(11, "table.csv"), 0);
  write_record(11, "first");
  f_exit();
  EXPECT_EQ(read_file("table.csv"), "first\r\n");
  ASSERT_EQ(open(11, "table.csv"), 0);
  f_exit();  // a second call does nothing: the unit stays connected
  EXPECT_TRUE(unit_at(11).connected());
}

TEST_F(UnitTable, OpenOnAnotherNameClosesAndCutsTheFirstFile) {
  write_file("one.csv", std::string(100, 'z'));
  ASSERT_EQ(open(11, "one.csv"), 0);
  write_record(11, "1");
  ASSERT_EQ(open(11, "two.csv"), 0);
  EXPECT_EQ(read_file("one.csv"), "1\r\n");
  EXPECT_EQ(unit_at(11).name, "two.csv");
}

TEST_F(UnitTable, StatementOnAnUnconnectedUnitOpensFortN) {
  const cilist list{.unit = 12};
  begin_statement(&list, /*writing=*/false);
  ASSERT_EQ(connect_statement_unit(&list, true), 0);
  end_statement();
  EXPECT_TRUE(unit_at(12).connected());
  EXPECT_EQ(unit_at(12).name, "fort.12");
  EXPECT_TRUE(file_exists("fort.12"));
}

TEST_F(UnitTable, FailuresReturnWhenTheControlListHasABranch) {
  EXPECT_EQ(open(100, "x", /*err=*/1), 101);
  EXPECT_EQ(open(-1, "x", /*err=*/1), 101);
  EXPECT_EQ(open(11, "    ", /*err=*/1), 107);

  const cilist with_end{.unit = 11, .end = 1};
  begin_statement(&with_end, /*writing=*/false);
  EXPECT_TRUE(io_in_progress());
  EXPECT_EQ(fail(Error::end_of_file, "list in"), -1);
  EXPECT_FALSE(io_in_progress());

  const cilist bad_unit{.err = 1, .unit = 150};
  begin_statement(&bad_unit, /*writing=*/false);
  EXPECT_EQ(connect_statement_unit(&bad_unit, false), 101);
  EXPECT_FALSE(io_in_progress());

  // Direct access is not done here: a record number is refused, never silently ignored.
  const cilist direct{.err = 1, .unit = 11, .rec = 5};
  begin_statement(&direct, /*writing=*/true);
  EXPECT_EQ(connect_statement_unit(&direct, true), 104);
  EXPECT_FALSE(io_in_progress());
}

TEST_F(UnitTable, ConsoleUnitsCannotTurnAround) {
  EXPECT_EQ(switch_to_reading(unit_at(6)), Error::cannot_read);
  EXPECT_EQ(switch_to_writing(unit_at(5)), Error::cannot_write);
}

TEST_F(UnitTable, CloseOfAnUnknownUnitDoesNothing) {
  EXPECT_EQ(close(150), 0);
  EXPECT_EQ(close(42), 0);
}

// The stream: line ends stored as CR LF, read back as one LF; a lone CR is a character.
TEST_F(UnitTable, RecordsEndInCrLfAndCrLfReadsAsOneLineEnd) {
  ASSERT_EQ(open(11, "text.txt"), 0);
  write_record(11, std::string("a\nb\0c", 5));
  write_record(11, "");
  close(11);
  EXPECT_EQ(read_file("text.txt"), std::string("a\r\nb\0c\r\n\r\n", 10));

  write_file("text.txt", "x\r\ny\rz\r\r\n\n");
  ASSERT_EQ(open(11, "text.txt"), 0);
  EXPECT_EQ(read_chars(11, 20), "x\ny\rz\r\n\n");
}

TEST_F(UnitTable, PushBackOfALineEndKeepsThePositionExact) {
  write_file("text.txt", "ab\r\ncd\n");
  ASSERT_EQ(open(11, "text.txt"), 0);
  Unit& u = unit_at(11);
  EXPECT_EQ(read_chars(11, 3), "ab\n");
  stream_ungetc(u.stream, '\n');
  EXPECT_EQ(stream_tell(u.stream), 2);
  EXPECT_EQ(read_chars(11, 4), "\ncd\n");
  EXPECT_EQ(stream_getc(u.stream), EOF);
}

TEST(CharacterAssignment, CopiesCutsAndPads) {
  char a[4];
  s_copy(a, ",Acc", 4, 4);
  EXPECT_EQ(std::string(a, 4), ",Acc");
  s_copy(a, "ab", 4, 2);
  EXPECT_EQ(std::string(a, 4), "ab  ");
  s_copy(a, "abcdef", 4, 6);
  EXPECT_EQ(std::string(a, 4), "abcd");
}

}  // namespace
