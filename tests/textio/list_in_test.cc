// Tests of list-directed input: the value scanners on text, then whole READ
// statements on a unit.
#include "textio/list_in.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/allocation_count.h"
#include "tests/support/run_process.h"
#include "textio/frame.h"
#include "textio/io.h"
#include "textio/list_scan.h"
#include "textio/statement.h"
#include "textio/unit.h"

namespace {

using namespace textio;

// ---------------------------------------------------------------------------------------------
// Scanners on text

// A character source over a string, with the one character of push-back the
// scanners may use.
class TextSource {
 public:
  // The source holds a view, not a copy, so the text handed in must outlive it; each test here
  // passes a literal or a string that stays in scope for the whole scan.
  explicit TextSource(std::string_view text) : text_(text) {}
  // A pushed-back character is handed out first and the slot emptied. Otherwise the next byte is
  // read as unsigned char, so a byte above 127 comes out positive and can never be mistaken for
  // EOF.
  int get() {
    if (pushed_ != kNone) {
      const int c = pushed_;
      pushed_ = kNone;
      return c;
    }
    // Past the end every call gives EOF again, so a scanner may ask once more after meeting the
    // end.
    if (pos_ >= text_.size()) return EOF;
    return static_cast<unsigned char>(text_[pos_++]);
  }
  void unget(int c) {
    // Pushing back EOF is a no-op, so a scanner may push back whatever ended a value, end of file
    // included, without using up the single slot.
    if (c == EOF) return;
    // A second push-back before a get fails the test, which holds the scanners to at most one
    // character of push-back.
    EXPECT_EQ(pushed_, kNone) << "two characters pushed back";
    pushed_ = c;
  }
  // What the next reader would see.
  std::string rest() const {
    std::string r;
    if (pushed_ != kNone) r += static_cast<char>(pushed_);
    r += text_.substr(pos_);
    return r;
  }

