// Tests of formatted records: the format parser, F and A editing, the record buffer, and
// formatted READ and WRITE statements on files and on the console.
#include "textio/format.h"

#include <gtest/gtest.h>

#include "textio/record_buffer.h"
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "spectrum/table.h"
#include "tests/support/run_process.h"
#include "tests/textio/unit_fixtures.h"
#include "textio/format_parse.h"
#include "textio/frame.h"
#include "textio/io.h"
#include "textio/statement.h"
#include "textio/stream.h"
#include "textio/unit.h"

// GCC 12 at -O2 reports a false -Wrestrict inside std::string's operator+ with a literal on the
// left, which these tests use to build expected records.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

using namespace textio;
using spectrum::kHeaderFormat;
using spectrum::kRowFormat;
using testsupport::ProcessResult;

// ---- Parser ---------------------------------------------------------------------------------

// Compact picture of a compiled format: "(" open, "rN" repeat, "AN" / "A" / "Fw.d" edits,
// ")>k" group close looping to k, ")^k" final with reversion point k, 'text' literals.
std::string describe(const CompiledFormat& f) {
  std::string s;
  for (int i = 0; i < f.count; ++i) {
    const FormatItem& op = f.items[i];
    if (i > 0) s += ' ';
    switch (op.op) {
      case FormatOp::open:
        s += "(";
        break;
      case FormatOp::repeat:
        s += "r" + std::to_string(op.n);
        break;
      case FormatOp::close:
        s += ")>" + std::to_string(op.n);
        break;
      case FormatOp::final:
        s += ")^" + std::to_string(op.n);
        break;
      case FormatOp::a:
        s += op.n == kItemWidth ? "A" : "A" + std::to_string(op.n);
        break;
      case FormatOp::f:
        s += "F" + std::to_string(op.n) + "." + std::to_string(op.d);
        break;
      case FormatOp::literal: {
        s += "'";
        for (int k = 0; k < op.d; ++k) {
          const char c = f.text[op.n + k];
          s += c == '\x02' ? '~' : c;
          if (c == op.delimiter) ++k;
        }
        s += "'";
        break;
      }
    }
  }
  return s;
}

struct ParseCase {
  const char* text;
  const char* ops;
  int report_length;
};

const ParseCase kParseCases[] = {
    {"(A20)", "( r1 A20 )^0", 5},
    {"(100(A10))", "( r100 ( r1 A10 )>3 )^1", 10},
    {kRowFormat, "( r1 F8.4 r99 ( ',' r1 F8.2 )>5 )^3", spectrum::kRowFormatLength},
    {kHeaderFormat, "( r100 ( r1 A10 )>3 )^1", spectrum::format_text::length(kHeaderFormat)},
    {" ( F 8 . 4 , a 1 0 , 2 A )", "( r1 F8.4 r1 A10 r2 A )^0", 26},
    {"(f8.2)", "( r1 F8.2 )^0", 6},
    {"(F8)", "( r1 F8.0 )^0", 4},
    {"(A10,)", "( r1 A10 )^0", 6},
    {"()", "( )^0", 2},
    {"(A5'|'A5)", "( r1 A5 '|' r1 A5 )^0", 9},
    {"('it''s',\"say \"\"hi\"\"\",\x02x\x02\x02\x02)", "( 'it's' 'say \"hi\"' 'x~' )^0", 28},
    {"('(',A)", "( '(' r1 A )^0", 7},
    // The reversion point is the last group opened directly inside the outer parentheses.
    {"(A,(A),2(F5.1))", "( r1 A r1 ( r1 A )>5 r2 ( r1 F5.1 )>10 )^8", 15},
    {"(2(3(A)))", "( r2 ( r3 ( r1 A )>5 )>3 )^1", 9},
    {"(2147483647A)", "( r2147483647 A )^0", 13},
};

TEST(FormatParse, CompilesTheGrammar) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    CompiledFormat f;
    ASSERT_EQ(parse_format(c.text, f), ParseStatus::ok);
    EXPECT_EQ(describe(f), c.ops);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(format_report_length(c.text), c.report_length);
  }
}

TEST(FormatParse, OperationCountsOfTheProgramsFormats) {
  CompiledFormat f;
  ASSERT_EQ(parse_format("(A20)", f), ParseStatus::ok);
  EXPECT_EQ(f.count, 4);
  ASSERT_EQ(parse_format(kHeaderFormat, f), ParseStatus::ok);
  EXPECT_EQ(f.count, 7);
  ASSERT_EQ(parse_format(kRowFormat, f), ParseStatus::ok);
  EXPECT_EQ(f.count, 10);
}

struct RejectCase {
  const char* text;
  ParseStatus status;
};

