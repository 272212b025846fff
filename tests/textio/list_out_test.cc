// Tests of list-directed output: the Real text, the layouts of the three item types, the 80-
// character fit test, and the console lines of the program's dialogue.
#include "textio/list_out.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/textio/unit_fixtures.h"
#include "textio/format.h"
#include "textio/frame.h"
#include "textio/io.h"
#include "textio/record_buffer.h"
#include "textio/statement.h"
#include "textio/unit.h"

// GCC 12 at -O2 reports a false -Wrestrict inside std::string's operator+ with a literal on the
// left, which these tests use to build expected records.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

using namespace textio;

struct RealCase {
  float value;
  const char* text;
};

const RealCase kRealCases[] = {
    {12000.0f, "  12000."},
    {1.0f, "  1."},
    {0.5f, "  0.5"},
    {-0.5f, " -0.5"},
    {0.0f, "  0."},
    {-0.0f, "  0."},
    {0.01f, "  0.00999999978"},
    {0.05f, "  0.0500000007"},
    {0.00025f, "  0.000250000012"},
    {0.0001f, "  9.99999975E-005"},  // the Real nearest 0.0001 lies just below it
    {100000000.0f, "  100000000."},
    {1000000000.0f, "  1.E+009"},
    {123456789.0f, "  123456792."},
    {-2.5e-7f, " -2.49999999E-007"},
    {3.40282347e38f, "  3.40282347E+038"},
    {1.4e-45f, "  1.40129846E-045"},  // the smallest subnormal
    {0.001f, "  0.00100000005"},
    {999999999.0f, "  1.E+009"},  // rounds to 10 digits: exponential
    {-7.0f, " -7."},
};

// Each expected text also labels its own failure through SCOPED_TRACE, so a mismatch names the row
// of the table that broke.
TEST(ListOutReal, TextTable) {
  for (const RealCase& c : kRealCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(real_text(c.value).view(), c.text);
  }
}

// Infinity and NaN still get the blank and the sign place that every Real text starts with, but a
// negative NaN loses its sign and prints exactly like a positive one.
TEST(ListOutReal, SpecialValuesKeepTheirTwoLeadingCharacters) {
  EXPECT_EQ(real_text(INFINITY).view(), "  INF");
  EXPECT_EQ(real_text(-INFINITY).view(), " -INF");
  EXPECT_EQ(real_text(std::nanf("")).view(), "  NAN");
  EXPECT_EQ(real_text(-std::nanf("")).view(), "  NAN");
}

// One list-directed item.
using Value = std::variant<integer, float, std::string>;

// List-directed WRITEs to unit 11, connected to a temporary file.
class ListOutput : public UnitOnATemporaryFile {
 protected:
  // The base fixture has already reset the unit table and made an empty temporary file, so
  // connecting unit 11 here starts every test from an empty record on an empty file.
  void SetUp() override {
    UnitOnATemporaryFile::SetUp();
    connect_for_writing();
  }

  // Runs one list-directed WRITE: s_wsle opens it, each item goes through do_lio with a count of
  // one, and e_wsle ends the record. The items are taken by value so that writable pointers into
  // them can be passed, and the first nonzero return stops the helper through ASSERT_EQ.
  void write(std::vector<Value> items) {
    const cilist list{.unit = 11};
    ASSERT_EQ(s_wsle(&list), 0);
    const integer one = 1;
    for (Value& v : items) {
      if (auto* i = std::get_if<integer>(&v)) {
        const integer type = kTypeInteger;
        ASSERT_EQ(do_lio(&type, &one, reinterpret_cast<char*>(i), 4), 0);
      } else if (auto* r = std::get_if<float>(&v)) {
        const integer type = kTypeReal;
        ASSERT_EQ(do_lio(&type, &one, reinterpret_cast<char*>(r), 4), 0);
      } else {
        // A character item is passed with its own size rather than up to a zero byte, which lets
        // the cases below carry embedded zero bytes and trailing blanks.
        std::string& s = std::get<std::string>(v);
        const integer type = kTypeCharacter;
        ASSERT_EQ(do_lio(&type, &one, s.data(), static_cast<ftnlen>(s.size())), 0);
      }
    }
    ASSERT_EQ(e_wsle(), 0);
  }
};