 private:
  // -2 is distinct from EOF (-1) and from every byte value 0 to 255, so it can mark an empty
  // push-back slot.
  static constexpr int kNone = -2;
  std::string_view text_;
  std::size_t pos_ = 0;
  int pushed_ = kNone;
};

// number and null are the successful outcomes; every other value is turned into the scanner's
// error status by status_of.
enum class Expect { number, null, bad_repeat, exponent_field, invalid_number, invalid_integer };

struct NumberCase {
  const char* text;
  Expect expect;
  // Compared both with EXPECT_EQ and by sign bit, so a case expecting 0.0 also proves the zero is
  // positive.
  double value;  // for Expect::number
  // Zero when the text has no repeat count.
  int repeat;
  const char* rest;  // left unread, the pushed-back terminator first
  // Passed to scan_number as its second argument; when true, a point, an exponent or a signed
  // exponent such as "5-2" is refused as invalid_integer.
  bool integer_item = false;
};

// 2^53 = 9007199254740992. Doubles there are 2 apart, so 9007199254740993 lies exactly halfway
// between ...992 and ...994, and ties-to-even gives ...992.
constexpr double kHalfwayAbove2p53 = 9007199254740992.0;  // 2^53; 2^53 + 1 is halfway to the next

// Each case gives the text, the outcome, the value, the repeat count and what must remain unread;
// the grouping comments below name the rule each block checks.
const NumberCase kNumberCases[] = {
    // Accepted forms.
    {"0.01", Expect::number, 0.01, 0, ""},
    {".01", Expect::number, 0.01, 0, ""},
    {"1.", Expect::number, 1.0, 0, ""},
    {"-3.5", Expect::number, -3.5, 0, ""},
    {"+3.5", Expect::number, 3.5, 0, ""},
    {"1.5E3", Expect::number, 1500.0, 0, ""},
    {"1.5e+3", Expect::number, 1500.0, 0, ""},
    {"1.5D3", Expect::number, 1500.0, 0, ""},
    {"1.5d-3", Expect::number, 0.0015, 0, ""},
    {"1.5+3", Expect::number, 1500.0, 0, ""},
    {"1.5-3", Expect::number, 0.0015, 0, ""},
    {"15E-1", Expect::number, 1.5, 0, ""},
    {"007", Expect::number, 7.0, 0, ""},
    {"1.5E0003", Expect::number, 1500.0, 0, ""},
    // The damping factor as a user may type it: all the double 0.05.
    {"0.05", Expect::number, 0.05, 0, ""},
    {".05", Expect::number, 0.05, 0, ""},
    {"5E-2", Expect::number, 0.05, 0, ""},
    {"5D-2", Expect::number, 0.05, 0, ""},
    {"5-2", Expect::number, 0.05, 0, ""},
    {"0.0500000", Expect::number, 0.05, 0, ""},
    // The terminator is pushed back, whatever it is.
    {"0.05 xyz", Expect::number, 0.05, 0, " xyz"},
    {"1.5,2", Expect::number, 1.5, 0, ",2"},
    {"1.5/", Expect::number, 1.5, 0, "/"},
    {"1.5\n", Expect::number, 1.5, 0, "\n"},
    {"12abc", Expect::number, 12.0, 0, "abc"},
    {"1 5", Expect::number, 1.0, 0, " 5"},  // no blanks inside a number
    // Zeros: a positive zero whatever the sign.
    {"0", Expect::number, 0.0, 0, ""},
    {"-0.0", Expect::number, 0.0, 0, ""},
    {"000.000E5", Expect::number, 0.0, 0, ""},
    {".0", Expect::number, 0.0, 0, ""},
    {"0E99999999", Expect::number, 0.0, 0, ""},
    // Range: strtod's infinity and zero, no error.
    {"1E400", Expect::number, HUGE_VAL, 0, ""},
    {"-1D99999999", Expect::number, -HUGE_VAL, 0, ""},
    {"1E-400", Expect::number, 0.0, 0, ""},
    {"4.9E-324", Expect::number, 4.9E-324, 0, ""},
    // 40 significant digits, then truncation. Beyond 40 before the point:
    // powers of ten.
    {"1234567890123456789012345678901234567890123", Expect::number,
     1234567890123456789012345678901234567890e3, 0, ""},
    {"0.00001234567890123456789012345678901234567890123", Expect::number,
     1234567890123456789012345678901234567890e-44, 0, ""},
    // Just above the halfway point between 1 and 1 + 2^-52: the 41st digit
    // would round up.
    {"1.0000000000000001110223024625156540423631668090820312500001", Expect::number, 1.0, 0, ""},
    // Exactly halfway once truncated to 40 digits: ties to even, though the
    // text is above it.
    {"9007199254740993.0000000000000000000000001", Expect::number, kHalfwayAbove2p53, 0, ""},
    {"90071992547409930000000000000000000000001E-25", Expect::number, kHalfwayAbove2p53, 0, ""},
    // Leading zeros are not significant.
    {"0000000000000000000000000000000000000000000001.5", Expect::number, 1.5, 0, ""},
    // Repeat counts.
    {"3*0.5", Expect::number, 0.5, 3, ""},
    {"+3*0.5", Expect::number, 0.5, 3, ""},
    {"3*-2", Expect::number, -2.0, 3, ""},
    {"003*1", Expect::number, 1.0, 3, ""},
    {"2147483647*1", Expect::number, 1.0, 2147483647, ""},
    {"3*,", Expect::null, 0.0, 3, ","},
    {"3*/", Expect::null, 0.0, 3, "/"},
    {"3* 1", Expect::null, 0.0, 3, " 1"},
    {"3*\t1", Expect::null, 0.0, 3, "\t1"},
    {"3*\n1", Expect::null, 0.0, 3, "\n1"},
    {"3*4*5", Expect::number, 4.0, 3, "*5"},  // no second count: the '*' only ends the value
    {"0*1", Expect::bad_repeat, 0.0, 0, ""},
    {"-2*1", Expect::bad_repeat, 0.0, 0, ""},
    {"*5", Expect::bad_repeat, 0.0, 0, ""},
    {"2147483648*1", Expect::bad_repeat, 0.0, 0, ""},
    {"99999999999*1", Expect::bad_repeat, 0.0, 0, ""},
    {"12345678901234567890123456789012345678901*1", Expect::bad_repeat, 0.0, 0, ""},
    {"3*abc", Expect::invalid_number, 0.0, 3, ""},
    // Nulls: no digit, ended by a comma or slash.
    {",", Expect::null, 0.0, 0, ","},
    {"/", Expect::null, 0.0, 0, "/"},
    // Refused.
    {"1.5E", Expect::exponent_field, 0.0, 0, ""},
    {"1.5E,", Expect::exponent_field, 0.0, 0, ""},
    {"1.5E+", Expect::exponent_field, 0.0, 0, ""},
    {"1.5+", Expect::exponent_field, 0.0, 0, ""},
    {"1E 5", Expect::exponent_field, 0.0, 0, ""},
    {"1E100000000", Expect::exponent_field, 0.0, 0, ""},
    {"abc", Expect::invalid_number, 0.0, 0, ""},
    {"E5", Expect::invalid_number, 0.0, 0, ""},
    {"+", Expect::invalid_number, 0.0, 0, ""},
    {"-", Expect::invalid_number, 0.0, 0, ""},
    {"'1.5'", Expect::invalid_number, 0.0, 0, ""},
    {"+-5", Expect::invalid_number, 0.0, 0, ""},
    {"-+,", Expect::invalid_number, 0.0, 0, ""},  // a sign with no digit before starts nothing
    // Integer items: digits only.
    {"42", Expect::number, 42.0, 0, "", true},
    {"-7,", Expect::number, -7.0, 0, ",", true},
    {"2*5", Expect::number, 5.0, 2, "", true},
    {"1.5", Expect::invalid_integer, 0.0, 0, "", true},
    {"1.", Expect::invalid_integer, 0.0, 0, "", true},
    {"1E3", Expect::invalid_integer, 0.0, 0, "", true},
    {"5-2", Expect::invalid_integer, 0.0, 0, "", true},
};

// Maps an error outcome to the scanner's status constant. number and null map to a
// value-initialised ScanStatus, whose word is null, and the test uses that null word to tell
// success from error.
ScanStatus status_of(Expect e) {
  switch (e) {
    case Expect::bad_repeat:
      return kBadRepeat;
    case Expect::exponent_field:
      return kExponentField;
    case Expect::invalid_number:
      return kInvalidNumber;
    case Expect::invalid_integer:
      return kInvalidInteger;
    default:
      return {};
  }
}

TEST(ListScan, Numbers) {
  for (const NumberCase& c : kNumberCases) {
    // The trace marks Integer-item cases, since the same text, such as "1.5", succeeds for a Real
    // item and fails for an Integer one.
    SCOPED_TRACE(std::string("input \"") + c.text + (c.integer_item ? "\" (Integer)" : "\""));
    TextSource in(c.text);
    const NumberScan r = scan_number(in, c.integer_item);
    const ScanStatus want = status_of(c.expect);
    EXPECT_EQ(r.status.error, want.error);
    // For an error case only the status error and word are compared; repeat count, value and the
    // unread rest are not checked, hence the continue.
    if (want.word) {
      EXPECT_STREQ(r.status.word, want.word);
      continue;
    }
    EXPECT_EQ(r.repeat, c.repeat);
    EXPECT_EQ(in.rest(), c.rest);
    // A null carries no value: only its kind none, its repeat count and the pushed-back comma or
    // slash are checked.
    if (c.expect == Expect::null) {
      EXPECT_EQ(r.kind, ValueKind::none);
    } else {
      EXPECT_EQ(r.kind, ValueKind::number);
      EXPECT_EQ(r.value, c.value);
      // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately; this is
      // what proves "-0.0" gives a positive zero.
      EXPECT_EQ(std::signbit(r.value), std::signbit(c.value));
    }
  }
}

// A value beyond the double range keeps its sign down to zero, as strtod gives
// it.
TEST(ListScan, UnderflowKeepsTheSign) {
  // Unlike "-0.0", which the table expects as +0.0, a negative value that underflows keeps its
  // minus sign: strtod returns -0.0 here.
  TextSource in("-1E-400");
  const NumberScan r = scan_number(in, false);
  ASSERT_TRUE(r.status.ok());
  EXPECT_EQ(r.value, 0.0);
  EXPECT_TRUE(std::signbit(r.value));
}

struct CharCase {
  const char* text;
  // A string_view is built from text and size, so the empty case (size 0) and texts with line ends
  // are taken byte for byte.
  std::size_t size;  // bytes of text (the text may hold line ends)
  ValueKind kind;
  const char* value;
  int repeat;
  const char* rest;
};

// Expands a string literal to the literal and its length without the terminating NUL; sizeof gives
// the array size, so it works only on literals.
#define T(s) s, sizeof(s) - 1
// Unquoted values end at a comma, blank, tab, slash or line end; quotes inside them are ordinary.
// Quoted values join lines, and a backslash before a line end keeps the line end.
const CharCase kCharCases[] = {
    {T("time,acc1"), ValueKind::character, "time", 0, ",acc1"},
    {T("acc 1"), ValueKind::character, "acc", 0, " 1"},
    {T("ab\tcd"), ValueKind::character, "ab", 0, "\tcd"},
    {T("ab/cd"), ValueKind::character, "ab", 0, "/cd"},
    {T("ab\ncd"), ValueKind::character, "ab", 0, "\ncd"},
    {T("a'b\"c,"), ValueKind::character, "a'b\"c", 0, ","},  // quotes inside are ordinary
    {T("-2*x"), ValueKind::character, "-2*x", 0, ""},
    // Quoted.
    {T("'Acc 1, NS',x"), ValueKind::character, "Acc 1, NS", 0, ",x"},
    {T("'it''s'"), ValueKind::character, "it's", 0, ""},
    {T("\"say 'hi'\""), ValueKind::character, "say 'hi'", 0, ""},
    {T("\"a\"\"b\""), ValueKind::character, "a\"b", 0, ""},
    {T("''"), ValueKind::character, "", 0, ""},
    {T("'ab'cd"), ValueKind::character, "ab", 0, "cd"},  // no separator needed after quotes
    {T("'ab\ncd'"), ValueKind::character, "abcd", 0, ""},
    {T("'\nacc'"), ValueKind::character, "acc", 0, ""},
    {T("'ab\\\ncd'"), ValueKind::character, "ab\ncd", 0, ""},
    {T("'ab\\cd'"), ValueKind::character, "ab\\cd", 0, ""},
    // Leading digits.
    {T("12,"), ValueKind::character, "12", 0, ","},
    {T("12 "), ValueKind::character, "12", 0, " "},
    {T("12\t"), ValueKind::character, "12", 0, "\t"},
    {T("12"), ValueKind::character, "12", 0, ""},
    {T("1st"), ValueKind::character, "1st", 0, ""},
    {T("12'x'"), ValueKind::character, "12'x'", 0, ""},
    {T("0*ab"), ValueKind::character, "0*ab", 0, ""},
    {T("00*"), ValueKind::character, "00*", 0, ""},
    // Repeat counts.
    {T("2*'ab'"), ValueKind::character, "ab", 2, ""},
    {T("3*xy,"), ValueKind::character, "xy", 3, ","},
    {T("007*a"), ValueKind::character, "a", 7, ""},
    {T("3*5*x"), ValueKind::character, "5*x", 3, ""},
    {T("3*,"), ValueKind::none, "", 3, ","},
    {T("3* x"), ValueKind::none, "", 3, " x"},
    {T("3*/"), ValueKind::none, "", 3, "/"},
    {T("3*"), ValueKind::none, "", 3, ""},
    {T("3*\nx"), ValueKind::none, "", 3, "\nx"},  // r* at a line end: r nulls
    // Nulls.
    {T(","), ValueKind::none, "", 0, ","},
    {T("/"), ValueKind::none, "", 0, "/"},
    {T(""), ValueKind::none, "", 0, ""},
};
#undef T

TEST(ListScan, CharacterValues) {
  for (const CharCase& c : kCharCases) {
    const std::string_view text(c.text, c.size);
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    TextSource in(text);
    CharStore store;
    const CharScan r = scan_character(in, store);
    // The status word is printed on failure to name the rule the scanner broke.
    ASSERT_TRUE(r.status.ok()) << r.status.word;
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.repeat, c.repeat);
    EXPECT_EQ(in.rest(), c.rest);
    // The store is compared only for a character value; for a null its contents are not checked.
    if (c.kind == ValueKind::character) {
      EXPECT_EQ(std::string(store.data(), store.size()), c.value);
    }
  }
}