const RejectCase kRejectCases[] = {
    {"", ParseStatus::bad_format},
    {"A20", ParseStatus::bad_format},
    {"(A20", ParseStatus::bad_format},  // NUL inside the list
    {"(I5)", ParseStatus::bad_format},
    {"(5X,A)", ParseStatus::bad_format},
    {"(A10/A10)", ParseStatus::bad_format},
    {"(E12.4)", ParseStatus::bad_format},
    {"(3HABC)", ParseStatus::bad_format},
    {"(,A)", ParseStatus::bad_format},
    {"(A,,A)", ParseStatus::bad_format},
    {"(F)", ParseStatus::bad_format},
    {"(F.2)", ParseStatus::bad_format},
    {"(F8.)", ParseStatus::bad_format},
    {"(3)", ParseStatus::bad_format},
    {"(3'x')", ParseStatus::bad_format},
    {"(A\t10)", ParseStatus::bad_format},
    {"(2147483648A)", ParseStatus::bad_format},
    {"(A99999999999)", ParseStatus::bad_format},
    {"('abc)", ParseStatus::bad_string},
    {"(A,\x02x)", ParseStatus::bad_string},
    {"(\"a\"\")", ParseStatus::bad_string},
};

TEST(FormatParse, RejectsWhatIsNotInTheGrammar) {
  for (const RejectCase& c : kRejectCases) {
    SCOPED_TRACE(c.text);
    CompiledFormat f;
    EXPECT_EQ(parse_format(c.text, f), c.status);
  }
}

std::string repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(FormatParse, AtMost300Operations) {
  CompiledFormat f;
  // 2 for the parentheses and 2 per descriptor: 149 descriptors make exactly 300.
  const std::string at_limit = "(A" + repeated(",A", 148) + ")";
  ASSERT_EQ(parse_format(at_limit.c_str(), f), ParseStatus::ok);
  EXPECT_EQ(f.count, kMaxFormatOps);
  const std::string over = "(A" + repeated(",A", 149) + ")";
  EXPECT_EQ(parse_format(over.c_str(), f), ParseStatus::too_complicated);
  // Literals take one each: 298 of them fill the table.
  EXPECT_EQ(parse_format(("(" + repeated("'x',", 298) + ")").c_str(), f), ParseStatus::ok);
  EXPECT_EQ(parse_format(("(" + repeated("'x',", 299) + ")").c_str(), f),
            ParseStatus::too_complicated);
  // Side by side, two literals with the same delimiter are one literal with a doubled one.
  EXPECT_EQ(parse_format(("(" + repeated("'x'", 299) + ")").c_str(), f), ParseStatus::ok);
  EXPECT_EQ(f.count, 3);
  // Deep nesting runs out of operations before anything else.
  const std::string deep = repeated("(", 500) + repeated(")", 500);
  EXPECT_EQ(parse_format(deep.c_str(), f), ParseStatus::too_complicated);
  // A syntax error met before the limit is reported as such.
  EXPECT_EQ(parse_format("(I5,A,A)", f), ParseStatus::bad_format);
}

struct LengthCase {
  std::string text;
  int length;
};

TEST(FormatParse, ReportLength) {
  const std::string a78(78, 'A');
  const LengthCase cases[] = {
      {"  (A20)", 7},
      {"(A20)trailing text", 5},
      {"(A", 2},                // up to the NUL
      {"(I5)xyz", 4},           // a failing format: through its closing parenthesis
      {"abc", 3},               // no "(" at all
      {"('))',A)", 8},          // parentheses inside a literal do not count
      {"('abc", 5},             // an open literal runs to the NUL
      {"(" + a78 + ")", 80},    // closes at the 80th character
      {"(" + a78 + "A)", 81},   // an 81st character that is ")" still counts
      {"(" + a78 + "AA)", 80},  // the count stops at 80
      {"((" + a78 + "))", 81},  // the 81st is ")" though not the closing one
      {"(" + repeated("A,", 60) + "A)", 80},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_report_length(c.text.c_str()), c.length);
  }
}

// ---- F and A editing ------------------------------------------------------------------------

struct FCase {
  double value;
  int w, d;
  const char* field;
};

// The single-precision values nearest the numbers written, widened exactly.
const FCase kFCases[] = {
    {0.05f, 8, 4, "  0.0500"},
    {15.0f, 8, 4, " 15.0000"},
    {0.0f, 8, 2, "    0.00"},
    {-0.0f, 8, 2, "    0.00"},
    {-0.001f, 8, 2, "    0.00"},
    {123.456f, 8, 2, "  123.46"},
    {12345.678f, 8, 2, "12345.68"},
    {123456.7f, 8, 2, "********"},
    {-1234.5f, 8, 2, "-1234.50"},
    {-12345.6f, 8, 2, "********"},
    {-0.5f, 4, 2, "-.50"},  // the leading 0 goes: with it the field would be one too wide
    {-0.5f, 3, 2, "***"},
    {0.5f, 3, 2, ".50"},
    {0.5f, 4, 2, "0.50"},  // the leading 0 stays whenever it fits
    {-0.5f, 5, 2, "-0.50"},
    {12.5f, 3, 2, "***"},  // "12.50" is two too wide
    {3.14159, 8, 3, "   3.142"},
    {-2.5, 6, 2, " -2.50"},
    {123.4, 4, 1, "****"},
    {15.0f, 4, 0, " 15."},  // the point is always written
    {0.4, 2, 0, "0."},
    {-0.4, 2, 0, "0."},  // rounds to zero: no sign
    {-0.6, 2, 0, "**"},
    {-0.6, 3, 0, "-1."},
    {1e10, 16, 2, "  10000000000.00"},
    {0.0, 0, 2, ""},
    {-1.0 / 0.0, 8, 2, "    -inf"},
};

