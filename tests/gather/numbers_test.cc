// Tests of the numbers respx_gather reads and writes, the units and their factors, and the text
// helpers the readers and the manifest use.
#include "gather/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "gather/text.h"
#include "gather/units.h"

namespace {

using gather::Unit;

// value is nullopt where parse_number must refuse the text.
struct NumberCase {
  const char* text;
  std::optional<double> value;
};
// The cases cover signs, Fortran D exponents, underflow to zero, and each kind of refusal:
// non-finite values, overflow, trailing junk, doubled or lone signs, empty text, a leading blank,
// hex, and a decimal comma.
constexpr NumberCase kNumbers[] = {
    {"1.5", 1.5},
    {"-.25", -0.25},
    {"+1.5", 1.5},  // from_chars alone refuses the '+'
    {"+.5E+01", 5.0},
    {"1.5D-03", 0.0015},  // Fortran D exponents
    {"-.25d1", -2.5},
    {"1e-400", 0.0},  // an underflow is a number
    {"7", 7.0},
    {"nan", std::nullopt},  // never a sample
    {"-nan", std::nullopt},
    {"inf", std::nullopt},
    {"Infinity", std::nullopt},
    {"1e999", std::nullopt},  // overflow
    {"1.5x", std::nullopt},   // trailing junk
    {"1.5e", std::nullopt},
    {"+-1", std::nullopt},
    {"++1", std::nullopt},
    {"+", std::nullopt},
    {"", std::nullopt},
    {" 1", std::nullopt},  // the callers split at blanks
    {"0x10", std::nullopt},
    {"1,5", std::nullopt},  // no decimal comma
};

TEST(GatherNumbers, ParsesWhatOldFilesHoldAndRefusesTheRest) {
  for (const NumberCase& c : kNumbers) {
    SCOPED_TRACE(c.text);
    // Comparing the optionals checks refusal and value together.
    EXPECT_EQ(gather::parse_number(c.text), c.value);
  }
}

TEST(GatherNumbers, IntegersTakeAPlusSignButNoFraction) {
  EXPECT_EQ(gather::parse_integer("+12"), 12);
  EXPECT_EQ(gather::parse_integer("-4519"), -4519);
  EXPECT_EQ(gather::parse_integer("1.0"), std::nullopt);
  EXPECT_EQ(gather::parse_integer("+-1"), std::nullopt);
  EXPECT_EQ(gather::parse_integer(""), std::nullopt);
}

TEST(GatherNumbers, LastDigitUnit) {
  // Each result is the value of one step in the last printed digit, with the exponent applied:
  // 1.5e-3 ends in tenths of 1e-3, giving 1e-4, and 2.50E+02 ends in hundredths of 1e2, giving 1.
  const std::pair<const char*, double> cases[] = {{"0.0033", 1e-4}, {"12", 1},   {"1.5e-3", 1e-4},
                                                  {"2.50E+02", 1},  {".5", 0.1}, {"-0.010", 1e-3}};
  for (const auto& [text, unit] : cases) {
    SCOPED_TRACE(text);
    EXPECT_DOUBLE_EQ(gather::last_digit_unit(text), unit);
  }
}

TEST(GatherNumbers, FortranFieldsByWidth) {
  struct Case {
    const char* field;
    int d;
    std::optional<double> value;
  };
  // d is the count of implied decimals when a field has no point, so "  12345" with d = 2 reads as
  // 123.45. A sign after the digits starts an exponent, as in 1.5-03. A blank field and a field
  // with two points are refused.
  const Case cases[] = {{"   0.03630", 5, 0.0363},    {"-123.45678", 5, -123.45678},
                        {"  12345", 2, 123.45},       {" 1.5-03", 1, 0.0015},
                        {" 1.5+03", 1, 1500.0},       {"  .1000000D+00", 7, 0.1},
                        {"       ", 5, std::nullopt}, {"  1.2.3", 1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::optional<double> value = gather::fortran_real(c.field, c.d);
    // Presence must match before the values are compared, so an absent value is never
    // dereferenced.
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      EXPECT_DOUBLE_EQ(*value, *c.value);
    }
  }
}

// The record's values must read back as the very floats respx_gather computed: shortest() is
// checked against the parser on random floats of every size.
TEST(GatherNumbers, ShortestTextReadsBackToTheSameFloat) {
  // The fixed seed makes the 20000 samples the same on every run.
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> exponent(-40, 38);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  for (int i = 0; i < 20000; ++i) {
    // Exponents from -40 to 38 reach from float's subnormals up to past its largest value.
    // Products beyond float's range become infinite and are skipped.
    const float value = static_cast<float>(mantissa(random) * std::pow(10.0, exponent(random)));
    if (!std::isfinite(value)) continue;
    const std::string text = gather::shortest(value);
    const std::optional<double> back = gather::parse_number(text);
    ASSERT_TRUE(back) << text;
    // The parsed text is compared as a float: it only has to pick out the same float, not the
    // double the float came from.
    ASSERT_EQ(static_cast<float>(*back), value) << text;
  }
  EXPECT_EQ(gather::shortest(0.1F), "0.1");
  EXPECT_EQ(gather::shortest(-0.0F), "0");
  EXPECT_EQ(gather::shortest(245.31F), "245.31");
  EXPECT_EQ(gather::shortest(0.01), "0.01");
}

TEST(GatherUnits, NamesAndHeaderSpellings) {
  for (const Unit unit : {Unit::gal, Unit::m_s2, Unit::mm_s2, Unit::g}) {
    // Each of the four units survives a round trip through its name.
    EXPECT_EQ(gather::unit_from_name(gather::unit_name(unit)), unit);
  }
  EXPECT_EQ(gather::unit_from_name("cm/s2"), std::nullopt);  // the options take the four names
  const std::pair<const char*, Unit> spellings[] = {
      {"G", Unit::g},           {"gal", Unit::gal},     {"CM/S/S", Unit::gal},
      {"cm/s^2", Unit::gal},    {"cm/sec2", Unit::gal}, {"CM/SEC/SEC", Unit::gal},
      {"cm / s**2", Unit::gal}, {"m/s2", Unit::m_s2},   {"M/S/S", Unit::m_s2},
      {"mm/s^2", Unit::mm_s2}};
  for (const auto& [text, unit] : spellings) {
    SCOPED_TRACE(text);
    EXPECT_EQ(gather::unit_from_text(text), unit);
  }
  // The refused spellings are the empty text, other units (velocity, counts, inches, milli-g), and
  // the whole header phrase rather than the unit inside it.
  for (const char* text : {"", "in/s/s", "counts", "cm/s", "mg", "UNITS OF G"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(gather::unit_from_text(text), std::nullopt);
  }
}

// Each factor is the correctly rounded ratio, so the manifest shows 980.665, not 980.6650000000001.
TEST(GatherUnits, FactorsAreTheExactRatiosRounded) {
  // EXPECT_EQ is used rather than a tolerance, because each factor must be exactly the double
  // nearest the exact ratio.
  EXPECT_EQ(gather::unit_factor(Unit::g, Unit::gal), 980.665);
  EXPECT_EQ(gather::unit_factor(Unit::m_s2, Unit::gal), 100.0);
  EXPECT_EQ(gather::unit_factor(Unit::gal, Unit::mm_s2), 10.0);
  EXPECT_EQ(gather::unit_factor(Unit::g, Unit::m_s2), 9.80665);
  EXPECT_EQ(gather::unit_factor(Unit::g, Unit::mm_s2), 9806.65);
  EXPECT_EQ(gather::unit_factor(Unit::gal, Unit::g), 1.0 / 980.665);
  EXPECT_EQ(gather::unit_factor(Unit::gal, Unit::gal), 1.0);
  EXPECT_EQ(gather::shortest(gather::unit_factor(Unit::g, Unit::gal)), "980.665");
}

TEST(GatherText, LinesEndInLfCrLfOrCr) {
  // The input mixes a byte order mark with all three kinds of line end.
  const std::vector<std::string_view> lines = gather::split_lines(
      "\xEF\xBB\xBF"
      "a\r\nb\nc\rd");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a");  // the byte order mark dropped
  EXPECT_EQ(lines[3], "d");  // a last line without its end
  // An empty line between two others is kept, but a final line end adds no line: "a\n\nb\n" gives
  // a, "", b.
  EXPECT_EQ(gather::split_lines("a\n\nb\n").size(), 3u);
}

TEST(GatherText, FieldsManifestCellsAndCleaning) {
  // Any run of the listed separators splits the text, and empty pieces are dropped.
  const std::vector<std::string_view> f = gather::fields(" 1.0, 2.0;3\t4 ", ",; \t");
  EXPECT_EQ(f, (std::vector<std::string_view>{"1.0", "2.0", "3", "4"}));
  EXPECT_EQ(gather::csv_field("plain"), "plain");
  EXPECT_EQ(gather::csv_field("a,b"), "\"a,b\"");
  // A cell holding a quote is wrapped in quotes, and each inner quote is doubled.
  EXPECT_EQ(gather::csv_field("say \"x\""), "\"say \"\"x\"\"\"");
  // A tab becomes a blank, and a byte that starts no valid UTF-8 sequence becomes '?'.
  EXPECT_EQ(gather::clean_text("A\tB\xff"), "A B?");
  EXPECT_EQ(gather::clean_text("\xC3\xA9t\xC3"), "\xC3\xA9t?");  // é kept, a cut sequence not
  EXPECT_EQ(gather::collapse_blanks("  Record of   x  "), "Record of x");
  EXPECT_TRUE(gather::starts_with_nocase("origin time 2003", "Origin Time"));
}

}  // namespace