TEST(ListScan, CharacterStatuses) {
  struct Case {
    const char* text;
    ScanStatus status;
  };
  // "'abc''" still ends inside quotes: the doubled quote stands for one quote character, so the
  // string never closes.
  const Case cases[] = {{"'abc", kEndInQuotes},
                        {"'abc''", kEndInQuotes},
                        {"3*'ab", kEndInQuotes},
                        {"2147483648*a", kBadRepeat},
                        {"99999999999999999999999999999999999999999999*a", kBadRepeat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextSource in(c.text);
    CharStore store;
    const CharScan r = scan_character(in, store);
    EXPECT_EQ(r.status.error, c.status.error);
    EXPECT_STREQ(r.status.word, c.status.word);
  }
}

// A value longer than the store's limit is read to its end; only its first characters are kept.
TEST(ListScan, CharacterValuesBeyondTheLimit) {
  struct Case {
    const char* title;
    std::string text;
    std::string kept;
    std::int32_t repeat;
    std::string rest;
  };
  // 300 zeros and a 3: the count's digits exceed the limit of 5 kept characters, yet the count
  // still reads as 3; without a '*' the first five digits, "00000", are kept as the value.
  const std::string long_count = std::string(300, '0') + "3";
  const Case cases[] = {
      {"undelimited", std::string(1000, 'x') + ",y", "xxxxx", 0, ",y"},
      {"quoted, with a line end asked for beyond the limit",
       "'" + std::string(1000, 'q') + "\\\nend' z", "qqqqq", 0, " z"},
      {"quoted, the line end within the limit", "'ab\\\ncd' z", "ab\ncd", 0, " z"},
      {"a count of more digits than are kept", long_count + "*ab,", "ab", 3, ","},
      {"digits that are no count", long_count + "x ", "00000", 0, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TextSource in(c.text);
    CharStore store;
    // The third argument sets the limit on stored characters to 5; the scanner still reads each
    // value to its end, so the rest starts after the whole value.
    const CharScan r = scan_character(in, store, 5);
    ASSERT_TRUE(r.status.ok()) << r.status.word;
    EXPECT_EQ(r.kind, ValueKind::character);
    EXPECT_EQ(r.repeat, c.repeat);
    EXPECT_EQ(std::string(store.data(), store.size()), c.kept);
    EXPECT_EQ(in.rest(), c.rest);
  }
}

// The store's allocator, recorded: each call's requested size, and optionally a
// call that fails.
std::vector<std::size_t> g_realloc_sizes;
// The call index counts from the last clear of g_realloc_sizes, so a test that clears the list
// also restarts the count.
int g_realloc_fail_at = -1;  // index of the call that fails, or -1
// The requested size is recorded before deciding to fail, so a failing call appears in the list as
// well.
void* recording_realloc(void* block, std::size_t size) {
  const int index = static_cast<int>(g_realloc_sizes.size());
  g_realloc_sizes.push_back(size);
  // The failing call returns null without touching the old block, as a failed realloc does, so the
  // store must keep owning what it had.
  if (index == g_realloc_fail_at) return nullptr;
  return std::realloc(block, size);
}

class ListScanStore : public ::testing::Test {
 protected:
  void SetUp() override {
    g_realloc_sizes.clear();
    // Room for 64 entries, so the early recordings do not make the vector reallocate while a scan
    // is running.
    g_realloc_sizes.reserve(64);
    g_realloc_fail_at = -1;
    // The store uses the recorder from here on; TearDown passes nullptr to put the default
    // allocator back for later tests.
    set_char_store_realloc_for_testing(recording_realloc);
  }
  void TearDown() override { set_char_store_realloc_for_testing(nullptr); }
};

// Sizes grow in steps of 128: a value of 129 characters needs 128 and then 256, and 300 characters
// needs three calls.
TEST_F(ListScanStore, GrowsBy128Bytes) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {{1, {128}}, {128, {128}}, {129, {128, 256}}, {300, {128, 256, 384}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Each length starts from an empty record; the inner loop clears again so the quoted and the
    // undelimited form are checked on their own.
    g_realloc_sizes.clear();
    const std::string value(c.length, 'x');
    // The same value is scanned bare and in quotes; both forms must make the same calls with the
    // same sizes.
    for (const std::string& text : {value, "'" + value + "'"}) {
      g_realloc_sizes.clear();
      TextSource in(text);
      CharStore store;
      ASSERT_TRUE(scan_character(in, store).status.ok());
      EXPECT_EQ(std::string(store.data(), store.size()), value);
      EXPECT_EQ(g_realloc_sizes, c.sizes);
    }
  }
}

// A value of a megabyte (a binary file read by mistake has no separators) costs a few dozen
// reallocations past 64 KiB, not one per 128 bytes.
TEST_F(ListScanStore, GrowsByHalfItsSizePast64KiB) {
  const std::string value(1'000'000, 'x');
  TextSource in(value);
  CharStore store;
  ASSERT_TRUE(scan_character(in, store).status.ok());
  EXPECT_EQ(store.size(), value.size());
  std::vector<std::size_t> expected;
  // First phase: 128 up to 65536 in steps of 128, which is 512 calls.
  for (std::size_t size = 128; size <= 64 * 1024; size += 128) expected.push_back(size);
  // Second phase: each size grows by half, 65536 to 98304, 147456, 221184, 331776, 497664, 746496
  // and 1119744, where the loop stops because 1119744 is not below 1,000,000; that is 7 calls
  // more.
  for (std::size_t size = 64 * 1024; size < value.size();) {
    size += size / 2;
    expected.push_back(size);
  }
  EXPECT_EQ(g_realloc_sizes, expected);
  // The last size, 1119744, stays within 1.5 times the value plus one step of 128, which is
  // 1,500,128.
  EXPECT_LE(g_realloc_sizes.back(), value.size() * 3 / 2 + 128);
}

TEST_F(ListScanStore, AllocationFailures) {
  const std::string value(200, 'x');
  // Index 0 is the first allocation of the store, so the scan fails before storing anything, under
  // the word "no space".
  g_realloc_fail_at = 0;
  TextSource first(value);
  CharStore store;
  const ScanStatus no_space = scan_character(first, store).status;
  EXPECT_EQ(no_space.error, Error::out_of_free_space);
  EXPECT_STREQ(no_space.word, "no space");

  g_realloc_sizes.clear();
  // Clearing restarts the count, so index 1 is the growth from 128 to 256 at the 129th of 200
  // characters, which is reported as "realloc failure".
  g_realloc_fail_at = 1;
  TextSource second(value);
  const ScanStatus no_growth = scan_character(second, store).status;
  EXPECT_EQ(no_growth.error, Error::out_of_free_space);
  EXPECT_STREQ(no_growth.word, "realloc failure");
}

// ---------------------------------------------------------------------------------------------
// Statements on a unit

constexpr float kUnset = -999.0f;  // an item the statement must leave alone

// One list-directed READ statement as the program makes it: s_rsle, one do_lio
// per item, e_rsle. With an end branch it abandons the statement at its first
// non-zero status; without, it ignores the statuses and goes on.
struct ReadResult {
  // Status of s_rsle; the item statuses follow in call order.
  integer start = 0;
  std::vector<integer> items;
  integer finish = 0;
  // Tells an e_rsle that returned 0 apart from an e_rsle never called because the statement was
  // abandoned.
  bool finished = false;  // e_rsle was called
};

class ListIn : public ::testing::Test {
 protected:
  // Each test starts and ends with no unit connected and no statement in progress.
  void SetUp() override { reset_io_for_testing(); }
  void TearDown() override {
    reset_io_for_testing();
    // Undoes any recording allocator a test installed, so no later test scans through it.
    set_char_store_realloc_for_testing(nullptr);
  }

  // Connects `unit` to a file holding exactly `bytes`.
  void feed(const std::string& bytes, int unit = 11) {
    // A temporary file holds the exact bytes; rewinding makes the first READ start at the first
    // byte.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::rewind(f);
    // "mem" is the name the fatal reports print, as in "unit 11 named mem".
    connect_stream(unit, f, "mem");
  }

  // A non-zero end gives the statement an end branch: end of file then returns -1 to the caller
  // instead of ending the run.
  static integer start(integer end, int unit = 11) {
    const cilist list{.unit = unit, .end = end};
    return s_rsle(&list);
  }
  static integer item(integer type, char* address, ftnlen length) {
    const integer count = 1;
    // The count of 1 makes each call read exactly one element.
    return do_lio(&type, &count, address, length);
  }
  // The item's address is passed as bytes with the float's size, as the program passes a Real
  // variable.
  static integer real(float& x) { return item(kTypeReal, reinterpret_cast<char*>(&x), sizeof x); }

  // Reads values.size() Real items; `items` are filled in order, each element
  // one do_lio.
  static ReadResult read_reals(std::vector<float>& values, integer end = 0, int unit = 11) {
    ReadResult r;
    r.start = start(end, unit);
    // With an end branch a failed start abandons the statement: no item is read and e_rsle is
    // never called.
    if (end && r.start != 0) return r;
    for (float& v : values) {
      r.items.push_back(real(v));
      // With an end branch the first non-zero item status abandons the statement; without one
      // every item is attempted.
      if (end && r.items.back() != 0) return r;
    }
    r.finish = e_rsle();
    r.finished = true;
    return r;
  }
  // Each element starts at kUnset, so an item the statement leaves alone is visible after the
  // READ.
  static std::vector<float> reals(std::size_t n) { return std::vector<float>(n, kUnset); }

  // Reads character items of the given lengths; each comes back with exactly
  // its length.
  static ReadResult read_words(std::vector<std::string>& words, integer end = 0) {
    // Unlike read_reals, statuses never stop this loop, and e_rsle is always called.
    ReadResult r;
    r.start = start(end);
    for (std::string& w : words) {
      r.items.push_back(item(kTypeCharacter, w.data(), static_cast<ftnlen>(w.size())));
    }
    r.finish = e_rsle();
    r.finished = true;
    return r;
  }
};

TEST_F(ListIn, DataRowOf34Values) {
  std::string row = "0.00,0.012,-0.3E-2";
  // Values 4 to 34 are written as 4.5 to 34.5, so the last element, v[33], must be 34.5.
  for (int i = 4; i <= 34; ++i) {
    row += ',';
    row += std::to_string(i);
    row += ".5";
  }
  // The row ends in CR LF and a second row follows; reading it proves the first statement consumed
  // its own line end.
  row += "\r\n7,8\r\n";
  feed(row);
  std::vector<float> v = reals(34);
  const ReadResult r = read_reals(v, 1);
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.items, std::vector<integer>(34, 0));
  EXPECT_EQ(r.finish, 0);
  EXPECT_EQ(v[0], 0.0f);
  // The expected value is the float nearest the double 0.012, the rounding the reader makes.
  EXPECT_EQ(v[1], static_cast<float>(0.012));
  EXPECT_EQ(v[2], static_cast<float>(-0.003));
  EXPECT_EQ(v[33], 34.5f);
  // The line end went with the statement end: the next row starts clean.
  std::vector<float> next = reals(2);
  read_reals(next, 1);
  EXPECT_EQ(next, (std::vector<float>{7.0f, 8.0f}));
}

struct RowCase {
  const char* name;
  const char* input;
  std::vector<std::vector<float>> rows;  // what each successive statement stores
};

// Short names for the table below: U is an item left unset, F rounds as the reader does.
constexpr float U = kUnset;
constexpr float F(double v) { return static_cast<float>(v); }  // as the reader rounds
// Each inner vector is one statement's items, in order; e.g. "slash leaves the rest" stores 1 and
// 2, leaves two items unset, and the next statement starts on the next line with 5.
const RowCase kRowCases[] = {
    {"mixed separators", "1.0 , 2.0\t3.0,4.0\n", {{1, 2, 3, 4}}},
    {"blanks around commas", "1 , , 2\n", {{1, U, 2}}},
    {"double comma is a null", "1.0,,2.0\n", {{1, U, 2}}},
    {"leading comma", ",5.0\n", {{U, 5}}},
    {"comma at a line end", "1.0,\n2.0\n", {{1, 2}}},
    {"comma at a line start", "1.0\n,2.0\n", {{1, U, 2}}},
    {"more values than items", "1 2 3 4\n5 6\n", {{1, 2}, {5, 6}}},
    {"fewer values than items", "1\n2\n3\n", {{1, 2, 3}}},
    {"blank lines", "\n\n1\n\n \t\n2\n\n", {{1}, {2}}},
    {"CR LF line ends", "1.5\r\n\r\n2.5\r\n3.5\r\n", {{1.5f, 2.5f}, {3.5f}}},
    {"slash leaves the rest", "1,2/ 3 4\n5\n", {{1, 2, U, U}, {5}}},
    {"slash right after a value", "1/\n2\n", {{1, U}, {2}}},
    {"comma alone", ",\n", {{U}}},
    {"slash alone", "/\n", {{U}}},
    {"rest of the line dropped", "0.05 xyz\n0.25\n", {{F(0.05)}, {0.25f}}},
    {"empty line waits for the next", "\n0.05\n", {{F(0.05)}}},
    {"repeat fills items", "3*0.5\n", {{0.5f, 0.5f, 0.5f}}},
    {"repeat of nulls", "3*,7\n", {{U, U, U, 7}}},
    {"comma after repeats taken once", "2*1,,3\n", {{1, 1, U, 3}}},
    {"blank before the comma after repeats", "3*1 ,2\n", {{1, 1, 1, 2}}},
    {"repeat across statements is dropped", "3*1\n2\n", {{1, 1}, {2}}},
    {"repeat ended by a line end", "2*\n5\n", {{U, U, 5}}},
    {"counts and values mixed", "2*-1.5 0 2*3\n", {{-1.5f, -1.5f, 0, 3, 3}}},
    {"beyond float range",
     "1e39 -1e39 3.5e38 1E400\n",
     {{HUGE_VALF, -HUGE_VALF, HUGE_VALF, HUGE_VALF}}},
    {"largest float", "3.4028235e38 3.4028235677e38\n", {{FLT_MAX, FLT_MAX}}},
    {"tiny values",
     "1e-50 1.4e-45 1e-46 1.17549435E-38\n",
     {{0.0f, std::numeric_limits<float>::denorm_min(), 0.0f, FLT_MIN}}},
    {"more than 40 digits", "1.00000000000000000000000000000000000000009\n", {{1.0f}}},
};

TEST_F(ListIn, Rows) {
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.name);
    // Each case reconnects unit 11 to its own input, so the state of the previous case is cleared
    // first.
    reset_io_for_testing();
    feed(c.input);
    for (const std::vector<float>& want : c.rows) {
      std::vector<float> v = reals(want.size());
      // Every row is read with an end branch; each statement must start, read its items and finish
      // with status 0.
      const ReadResult r = read_reals(v, 1);
      EXPECT_EQ(r.start, 0);
      EXPECT_EQ(r.items, std::vector<integer>(want.size(), 0));
      EXPECT_EQ(r.finish, 0);
      EXPECT_EQ(v, want);
    }
  }
}