TEST(FormatWrite, FEdit) {
  for (const FCase& c : kFCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(write_f(c.value, c.w, c.d), c.field);
  }
}

TEST(FormatWrite, FEditBeyond344Digits) {
  // 344 digits come from the conversion, the rest are appended zeros.
  const std::string field = write_f(1.0, 400, 350);
  const std::string text = "1." + std::string(350, '0');
  EXPECT_EQ(field, std::string(400 - text.size(), ' ') + text);
  EXPECT_EQ(write_f(-1.0, 352, 349), "-1." + std::string(349, '0'));
  EXPECT_EQ(write_f(-0.25, 351, 349), "-." + std::string(1, '2') + "5" + std::string(347, '0'));
}

// NaN and infinities are written by the layer itself, the same on every platform: the texts of
// the GNU C library's conversion, right-justified, the sign of a NaN kept.
TEST(FormatWrite, FEditOfNaNAndInfinities) {
  const struct {
    double value;
    int w;
    const char* field;
  } cases[] = {
      {std::nan(""), 8, "     nan"}, {-std::nan(""), 8, "    -nan"}, {INFINITY, 8, "     inf"},
      {-INFINITY, 8, "    -inf"},    {std::nan(""), 3, "nan"},       {-std::nan(""), 3, "***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(write_f(c.value, c.w, 2), c.field);
  }
}

struct ACase {
  const char* item;
  std::size_t w;
  const char* field;
};

const ACase kACases[] = {
    {"period(s)", 10, " period(s)"},
    {",Acc", 10, "      ,Acc"},
    {"abcdef", 3, "abc"},
    {"abc", 3, "abc"},
    {"abc", 0, ""},
    {"a\tb", 4, " a\tb"},
};

TEST(FormatWrite, AEdit) {
  for (const ACase& c : kACases) {
    SCOPED_TRACE(c.field);
    std::string field(c.w, '?');
    edit_a_out(c.item, std::strlen(c.item), c.w, field.data());
    EXPECT_EQ(field, c.field);
  }
}

// ---- Record buffer --------------------------------------------------------------------------

TEST(RecordBuffer, Grows400Then1024ThenDoubling) {
  reset_record_buffer_for_testing();
  EXPECT_EQ(record_capacity(), 400u);
  char* room = record_space(0, 400);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(record_capacity(), 400u);
  std::memcpy(room, "abc", 3);
  ASSERT_NE(record_space(3, 398), nullptr);  // 401 bytes
  EXPECT_EQ(record_capacity(), 1024u);
  EXPECT_EQ(std::string(record_data(), 3), "abc");  // the content moves with the buffer
  ASSERT_NE(record_space(1024, 1), nullptr);
  EXPECT_EQ(record_capacity(), 2048u);
  ASSERT_NE(record_space(3, 5000), nullptr);  // from 2048, doubling until 5003 fits
  EXPECT_EQ(record_capacity(), 8192u);
  EXPECT_EQ(std::string(record_data(), 3), "abc");
  EXPECT_EQ(record_space(SIZE_MAX - 4, 10), nullptr);  // a request that cannot be met
  reset_record_buffer_for_testing();
  EXPECT_EQ(record_capacity(), 400u);
}

TEST(RecordBuffer, FirstGrowthAlreadyDoublesPast1024WhenNeeded) {
  reset_record_buffer_for_testing();
  ASSERT_NE(record_space(0, 3000), nullptr);
  EXPECT_EQ(record_capacity(), 4096u);
  reset_record_buffer_for_testing();
}

// ---- Statements on a file -------------------------------------------------------------------

// Statements on unit 11, connected to a temporary file.
class FormattedStatements : public UnitOnATemporaryFile {
 protected:
  integer write_reals(const char* format, const std::vector<float>& values) {
    const cilist list{.unit = 11, .format = format};
    EXPECT_EQ(s_wsfe(&list), 0);
    const integer one = 1;
    for (float v : values) {
      EXPECT_EQ(do_fio(&one, reinterpret_cast<char*>(&v), 4), 0);
    }
    return e_wsfe();
  }
  void write_texts(const char* format, const std::vector<std::string>& texts) {
    const cilist list{.unit = 11, .format = format};
    ASSERT_EQ(s_wsfe(&list), 0);
    const integer one = 1;
    for (std::string t : texts) {
      ASSERT_EQ(do_fio(&one, t.data(), static_cast<ftnlen>(t.size())), 0);
    }
    ASSERT_EQ(e_wsfe(), 0);
  }
};

// Expected row text, built with the C library's fixed conversion (none of these values needs
// the F rules' special cases).
std::string fields(const std::vector<float>& values, std::size_t from, std::size_t to) {
  std::string s;
  char field[32];
  for (std::size_t i = from; i < to; ++i) {
    std::snprintf(field, sizeof field, ",%8.2f", static_cast<double>(values[i]));
    s += field;
  }
  return s;
}

std::vector<float> row_values(int count) {
  std::vector<float> v{0.05f};
  for (int i = 1; i < count; ++i) v.push_back(static_cast<float>(i) * 1.25f - 40.0f);
  return v;
}

TEST_F(FormattedStatements, RowOf100ItemsEndsWithItsLastField) {
  connect_for_writing();
  const std::vector<float> v = row_values(100);
  ASSERT_EQ(write_reals(kRowFormat, v), 0);
  const std::string row = "  0.0500" + fields(v, 1, 100);
  EXPECT_EQ(row.size(), spectrum::kRowLength);
  EXPECT_EQ(file_bytes(), row + "\r\n");
}

TEST_F(FormattedStatements, RowOf97ItemsEndsWithAComma) {
  connect_for_writing();
  const std::vector<float> v = row_values(97);
  ASSERT_EQ(write_reals(kRowFormat, v), 0);
  EXPECT_EQ(file_bytes(), "  0.0500" + fields(v, 1, 97) + ",\r\n");
}

TEST_F(FormattedStatements, RowOf103ItemsStartsASecondLineWithAComma) {
  connect_for_writing();
  const std::vector<float> v = row_values(103);
  ASSERT_EQ(write_reals(kRowFormat, v), 0);
  EXPECT_EQ(file_bytes(), "  0.0500" + fields(v, 1, 100) + "\r\n" + fields(v, 100, 103) + ",\r\n");
}

TEST_F(FormattedStatements, RowsFollowEachOther) {
  connect_for_writing();
  ASSERT_EQ(write_reals(kRowFormat, {15.0f, -12345.6f, -0.001f}), 0);
  ASSERT_EQ(write_reals(kRowFormat, {0.05f}), 0);
  EXPECT_EQ(file_bytes(), " 15.0000,********,    0.00,\r\n  0.0500,\r\n");
}

std::vector<std::string> header_items(int count) {
  std::vector<std::string> items{"period(s)"};
  const char* labels[] = {",Acc", ",Vel", ",Dis"};
  for (int i = 1; i < count; ++i) items.push_back(labels[(i - 1) % 3]);
  return items;
}

TEST_F(FormattedStatements, HeaderOf100ItemsIsOne1000CharacterLine) {
  connect_for_writing();
  write_texts(kHeaderFormat, header_items(100));
  std::string line = " period(s)";
  for (int i = 0; i < 33; ++i) line += "      ,Acc      ,Vel      ,Dis";
  EXPECT_EQ(line.size(), spectrum::kHeaderLength);
  EXPECT_EQ(file_bytes(), line + "\r\n");
  EXPECT_GE(record_capacity(), spectrum::kHeaderLength);
}

TEST_F(FormattedStatements, HeaderWithMoreItemsRevertsToANewLine) {
  connect_for_writing();
  write_texts("(A4,2(A3))", {"a", "bb", "cc", "dd", "ee", "ff"});
  EXPECT_EQ(file_bytes(), "   a bb cc\r\n dd ee\r\n ff\r\n");
}

TEST_F(FormattedStatements, LiteralsArePerformedAsTheyAreMet) {
  connect_for_writing();
  ASSERT_EQ(write_reals("('x=',F5.1,' y=',F5.1,'.')", {2.5f}), 0);
  // The end of the statement writes the literal before the descriptor with count left.
  ASSERT_EQ(write_reals("(\"a\"\"b\",'c''d',\x02"
                        "e\x02\x02\x02,F4.1,'|')",
                        {1.0f, 2.0f}),
            0);
  EXPECT_EQ(file_bytes(), "x=  2.5 y=\r\na\"bc'de\x02 1.0|\r\na\"bc'de\x02 2.0|\r\n");
}

TEST_F(FormattedStatements, FormatWithoutDescriptorsTakesNoItem) {
  connect_for_writing();
  ASSERT_EQ(write_reals("('hello')", {1.0f, 2.0f}), 0);
  ASSERT_EQ(write_reals("()", {1.0f}), 0);
  // A reversion point without descriptors after it takes no item either, and writes no
  // endless empty records.
  ASSERT_EQ(write_reals("(F4.1,('-'))", {1.0f, 2.0f, 3.0f}), 0);
  EXPECT_EQ(file_bytes(), "hello\r\n\r\n 1.0-\r\n-\r\n");
}

TEST_F(FormattedStatements, AWithoutWidthAndDoubles) {
  connect_for_writing();
  write_texts("(A,'|',A2)", {"xyz", "uvw"});
  const cilist list{.unit = 11, .format = "(F10.3)"};
  ASSERT_EQ(s_wsfe(&list), 0);
  double value = -1234.5678;
  const integer one = 1;
  ASSERT_EQ(do_fio(&one, reinterpret_cast<char*>(&value), 8), 0);
  ASSERT_EQ(e_wsfe(), 0);
  EXPECT_EQ(file_bytes(), "xyz|uv\r\n -1234.568\r\n");
}

TEST_F(FormattedStatements, CountAboveOneTransfersConsecutiveItems) {
  connect_for_writing();
  const cilist list{.unit = 11, .format = "(3F5.1)"};
  ASSERT_EQ(s_wsfe(&list), 0);
  float values[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  const integer four = 4;
  ASSERT_EQ(do_fio(&four, reinterpret_cast<char*>(values), 4), 0);
  ASSERT_EQ(e_wsfe(), 0);
  EXPECT_EQ(file_bytes(), "  1.0  2.0  3.0\r\n  4.0\r\n");
}

TEST_F(FormattedStatements, RecordLongerThanAnyCapacityStep) {
  connect_for_writing();
  std::string item(5000, 'x');
  item[0] = 'a';
  item[4999] = '\n';  // an LF inside a record reaches the file as CR LF
  write_texts("(A)", {item});
  std::string expected = item.substr(0, 4999) + "\r\n\r\n";
  EXPECT_EQ(file_bytes(), expected);
}

TEST_F(FormattedStatements, ReportContextDuringAndAfterTheStatement) {
  connect_for_writing();
  const cilist list{.unit = 11, .format = kRowFormat};
  ASSERT_EQ(s_wsfe(&list), 0);
  const ReportContext& c = report_context();
  EXPECT_EQ(c.format, kRowFormat);
  EXPECT_EQ(c.format_length, 19);
  EXPECT_EQ(c.unit, 11);
  EXPECT_FALSE(c.reading);
  EXPECT_TRUE(c.sequential);
  EXPECT_TRUE(c.formatted);
  EXPECT_TRUE(c.external);
  EXPECT_TRUE(io_in_progress());
  ASSERT_EQ(e_wsfe(), 0);
  EXPECT_EQ(c.format, nullptr);
  EXPECT_FALSE(io_in_progress());
}

struct FailureCase {
  int unit;
  const char* format;
  integer status;
};

TEST_F(FormattedStatements, StartFailuresReturnTheirNumberWithAnErrorBranch) {
  connect_for_writing();
  const FailureCase cases[] = {
      {100, "(A)", 101},
      {-1, "(A)", 101},
      {11, "(I5)", 100},
      {11, "('abc", 100},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.format);
    const cilist list{.err = 1, .unit = c.unit, .format = c.format};
    EXPECT_EQ(s_wsfe(&list), c.status);
    EXPECT_FALSE(io_in_progress());
    EXPECT_EQ(s_rsfe(&list), c.status);
    EXPECT_FALSE(io_in_progress());
  }
  unit_at(11).formatted = false;
  const cilist list{.err = 1, .unit = 11, .format = "(A)"};
  EXPECT_EQ(s_wsfe(&list), 102);
}

TEST_F(FormattedStatements, FOfAnItemThatIsNotAReal) {
  connect_for_writing();
  const cilist list{.err = 1, .unit = 11, .format = "(F8.2)"};
  ASSERT_EQ(s_wsfe(&list), 0);
  char text[2] = {'a', 'b'};
  const integer one = 1;
  EXPECT_EQ(do_fio(&one, text, 2), 117);
}

// ---- Formatted READ -------------------------------------------------------------------------

// What one formatted READ did: the status of each call in order (s_rsfe, a do_fio per item,
// e_rsfe) up to the first that is not 0, and the items.
struct FormattedRead {
  std::vector<integer> statuses;
  std::vector<std::string> items;
};

// One formatted READ of `count` character items of `length` bytes each, as the program makes it
// with a branch: it stops at the first call that does not return 0. Every item starts as '#'s, so
// that a byte the statement leaves alone, or an item it never reaches, shows.
FormattedRead read_items(const cilist& list, std::size_t count, std::size_t length) {
  FormattedRead r{.statuses = {s_rsfe(&list)},
                  .items = std::vector<std::string>(count, std::string(length, '#'))};
  const integer one = 1;
  for (std::string& item : r.items) {
    if (r.statuses.back() != 0) break;
    r.statuses.push_back(do_fio(&one, item.data(), static_cast<ftnlen>(length)));
  }
  if (r.statuses.back() == 0) r.statuses.push_back(e_rsfe());
  return r;
}

using Statuses = std::vector<integer>;
const Statuses kOneItemRead{0, 0, 0};  // s_rsfe, do_fio and e_rsfe all returned 0

// The program's file-name READ: "(A20)" into a 30-character variable, without and with an end
// branch.
constexpr cilist kNameRead{.unit = 11, .format = "(A20)"};
constexpr cilist kNameReadWithEnd{.unit = 11, .end = 1, .format = "(A20)"};
constexpr std::size_t kNameLength = 30;

struct ReadCase {
  const char* input;
  const char* name;  // the 30 characters stored
};

const ReadCase kA20Cases[] = {
    {"\n", "                              "},
    {"\r\n", "                              "},
    {"quake.csv\n", "quake.csv                     "},
    {"abcdefghijkl\r\n", "abcdefghijkl                  "},
    {"abcdefghijklmnopqrstuvwxy\n", "abcdefghijklmnopqrst          "},
    {"  lead\tblank\n", "  lead\tblank                  "},
    {"a\rb\r\n", "a\rb                           "},  // a CR not before LF is a character
    {"exactly20characters!\n", "exactly20characters!          "},
};

TEST_F(FormattedStatements, ReadA20IntoA30CharacterVariable) {
  for (const ReadCase& c : kA20Cases) {
    SCOPED_TRACE(c.input);
    ASSERT_NO_FATAL_FAILURE(reset());
    connect_with_input(c.input);
    const FormattedRead r = read_items(kNameRead, 1, kNameLength);
    ASSERT_EQ(r.statuses, kOneItemRead);
    EXPECT_EQ(r.items[0], c.name);
    EXPECT_EQ(report_context().format, nullptr);
    EXPECT_FALSE(io_in_progress());
  }
}

TEST_F(FormattedStatements, ReadSkipsTheRestOfTheLine) {
  connect_with_input("first-name-longer-than-twenty\nsecond\n");
  for (const char* expected :
       {"first-name-longer-th          ", "second                        "}) {
    const FormattedRead r = read_items(kNameRead, 1, kNameLength);
    ASSERT_EQ(r.statuses, kOneItemRead);
    EXPECT_EQ(r.items[0], expected);
  }
}

TEST_F(FormattedStatements, ReadFieldsAndReversion) {
  connect_with_input("abcdefgh\nijklmnop\nab\n");
  const FormattedRead r = read_items({.unit = 11, .format = "(A3,A3)"}, 4, 3);
  ASSERT_EQ(r.statuses, (Statuses{0, 0, 0, 0, 0, 0}));
  // The third item starts the second line: reversion skips the rest of the first.
  EXPECT_EQ(r.items, (std::vector<std::string>{"abc", "def", "ijk", "lmn"}));
  // A wide field keeps its rightmost characters; the line end reads as blanks.
  const FormattedRead wide = read_items({.unit = 11, .format = "(A5)"}, 1, 3);
  ASSERT_EQ(wide.statuses, kOneItemRead);
  EXPECT_EQ(wide.items[0], "   ");
}

TEST_F(FormattedStatements, ReadAtEndOfFileReturnsWithAnEndBranch) {
  const char* inputs[] = {"", "short"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    ASSERT_NO_FATAL_FAILURE(reset());
    connect_with_input(input);
    EXPECT_EQ(read_items(kNameReadWithEnd, 1, kNameLength).statuses, (Statuses{0, -1}));
    EXPECT_FALSE(io_in_progress());
    EXPECT_TRUE(unit_at(11).at_end);
  }
}

TEST_F(FormattedStatements, TwentyCharacterLastLineWithoutLineEnd) {
  connect_with_input("exactly20characters!");
  const FormattedRead r = read_items(kNameReadWithEnd, 1, kNameLength);
  EXPECT_EQ(r.statuses, (Statuses{0, 0, -1}));  // e_rsfe returns whatever the control list says
  EXPECT_EQ(r.items[0], "exactly20characters!          ");
  EXPECT_TRUE(unit_at(11).at_end);
  EXPECT_FALSE(io_in_progress());
  // The next READ fails at its start.
  EXPECT_EQ(read_items(kNameReadWithEnd, 1, kNameLength).statuses, Statuses{-1});
}

// ---- Console and fatal paths, in a child process ------------------------------------------

ProcessResult driver(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> argv{RECORD_DRIVER};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::ProcessOptions options;
  options.input = input;
  return testsupport::run_process(argv, options);
}

TEST(FormattedConsole, FileNameReadsEchoedOnStandardOutput) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const ProcessResult r =
      driver({"read-names", "3"}, "quake.csv\r\n a name longer than twenty.csv\n\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "[quake.csv                     ]\r\n"
            "[ a name longer than           ]\r\n"
            "[                              ]\r\n");
}