struct LineCase {
  const char* name;  // of the test
  std::vector<Value> items;
  // The whole file expected after the one statement, with every record ended by CR LF.
  std::string bytes;
};

// Without this, gtest would dump the bytes of the case. With it, a failing parameter is shown by
// its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Fifteen characters wide, so five of these fill 75 places on one record.
const std::string kDt = "  0.00999999978";  // the Real nearest 0.01

// Fit rule as the cases trace it: an item goes to a new record when the position plus its counted
// length reaches 80. For six Reals, 75 + 15 = 90, so the sixth starts a new record with no extra
// blank. For a Real after 64 characters, 65 + 15 = 80 breaks, while after 63 characters, 64 + 15 =
// 79 fits. An item longer than 80 on its own is written whole.
std::vector<LineCase> line_cases() {
  return {
      {"NoItems", {}, "\r\n"},
      {"Prompt",
       {std::string("Enter File Name for Ground Motion Acceleraration:")},
       " Enter File Name for Ground Motion Acceleraration:\r\n"},
      {"SampleCountLine",
       {std::string("nn and DT="), integer{12000}, 0.01f},
       " nn and DT= 12000" + kDt + "\r\n"},
      {"SixReals",
       {0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f},
       kDt + kDt + kDt + kDt + kDt + "\r\n" + kDt + "\r\n"},
      {"CharacterAfterInteger",
       {std::string("nn and DT="), integer{12000}, std::string("x")},
       " nn and DT= 12000x\r\n"},
      {"CharactersSideBySide", {std::string("ab"), std::string("cd")}, " abcd\r\n"},
      {"TrailingBlanksKept", {std::string("ab  ")}, " ab  \r\n"},
      {"QuotesAsTheyAre", {std::string("it's \"so\"")}, " it's \"so\"\r\n"},
      {"Integers",
       {integer{0}, integer{-7}, integer{INT_MIN}, integer{INT_MAX}},
       " 0 -7 -2147483648 2147483647\r\n"},
      {"RealSigns", {-0.0f, -0.5f, 1.0f}, "  0. -0.5  1.\r\n"},
      {"80CharactersAtTheStart", {std::string(80, 'x')}, " " + std::string(80, 'x') + "\r\n"},
      {"LongItemAfterOthersGoesToANewRecord",
       {integer{1}, std::string(100, 'y'), integer{2}},
       " 1\r\n " + std::string(100, 'y') + "\r\n 2\r\n"},
      // position 2 + 78 = 80 reaches the limit: a new record, which begins with a blank
      {"CharacterReaching80",
       {integer{1}, std::string(78, 'c')},
       " 1\r\n " + std::string(78, 'c') + "\r\n"},
      {"CharacterEndingAt79Fits",
       {integer{1}, std::string(77, 'c')},
       " 1" + std::string(77, 'c') + "\r\n"},
      // Only the digits are tested, so a record may reach 81 characters.
      {"IntegerCountedByItsDigits",
       {std::string(75, 'a'), integer{-123}},
       " " + std::string(75, 'a') + " -123\r\n"},
      {"IntegerThatDoesNotFit",
       {std::string(75, 'a'), integer{12345}},
       " " + std::string(75, 'a') + "\r\n 12345\r\n"},
      {"RealCountedWhole",
       {std::string(63, 'a'), 0.01f},
       " " + std::string(63, 'a') + kDt + "\r\n"},
      {"RealThatDoesNotFit",
       {std::string(64, 'a'), 0.01f},
       " " + std::string(64, 'a') + "\r\n" + kDt + "\r\n"},
      {"ZeroByteInARecord", {std::string("a\0b", 3)}, std::string(" a\0b\r\n", 6)},
  };
}