// Every way of typing the damping factor gives the float nearest to the double
// 0.05.
TEST_F(ListIn, DampingFactorSpellings) {
  const float h = static_cast<float>(0.05);
  // Blanks around a value and an explicit sign with a lower-case exponent must give the same
  // float.
  for (const char* text : {"0.05", ".05", "5E-2", "5D-2", "5-2", "  0.05  ", "+5.0e-2"}) {
    SCOPED_TRACE(text);
    reset_io_for_testing();
    feed(std::string(text) + "\n");
    std::vector<float> v = reals(1);
    read_reals(v);
    EXPECT_EQ(v[0], h);
  }
}

struct EndCase {
  const char* name;
  const char* input;
  std::size_t items;
  std::vector<float> stored;
  std::vector<integer> statuses;  // of the do_lio calls made
  // 99 stands for e_rsle not being called, which happens when an item status abandoned the
  // statement.
  integer finish;                 // of e_rsle, or 99 when it is not called
  // -1 means the next statement meets the end of file at its start.
  integer next_start;             // of the next statement's s_rsle (with an end branch)
};

// E.g. "1 2" without a line end finishes with 0 but the next start gets -1, while "1 2," makes
// e_rsle itself return -1, since the trailing comma leaves more list to read before the end.
const EndCase kEndCases[] = {
    {"last row with its line end", "1 2\n", 2, {1, 2}, {0, 0}, 0, 0},
    {"last row without a line end", "1 2", 2, {1, 2}, {0, 0}, 0, -1},
    {"only blanks after the last value", "1 2  \t", 2, {1, 2}, {0, 0}, 0, -1},
    {"trailing comma and no line end", "1 2,", 2, {1, 2}, {0, 0}, -1, -1},
    {"a word after the last value", "1 2 x", 2, {1, 2}, {0, 0}, -1, -1},
    {"more lines to come", "1 2\n3", 2, {1, 2}, {0, 0}, 0, 0},
    {"end of file mid-row", "1 2", 4, {1, 2, U, U}, {0, 0, -1}, 99, -1},
    {"end of file after blank lines", "1 2\n\n\n", 2, {1, 2}, {0, 0}, 0, 0},
    {"repeat cut short by the end", "3*5", 4, {5, U, U, U}, {0, -1}, 99, -1},
};