TEST(FormattedConsole, RowOnStandardOutputEndsInCrLf) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const ProcessResult r = driver({"row", "100"});
  EXPECT_EQ(r.exit_code, 0);
  std::string row = "  1.0000";
  char field[16];
  for (int i = 2; i <= 100; ++i) {
    std::snprintf(field, sizeof field, ",%8.2f", static_cast<double>(i));
    row += field;
  }
  EXPECT_EQ(r.out, row + "\r\n");
}

const char kReportTail[] =
    "apparent state: unit 5 (unnamed)\r\n"
    "last format: (A20)\r\n"
    "lately reading sequential formatted external IO\r\n";

TEST(FormattedConsoleDeathTest, EndOfFileInsideTheFileName) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  for (const char* input : {"", "short"}) {
    SCOPED_TRACE(input);
    const ProcessResult r = driver({"read-names", "1"}, input);
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("fmt: end of file\r\n") + kReportTail);
  }
}

TEST(FormattedConsoleDeathTest, ReadAfterALastLineOfTwentyCharacters) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const ProcessResult r = driver({"read-names", "2"}, "exactly20characters!");
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out, "[exactly20characters!          ]\r\n");
  EXPECT_EQ(r.err, std::string("read start: end of file\r\n") + kReportTail);
}

TEST(FormattedConsoleDeathTest, FormatTooComplicated) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const std::string format = "(A" + repeated(",A", 149) + ")";
  const ProcessResult r = driver({"format", format});
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err, "format too complicated:\r\n" + format + "\r\n");
}