// One WRITE statement of the case's items, on a fresh unit and file.
class ListOutputRecords : public ListOutput, public testing::WithParamInterface<LineCase> {};

TEST_P(ListOutputRecords, Bytes) {
  write(GetParam().items);
  EXPECT_EQ(file_bytes(), GetParam().bytes);
}

// Each instance takes the case's name, so test names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ListOutputRecords, testing::ValuesIn(line_cases()),
                         [](const testing::TestParamInfo<LineCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// An empty statement yields only CR LF, without the blank that starts a record holding items. Each
// statement gives its own record.
TEST_F(ListOutput, EmptyStatementsGiveEmptyLines) {
  write({});
  write({});
  write({std::string("next")});
  EXPECT_EQ(file_bytes(), "\r\n\r\n next\r\n");
}

// With a count of three, do_lio steps through the array four bytes at a time. The character pair
// uses a length of 3, so "abcdef" is taken as "abc" and "def" and written with no separator.
TEST_F(ListOutput, CountAboveOneWritesEachElement) {
  const cilist list{.unit = 11};
  ASSERT_EQ(s_wsle(&list), 0);
  integer values[3] = {1, 22, 333};
  const integer type = kTypeInteger;
  const integer three = 3;
  ASSERT_EQ(do_lio(&type, &three, reinterpret_cast<char*>(values), 4), 0);
  char labels[] = "abcdef";
  const integer character = kTypeCharacter;
  const integer two = 2;
  ASSERT_EQ(do_lio(&character, &two, labels, 3), 0);
  ASSERT_EQ(e_wsle(), 0);
  EXPECT_EQ(file_bytes(), " 1 22 333abcdef\r\n");
}

// The record stays in memory until e_wsle, so the file is still empty after an item has been
// accepted.
TEST_F(ListOutput, NothingReachesTheStreamBeforeTheRecordEnds) {
  const cilist list{.unit = 11};
  ASSERT_EQ(s_wsle(&list), 0);
  const integer type = kTypeCharacter;
  const integer one = 1;
  char text[] = "pending";
  ASSERT_EQ(do_lio(&type, &one, text, 7), 0);
  EXPECT_EQ(file_bytes(), "");
  ASSERT_EQ(e_wsle(), 0);
  EXPECT_EQ(file_bytes(), " pending\r\n");
}

// The shared record buffer is reset first, so the capacity checked afterwards comes only from this
// single 3000-character item and its leading blank.
TEST_F(ListOutput, LongRecordGrowsTheSharedBuffer) {
  reset_record_buffer_for_testing();
  write({std::string(3000, 'z')});
  EXPECT_EQ(record_capacity(), 4096u);
  std::string expected(3000, 'z');
  expected.insert(0, 1, ' ');
  EXPECT_EQ(file_bytes(), expected + "\r\n");
}

// s_wsle records the list-directed context, "list io" with length 7, for use in error reports.
// Ending the statement clears the in-progress mark but keeps that context.
TEST_F(ListOutput, ReportContextAndInProgressMark) {
  const cilist list{.unit = 11};
  ASSERT_EQ(s_wsle(&list), 0);
  const ReportContext& c = report_context();
  EXPECT_STREQ(c.format, "list io");
  EXPECT_EQ(c.format_length, 7);
  EXPECT_EQ(c.unit, 11);
  EXPECT_FALSE(c.reading);
  EXPECT_TRUE(c.formatted);
  EXPECT_TRUE(c.external);
  EXPECT_TRUE(io_in_progress());
  ASSERT_EQ(e_wsle(), 0);
  EXPECT_FALSE(io_in_progress());
  EXPECT_STREQ(c.format, "list io");  // kept after a list-directed statement
}

// With err set, each failure returns its number and ends the statement: 101 for an out-of-range
// unit, 103 for an unformatted unit and 204 for an unknown item type. Setting formatted back to
// true is needed before the next s_wsle can succeed.
TEST_F(ListOutput, FailuresReturnTheirNumberWithAnErrorBranch) {
  const cilist bad_unit{.err = 1, .unit = 100};
  EXPECT_EQ(s_wsle(&bad_unit), 101);
  EXPECT_FALSE(io_in_progress());
  unit_at(11).formatted = false;
  const cilist unformatted{.err = 1, .unit = 11};
  EXPECT_EQ(s_wsle(&unformatted), 103);
  unit_at(11).formatted = true;
  ASSERT_EQ(s_wsle(&unformatted), 0);
  const integer type = 5;
  const integer one = 1;
  char item[8] = {};
  EXPECT_EQ(do_lio(&type, &one, item, 8), 204);
  EXPECT_FALSE(io_in_progress());
}

// Runs the test driver program with the given arguments after its own path, as a separate process.
testsupport::ProcessResult driver(const std::vector<std::string>& args) {
  std::vector<std::string> argv{RECORD_DRIVER};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::run_process(argv);
}

// The driver writes to unit 6, so standard output must hold exactly these records, including the
// empty ones, with CR LF line ends.
TEST(ListOutputConsole, DialogueLinesOnStandardOutput) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const testsupport::ProcessResult r = driver({"dialogue"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "\r\n"
            " Enter File Name for Ground Motion Acceleraration:\r\n"
            " nn and DT= 4000  0.00999999978\r\n"
            "\r\n"
            " Enter Damping Factor\r\n"
            "\r\n"
            " Enter Output File Name (*.csv)\r\n");
}

// Type 7 is unknown and there is no err branch, so the process aborts. Standard output stays empty
// because the pending record is never written, and the report on standard error describes unit 6.
TEST(ListOutputDeathTest, UnknownItemType) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const testsupport::ProcessResult r = driver({"list-unknown-type"});
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "unknown type in lio: illegal error number 204\r\n"
            "apparent state: unit 6 (unnamed)\r\n"
            "last format: list io\r\n"
            "lately writing direct formatted external IO\r\n");
}