TEST_F(ListIn, EndOfFileWithEndBranch) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    reset_io_for_testing();
    feed(c.input);
    std::vector<float> v = reals(c.items);
    const ReadResult r = read_reals(v, 1);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(v, c.stored);
    EXPECT_EQ(r.items, c.statuses);
    // The 99 sentinel replaces the finish status when e_rsle was never called.
    EXPECT_EQ(r.finished ? r.finish : 99, c.finish);
    EXPECT_EQ(start(1), c.next_start);
    // A next statement that started with status 0 is still open; clearing the in-progress flag
    // keeps the next case from starting while it is set.
    clear_io_in_progress();
  }
}

TEST_F(ListIn, AtEndMarkStaysWithTheUnit) {
  feed("\n\n");
  std::vector<float> v = reals(1);
  // Blank lines only: the single item meets the end, returns -1, and the unit is marked as being
  // at its end.
  EXPECT_EQ(read_reals(v, 1).items, std::vector<integer>{-1});
  EXPECT_TRUE(unit_at(11).at_end);
  // Later statements meet the end at their start, without reading.
  EXPECT_EQ(start(1), -1);
  // A start that returns -1 leaves no statement in progress, so the second start is not refused as
  // I/O recursion.
  EXPECT_FALSE(io_in_progress());
  EXPECT_EQ(start(1), -1);
}