TEST(FormattedConsoleDeathTest, FormatErrorReport) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const ProcessResult r = driver({"format", "(I5)then more"});
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err,
            "startio: error in format\r\n"
            "apparent state: unit 6 (unnamed)\r\n"
            "last format: (I5)\r\n"
            "lately writing sequential formatted external IO\r\n");
  const ProcessResult s = driver({"format", "(A,'abc"});
  EXPECT_EQ(s.signal, SIGABRT);
  EXPECT_EQ(s.err.substr(0, 26), "bad string: error in forma");
}

TEST(FormattedConsoleDeathTest, FInARead) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const ProcessResult r = driver({"f-read"}, "    1.25\n");
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err, "rd_ed, unexpected code: 6\r\n(F8.2)\r\n");
}

TEST(FormattedDeathTest, TooComplicatedAbortsInProcess) {
  reset_io_for_testing();
  std::string format = repeated("'x',", 299);
  format.insert(0, 1, '(');
  format += ')';
  const cilist list{.unit = 6, .format = format.c_str()};
  EXPECT_EXIT(s_wsfe(&list), testsupport::aborted(),
              testsupport::stderr_pattern("format too complicated:"));
}

TEST(FormattedDeathTest, EndOfFileWithoutBranchAbortsInProcess) {
  reset_io_for_testing();
  std::FILE* f = std::tmpfile();
  connect_stream(11, f, "names.txt");
  EXPECT_EXIT(
      read_items(kNameRead, 1, kNameLength), testsupport::aborted(),
      testsupport::stderr_pattern("fmt: end of file\r\napparent state: unit 11 named names.txt"));
  reset_io_for_testing();
}