// Without an err branch, an out-of-range unit aborts the process at the start of the statement,
// which EXPECT_EXIT checks in a forked child.
TEST(ListOutputDeathTest, BadUnitAbortsInProcess) {
  reset_io_for_testing();
  const cilist list{.unit = 100};
  EXPECT_EXIT(s_wsle(&list), testsupport::aborted(),
              testsupport::stderr_pattern("stler: illegal unit number"));
}

// A named file that takes nothing (a full disk): the record that fails is reported, under
// "list out", whether it is ended by an item that does not fit or by the end of the statement.
class ListOutputToAFullFile : public UnitOnAFullFile {};

// The first 50 characters sit in the record buffer. The second item does not fit, so the first
// record is written and fails, and the platform code ENOSPC is returned because err is set.
TEST_F(ListOutputToAFullFile, FailedRecordReturnsThePlatformCode) {
  const cilist list{.err = 1, .unit = 11};
  const integer one = 1;
  const integer type = kTypeCharacter;
  char text[50];
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(s_wsle(&list), 0);
  ASSERT_EQ(do_lio(&type, &one, text, 50), 0);
  EXPECT_EQ(do_lio(&type, &one, text, 50), ENOSPC);  // 51 + 50 >= 80: the first record goes out
  ASSERT_EQ(s_wsle(&list), 0);
  EXPECT_EQ(e_wsle(), ENOSPC);  // an empty record is still a line end that must go out
  EXPECT_FALSE(io_in_progress());
}

using ListOutputToAFullFileDeathTest = ListOutputToAFullFile;

// Without err, the failed write of the empty record ends the run. The report carries the strerror
// text and names unit 11 by its file name.
TEST_F(ListOutputToAFullFileDeathTest, WithoutBranchTheRunEnds) {
  const cilist list{.unit = 11};
  EXPECT_EXIT(
      {
        s_wsle(&list);
        e_wsle();
      },
      testsupport::aborted(),
      testsupport::stderr_pattern(
          std::string("list out: ") + std::strerror(ENOSPC) +
          "\r\napparent state: unit 11 named /dev/full\r\nlast format: list io\r\n"));
}

}  // namespace