TEST_F(ListIn, IntegerItems) {
  // 3000000000 and -3000000000 lie outside the integer range and are clamped to INT_MAX and
  // INT_MIN; "2*9" fills the last two elements.
  feed("42 -7 3000000000 -3000000000 2*9\n");
  integer v[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(start(0), 0);
  const integer type = kTypeInteger;
  const integer count = 6;
  // One call reads all 6 elements; the length given is that of one element, the count gives how
  // many.
  EXPECT_EQ(do_lio(&type, &count, reinterpret_cast<char*>(v), sizeof v[0]), 0);
  EXPECT_EQ(e_rsle(), 0);
  const integer want[6] = {42, -7, INT_MAX, INT_MIN, 9, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], want[i]) << i;
}

// A number read for a Real item and repeated into an Integer item is truncated.
TEST_F(ListIn, RepeatedRealIntoIntegerIsTruncated) {
  // -2.75 goes first to the Real item, then the repeat fills the Integer item with -2, cut toward
  // zero rather than rounded down to -3.
  feed("2*-2.75\n");
  float x = 0;
  integer n = 0;
  ASSERT_EQ(start(0), 0);
  EXPECT_EQ(real(x), 0);
  EXPECT_EQ(item(kTypeInteger, reinterpret_cast<char*>(&n), sizeof n), 0);
  EXPECT_EQ(e_rsle(), 0);
  EXPECT_EQ(x, -2.75f);
  EXPECT_EQ(n, -2);
}

TEST_F(ListIn, ArraySectionInOneCall) {
  feed("1 2 3\n");
  float v[3] = {0, 0, 0};
  ASSERT_EQ(start(0), 0);
  const integer type = kTypeReal;
  const integer count = 3;
  EXPECT_EQ(do_lio(&type, &count, reinterpret_cast<char*>(v), sizeof v[0]), 0);
  EXPECT_EQ(e_rsle(), 0);
  EXPECT_EQ(v[2], 3.0f);
}