// ---- Bounded cost of hostile formats and failed writes --------------------------------------

TEST(RecordBuffer, StopsAtOneMebibyte) {
  reset_record_buffer_for_testing();
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  ASSERT_NE(record_space(0, kLimit), nullptr);
  EXPECT_EQ(record_capacity(), kLimit);
  EXPECT_NE(record_space(kLimit - 1, 1), nullptr);
  EXPECT_EQ(record_space(kLimit, 1), nullptr);
  EXPECT_EQ(record_space(1, kLimit), nullptr);
  EXPECT_EQ(record_space(0, 2'000'000'000), nullptr);  // (F2000000000.0): refused, not allocated
  EXPECT_EQ(record_capacity(), kLimit);
  reset_record_buffer_for_testing();
}

struct HostileFormatCase {
  const char* format;
  int items;       // Reals of value 1 given to the statement
  integer status;  // of the first call that fails, with an error branch
};

// Each costs a few milliseconds at most: an operation count or a record length runs out long
// before the numbers written in the format would.
const HostileFormatCase kHostileWrites[] = {
    {"(999999999(999999999('')))", 0, 100},  // groups looping with nothing to write
    {"(99999(99999(99999())))", 0, 100},
    {"(F8.2,999999999(999999999(0F4.1)))", 2, 100},  // a descriptor repeated zero times
    {"(F2000000000.0)", 1, 113},                     // a field of 2 GB
    {"(A2000000000)", 1, 113},
    {"(999999999('x'))", 0, 113},   // a record that would be 10^9 characters
    {"(9999999999('x'))", 0, 100},  // a count beyond 32 bits is no count
    // a little written, then a long idle loop, again and again (found by the format fuzzer)
    {"(999992(000('9992(2(000('9992(000('')))))", 0, 100},
    {"(999992(000('x')9992(000(''))))", 1, 100},
};

TEST_F(FormattedStatements, HostileWritesEndWithAReportedFailure) {
  for (const HostileFormatCase& c : kHostileWrites) {
    SCOPED_TRACE(c.format);
    ASSERT_NO_FATAL_FAILURE(reset());
    connect_for_writing();
    const cilist list{.err = 1, .unit = 11, .format = c.format};
    integer status = s_wsfe(&list);
    float value = 1.0f;
    const integer one = 1;
    for (int i = 0; i < c.items && status == 0; ++i) {
      status = do_fio(&one, reinterpret_cast<char*>(&value), 4);
    }
    if (status == 0) status = e_wsfe();
    EXPECT_EQ(status, c.status);
    EXPECT_FALSE(io_in_progress());
    EXPECT_EQ(file_bytes(), "");  // the partly built record is not written
  }
}

// Work in proportion to a statement's items is never refused: two million Reals through the row
// format walk far more than the ten million operations a statement may take without items.
TEST_F(FormattedStatements, LongItemListsAreNeverRefused) {
  constexpr int kItems = 2'000'001;
  std::vector<float> values(kItems, 1.5f);
  connect_for_writing();
  const cilist list{.err = 1, .unit = 11, .format = kRowFormat};
  const integer count = kItems;
  ASSERT_EQ(s_wsfe(&list), 0);
  ASSERT_EQ(do_fio(&count, reinterpret_cast<char*>(values.data()), sizeof(float)), 0);
  ASSERT_EQ(e_wsfe(), 0);
  const std::string bytes = file_bytes();
  // Every item is one field with one decimal point; the first record holds 100 of them, and each
  // later one starts again at the group of 99.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '.'), kItems);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1 + (kItems - 100 + 98) / 99);
}

TEST_F(FormattedStatements, LiteralsWrittenInALongLoopAreNotIdle) {
  connect_for_writing();
  ASSERT_EQ(write_reals("(F3.0,300000('-'))", {1.0f}), 0);
  EXPECT_EQ(file_bytes(), " 1." + std::string(300000, '-') + "\r\n");
}

TEST_F(FormattedStatements, ReadOfGroupsThatTakeNothingIsAFormatError) {
  connect_with_input("abc\n");
  const FormattedRead r =
      read_items({.err = 1, .unit = 11, .format = "(A3,999999999(999999999('x')))"}, 1, 3);
  EXPECT_EQ(r.statuses, (Statuses{0, 0, 100}));  // literals take nothing from an input record
  EXPECT_EQ(r.items[0], "abc");
}

TEST_F(FormattedStatements, WideInputFieldStopsAtTheLineEnd) {
  connect_with_input("hello\nworld\n");
  const FormattedRead wide = read_items({.unit = 11, .format = "(A2000000000)"}, 1, 5);
  ASSERT_EQ(wide.statuses, kOneItemRead);
  EXPECT_EQ(wide.items[0], "     ");  // the field's last 5 characters are past the line end
  const FormattedRead narrow = read_items({.unit = 11, .format = "(A2)"}, 1, 5);
  ASSERT_EQ(narrow.statuses, kOneItemRead);
  EXPECT_EQ(narrow.items[0], "wo   ");
}

// A named file that takes nothing: every record fails as it goes out.
class FormattedToAFullFile : public UnitOnAFullFile {};

TEST_F(FormattedToAFullFile, WriteFailureReturnsThePlatformCode) {
  const cilist list{.err = 1, .unit = 11, .format = "(A5)"};
  char text[5] = {'h', 'e', 'l', 'l', 'o'};
  const integer one = 1;
  ASSERT_EQ(s_wsfe(&list), 0);
  ASSERT_EQ(do_fio(&one, text, 5), 0);
  EXPECT_EQ(e_wsfe(), ENOSPC);
  EXPECT_FALSE(io_in_progress());
  // The stream is usable again: the next record fails the same way, it is not lost silently.
  ASSERT_EQ(s_wsfe(&list), 0);
  ASSERT_EQ(do_fio(&one, text, 5), 0);
  EXPECT_EQ(e_wsfe(), ENOSPC);
  // A record ended by reversion fails inside the transfer.
  ASSERT_EQ(s_wsfe(&list), 0);
  ASSERT_EQ(do_fio(&one, text, 5), 0);
  EXPECT_EQ(do_fio(&one, text, 5), ENOSPC);
}

using FormattedToAFullFileDeathTest = FormattedToAFullFile;

TEST_F(FormattedToAFullFileDeathTest, WriteFailureWithoutBranchIsFatal) {
  const cilist list{.unit = 11, .format = "(A5)"};
  char text[5] = {'h', 'e', 'l', 'l', 'o'};
  const integer one = 1;
  EXPECT_EXIT(
      {
        s_wsfe(&list);
        do_fio(&one, text, 5);
        e_wsfe();
      },
      testsupport::aborted(),
      testsupport::stderr_pattern(
          std::string("fmt: ") + std::strerror(ENOSPC) +
          "\r\napparent state: unit 11 named /dev/full\r\nlast format: \\(A5\\)\r\n"
          "lately writing sequential formatted external IO\r\n"));
}

TEST_F(FormattedToAFullFile, ConsoleWriteErrorsAreNotSeen) {
  std::FILE* f = std::fopen("/dev/full", "w");
  ASSERT_NE(f, nullptr);
  connect_stream(12, f);  // unnamed, like the console units
  const cilist list{.err = 1, .unit = 12, .format = "(A5)"};
  char text[5] = {'h', 'e', 'l', 'l', 'o'};
  const integer one = 1;
  ASSERT_EQ(s_wsfe(&list), 0);
  ASSERT_EQ(do_fio(&one, text, 5), 0);
  EXPECT_EQ(e_wsfe(), 0);
  reset_io_for_testing();
  std::fclose(f);
}

#if !defined(_WIN32)  // no file size limits there
// Writes 100 rows to `path` under a file size limit of `limit` bytes, SIGXFSZ ignored, as the
// program writes its table. Run in a child: the limit stays there.
void write_rows_under_a_size_limit(const std::string& path, rlim_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit size_limit{limit, limit};
  setrlimit(RLIMIT_FSIZE, &size_limit);
  reset_io_for_testing();
  const olist open{.unit = 11, .file = path.c_str(), .filelen = static_cast<integer>(path.size())};
  f_open(&open);
  const cilist list{.unit = 11, .format = kRowFormat};
  const integer one = 1;
  for (int row = 0; row < 100; ++row) {
    s_wsfe(&list);
    for (int i = 0; i < 100; ++i) {
      float v = static_cast<float>(row * 100 + i);
      do_fio(&one, reinterpret_cast<char*>(&v), 4);
    }
    e_wsfe();
  }
  std::exit(0);
}

// The write stops in the middle of a record; the file must end with the last complete one.
TEST(FormattedDeathTest, FileSizeLimitCutsAtTheLastCompleteRecord) {
  const std::string path = testing::TempDir() + "format_test_fsize.txt";
  std::remove(path.c_str());
  constexpr rlim_t kLimit = 20000;
  EXPECT_EXIT(write_rows_under_a_size_limit(path, kLimit), testsupport::aborted(),
              testsupport::stderr_pattern(std::string("fmt: ") + std::strerror(EFBIG)));
  const std::string bytes = testsupport::read_file(path);
  EXPECT_EQ(bytes.size(), (kLimit / spectrum::kRowBytes) * spectrum::kRowBytes);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::remove(path.c_str());
}
#endif

}  // namespace