TEST_F(ListIn, HeaderWords) {
  struct Case {
    const char* name;
    const char* input;
    std::vector<std::string> words;  // as stored, each at its item's length
  };
  const Case cases[] = {
      {"plain words", "time,acc1,acc2\n", {"time     ", "acc1      ", "acc2      "}},
      {"cut to the item", "timestamp_s,acceleration\n", {"timestamp", "accelerati"}},
      {"a blank splits a word", "ti me,acc1\n", {"ti       ", "me        "}},
      {"fewer words go on to the next record",
       "time\nacc1\nacc2 x\n",
       {"time     ", "acc1      ", "acc2      "}},
      {"quoted word", "'Acc 1, NS' \"it's\"\n", {"Acc 1, NS", "it's      "}},
      {"doubled quote", "'it''s'\n", {"it's     "}},
      {"opening quote ends a line", "'\nacc1' x\n", {"acc1     "}},
      {"slash in a word ends the list", "time,ac/c1,acc2\n", {"time     ", "ac        ", "?"}},
      {"digits are a word", "12,1st\n", {"12       ", "1st       "}},
      {"repeated word", "2*acc\n", {"acc      ", "acc       "}},
      {"r* at a line end gives nulls", "2*\nxyz\n", {"?????????", "??????????", "xyz       "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_io_for_testing();
    feed(c.input);
    std::vector<std::string> items;
    for (std::size_t i = 0; i < c.words.size(); ++i) {
      // The first item is 9 characters, the rest 10; '?' marks any item the statement does not
      // touch.
      items.push_back(std::string(i == 0 ? 9 : 10, '?'));
    }
    const ReadResult r = read_words(items);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.items, std::vector<integer>(items.size(), 0));
    EXPECT_EQ(r.finish, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
      // "?" in the table means an item left unchanged, which keeps its 10 question marks.
      const std::string want = c.words[i] == "?" ? std::string(10, '?') : c.words[i];
      EXPECT_EQ(items[i], want) << "item " << i;
    }
  }
}

TEST_F(ListIn, NulInTheFileEndsTheStoredValue) {
  // The explicit length of 8 keeps the NUL in the file; only "ab" reaches the item, which is
  // padded with blanks to its 9 characters.
  feed(std::string("ab\0cd x\n", 8));
  std::vector<std::string> items{std::string(9, '?')};
  read_words(items);
  EXPECT_EQ(items[0], "ab       ");
}

// End of file inside quotes returns -1 even without an end branch; the item is
// unchanged.
TEST_F(ListIn, EndOfFileInQuotes) {
  feed("time,'acc");
  std::string a(9, '?');
  std::string b(10, '?');
  ASSERT_EQ(start(0), 0);
  EXPECT_EQ(item(kTypeCharacter, a.data(), 9), 0);
  // End of file inside the quotes returns -1 though the statement has no end branch, and b keeps
  // its question marks.
  EXPECT_EQ(item(kTypeCharacter, b.data(), 10), -1);
  EXPECT_FALSE(io_in_progress());
  EXPECT_EQ(a, "time     ");
  EXPECT_EQ(b, std::string(10, '?'));
  // e_rsle finds the unit already at its end and returns 0.
  EXPECT_EQ(e_rsle(), 0);  // already at the end: nothing left to skip
}

TEST_F(ListIn, NumbersAllocateNothing) {
  std::string rows;
  for (int r = 0; r < 50; ++r) {
    for (int i = 0; i < 34; ++i) {
      if (i > 0) rows += ',';
      // 50 rows of 34 values; to_string writes six decimals, so the last row's first value is
      // "0.490000".
      rows += std::to_string(r * 0.01 + i * 1.25);
    }
    rows += "\r\n";
  }
  feed(rows);
  // The recorder is installed after the file is written, so only allocations made while reading
  // are counted; a recorded call within the reserved 8 entries would not itself allocate.
  g_realloc_sizes.clear();
  g_realloc_sizes.reserve(8);
  set_char_store_realloc_for_testing(recording_realloc);
  std::vector<float> v = reals(34);
  // Counting must be active, otherwise the zero below would prove nothing.
  ASSERT_TRUE(testsupport::allocations_are_counted());
  const long before = testsupport::allocations();
  integer status = 0;
  // Reading stops at the first non-zero status; the statuses are checked after the loop.
  for (int r = 0; r < 50 && status == 0; ++r) {
    status = start(1);
    // After a failure the remaining items are skipped; the status carries over.
    for (float& x : v) status = status != 0 ? status : real(x);
    if (status == 0) status = e_rsle();
  }
  const long allocations = testsupport::allocations() - before;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(g_realloc_sizes.empty());
  // The last row read, r = 49, has 0.49 as its first value.
  EXPECT_EQ(v[0], static_cast<float>(0.49));
}

TEST_F(ListIn, SwitchesAUnitLastWrittenToReading) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("2.5\n", f);
  std::rewind(f);
  // The unit is marked as last written, so s_rsle must switch it to reading before the first
  // value.
  connect_stream(11, f, "mem", /*last_was_write=*/true);
  std::vector<float> v = reals(1);
  EXPECT_EQ(read_reals(v).start, 0);
  EXPECT_EQ(v[0], 2.5f);
  EXPECT_FALSE(unit_at(11).last_was_write);
}

TEST_F(ListIn, ReportContextNamesTheListRead) {
  feed("1\n");
  std::vector<float> v = reals(1);
  read_reals(v);
  const ReportContext& rc = report_context();
  EXPECT_EQ(rc.unit, 11);
  EXPECT_STREQ(rc.format, "list io");
  // 7 is the length of "list io".
  EXPECT_EQ(rc.format_length, 7);
  EXPECT_TRUE(rc.reading);
  EXPECT_TRUE(rc.formatted);
  EXPECT_TRUE(rc.external);
}

TEST_F(ListIn, UnconnectedUnitIsOpenedAsFortN) {
  testsupport::TempDir dir;
  // getcwd with a null buffer allocates the path with malloc, hence the free at the end.
  char* old_cwd = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  // Unit 12 is not connected, so the READ opens fort.12 in the current directory, the temporary
  // one.
  testsupport::write_file(dir.file("fort.12"), "4.5\n");
  std::vector<float> v = reals(1);
  read_reals(v, 1, 12);
  EXPECT_EQ(v[0], 4.5f);
  // Units are closed while the current directory is still the temporary one, before returning to
  // the old directory.
  reset_io_for_testing();
  ASSERT_EQ(::chdir(old_cwd), 0);
  std::free(old_cwd);
}

// ---------------------------------------------------------------------------------------------
// Failures that end the run: the report's first line is the word and the
// message.

class ListInDeathTest : public ListIn {};

struct DeathCase {
  const char* input;
  // The pattern is anchored at the start of standard error, so the report's first line must come
  // first.
  const char* report;  // regex for the report's first line
};

// Each input aborts a READ without an end branch; an empty file and a file of blank lines both end
// with "list in: end of file".
const DeathCase kNumberDeaths[] = {
    {"abc\n", "^invalid number: incomprehensible list input\r\n"},
    {"E5\n", "^invalid number: incomprehensible list input\r\n"},
    {"1.5E,2\n", "^exponent field: incomprehensible list input\r\n"},
    {"1.5E+\n", "^exponent field: incomprehensible list input\r\n"},
    {"1E123456789\n", "^exponent field: incomprehensible list input\r\n"},
    {"0*1\n", "^bad repetition count: incomprehensible list input\r\n"},
    {"-2*1\n", "^bad repetition count: incomprehensible list input\r\n"},
    {"9999999999*1\n", "^bad repetition count: incomprehensible list input\r\n"},
    {"", "^list in: end of file\r\n"},
    {"\n  \n", "^list in: end of file\r\n"},
};

TEST_F(ListInDeathTest, RealItem) {
  for (const DeathCase& c : kNumberDeaths) {
    SCOPED_TRACE(c.input);
    reset_io_for_testing();
    feed(c.input);
    std::vector<float> v = reals(1);
    EXPECT_EXIT(read_reals(v), testsupport::aborted(), testsupport::stderr_pattern(c.report));
  }
}

TEST_F(ListInDeathTest, FullReportOfAnEmptyRecordFile) {
  SKIP_REPORT_DEATH_TEST_ON_WINDOWS();
  feed("");
  std::vector<std::string> words{std::string(9, ' ')};
#if defined(RESPX_CROSS_TESTS)
  // Without "$" the pattern allows more text after the report.
  const std::string end = "";  // an emulator may add a line of its own after the report
#else
  // "$" requires the report to end after its third line.
  const std::string end = "$";
#endif
  EXPECT_EXIT(
      read_words(words), testsupport::aborted(),
      testsupport::stderr_pattern("^list in: end of file\r\napparent state: unit 11 named mem\r\n"
                                  "last format: list io\r\nlately reading [a-z]+ formatted "
                                  "external IO\r\n" +
                                  end));
}

TEST_F(ListInDeathTest, ConsoleEndOfInput) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // Connected without a name, so the report names the unit as "(unnamed)"; the empty file gives
  // the end at the first value.
  connect_stream(5, f);
  std::vector<float> v = reals(1);
  EXPECT_EXIT(read_reals(v, 0, 5), testsupport::aborted(),
              testsupport::stderr_pattern(
                  "^list in: end of file\r\napparent state: unit 5 \\(unnamed\\)\r\n"));
  std::fclose(f);
}

TEST_F(ListInDeathTest, EndOfFileMidRowWithoutEndBranch) {
  feed("1 2");
  std::vector<float> v = reals(3);
  EXPECT_EXIT(read_reals(v), testsupport::aborted(),
              testsupport::stderr_pattern("^list in: end of file\r\n"));
}

TEST_F(ListInDeathTest, UnitAlreadyAtEnd) {
  feed("1\n");
  std::vector<float> v = reals(2);
  // The end branch lets the second item return -1 and marks the unit at its end.
  EXPECT_EQ(read_reals(v, 1).items, (std::vector<integer>{0, -1}));
  // Without an end branch, a unit already at its end aborts at statement start, under "read
  // start".
  EXPECT_EXIT(start(0), testsupport::aborted(),
              testsupport::stderr_pattern("^read start: end of file\r\n"));
}

TEST_F(ListInDeathTest, IntegerItemRefusesPointAndExponent) {
  for (const char* text : {"1.5\n", "1E3\n", "5-2\n"}) {
    SCOPED_TRACE(text);
    reset_io_for_testing();
    feed(text);
    integer n = 0;
    EXPECT_EXIT(
        {
          start(0);
          item(kTypeInteger, reinterpret_cast<char*>(&n), sizeof n);
        },
        testsupport::aborted(),
        testsupport::stderr_pattern("^invalid integer: read unexpected character\r\n"));
  }
}

// The safe behaviour chosen for a repeat count whose items change kind: the run
// ends.
TEST_F(ListInDeathTest, RepeatIntoAnItemOfAnotherKind) {
  struct Case {
    const char* input;
    integer first;
    integer second;
  };
  // Each repeated value meets an item of another kind on its second use, which ends the run.
  const Case cases[] = {{"2*1.5\n", kTypeReal, kTypeCharacter},
                        {"2*abc\n", kTypeCharacter, kTypeReal},
                        {"2*'7'\n", kTypeCharacter, kTypeInteger}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    reset_io_for_testing();
    feed(c.input);
    char buffer[8];
    EXPECT_EXIT(
        {
          start(0);
          item(c.first, buffer, 4);
          item(c.second, buffer, 4);
        },
        testsupport::aborted(),
        testsupport::stderr_pattern("^bad repetition count: incomprehensible list input\r\n"));
  }
}

// A repeat of nulls leaves both the Real and the character item unchanged, whatever their kinds.
TEST_F(ListIn, RepeatedNullsFitAnyKind) {
  feed("2*,\n");
  float x = 1.0f;
  char word[4] = {'a', 'b', 'c', 'd'};
  ASSERT_EQ(start(0), 0);
  EXPECT_EQ(real(x), 0);
  EXPECT_EQ(item(kTypeCharacter, word, 4), 0);
  EXPECT_EQ(e_rsle(), 0);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(std::string(word, 4), "abcd");
}

TEST_F(ListInDeathTest, StoreAllocationFailures) {
  feed("abc\n");
  std::vector<std::string> words{std::string(9, ' ')};
  // In the death test the recorder is installed inside the statement, so it is in place in the
  // process that reads; index 0 fails the first allocation.
  g_realloc_fail_at = 0;
  EXPECT_EXIT(
      {
        g_realloc_sizes.clear();
        set_char_store_realloc_for_testing(recording_realloc);
        read_words(words);
      },
      testsupport::aborted(), testsupport::stderr_pattern("^no space: out of free space\r\n"));
  reset_io_for_testing();
  feed(std::string(200, 'x') + "\n");
  // 200 characters need the store to grow past 128, so index 1 fails that growth.
  g_realloc_fail_at = 1;
  EXPECT_EXIT(
      {
        g_realloc_sizes.clear();
        set_char_store_realloc_for_testing(recording_realloc);
        read_words(words);
      },
      testsupport::aborted(),
      testsupport::stderr_pattern("^realloc failure: out of free space\r\n"));
}

TEST_F(ListInDeathTest, StatementStartChecks) {
  // Unit numbers 100 and -1 are both refused at start, under "stler".
  EXPECT_EXIT(start(0, 100), testsupport::aborted(),
              testsupport::stderr_pattern("^stler: illegal unit number\r\n"));
  EXPECT_EXIT(start(0, -1), testsupport::aborted(),
              testsupport::stderr_pattern("^stler: illegal unit number\r\n"));

  feed("1\n");
  // The unit is marked unformatted, which a list-directed READ refuses.
  unit_at(11).formatted = false;
  EXPECT_EXIT(start(0), testsupport::aborted(),
              testsupport::stderr_pattern("^lio: unformatted io not allowed\r\n"));

  reset_io_for_testing();
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // A unit marked written last and opened for writing only is refused for reading at start.
  connect_stream(11, f, nullptr, /*last_was_write=*/true);
  unit_at(11).access = kWriteOnly;
  EXPECT_EXIT(start(0), testsupport::aborted(),
              testsupport::stderr_pattern("^read start: can't read file\r\n"));
  reset_io_for_testing();
  std::fclose(f);

  feed("1\n");
  // The first statement is left open; a second start while it runs is refused.
  ASSERT_EQ(start(0), 0);
  EXPECT_EXIT(
      start(0), testsupport::aborted(),
      testsupport::stderr_pattern("^I/O recursion: I/O started while already doing I/O\r\n"));
}

// Only Integer, Real and character items are read; any other type code is
// refused.
TEST_F(ListInDeathTest, UnknownItemType) {
  // Type code 5 is none of Integer, Real or character.
  feed("1\n");
  double d = 0;
  EXPECT_EXIT(
      {
        start(0);
        item(5, reinterpret_cast<char*>(&d), sizeof d);
      },
      testsupport::aborted(), testsupport::stderr_pattern("^list in: bad variable type\r\n"));
}

// A stream that cannot be read reports the platform's message under "list in".
TEST_F(ListInDeathTest, ReadError) {
  SKIP_WITHOUT_POSIX("a read error (EBADF) from a stream open for writing only");
  testsupport::TempDir dir;
  // The stream is opened for writing only, so reading it fails with EBADF.
  std::FILE* f = std::fopen(dir.file("w.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  connect_stream(11, f, "w.txt");
  // The report keeps the platform's message for EBADF under the word "list in".
  const std::string report = std::string("^list in: ") + std::strerror(EBADF) + "\r\n";
  std::vector<float> v = reals(1);
  EXPECT_EXIT(read_reals(v, 1), testsupport::aborted(), testsupport::stderr_pattern(report));
}

}  // namespace
