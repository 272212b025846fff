// Tests of the exact decimal conversions: the same text as "%#.*f", the same value as strtod.
#include "textio/decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

std::string fixed(double value, int d) {
  char out[48];
  const int n = textio::fixed_decimal(value, d, out);
  return n < 0 ? "<none>" : std::string(out, static_cast<std::size_t>(n));
}

// The "#" flag keeps the decimal point when d is 0, so 2.5 at d 0 gives "2.", which is the form
// fixed_decimal writes.
std::string printf_fixed(double value, int d) {
  char out[400];
  std::snprintf(out, sizeof out, "%#.*f", d, value);
  return out;
}

struct FixedCase {
  double value;
  int d;
  const char* text;
};

TEST(FixedDecimal, Examples) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const FixedCase cases[] = {
      {0.125, 2, "0.12"},  // a tie: to even
      {0.375, 2, "0.38"},  // a tie: to even, upwards
      {2.5, 0, "2."},      // the point stays
      {3.5, 0, "4."},
      {15.0, 4, "15.0000"},
      {0.0, 2, "0.00"},
      {tiny, 9, "0.000000000"},
      {static_cast<double>(0.05f), 4, "0.0500"},
      {static_cast<double>(12345.678f), 2, "12345.68"},
      {static_cast<double>(123456.7f), 2, "123456.70"},
      {999999999999999.875, 0, "1000000000000000."},
      {0.00499999, 2, "0.00"},
      {1e15, 2, "<none>"},
      {-1.0, 2, "<none>"},
      {std::nan(""), 2, "<none>"},
      {std::numeric_limits<double>::infinity(), 2, "<none>"},
      {1.0, 10, "<none>"},
  };
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed(c.value, c.d), c.text);
  }
}

TEST(FixedDecimal, AgreesWithPrintfOnFloatsOfEveryMagnitude) {
  // A fixed seed makes every run draw the same values, so a failure can be reproduced.
  std::mt19937_64 random(20261212);
  for (int i = 0; i < 300000; ++i) {
    // Any non-negative finite float below 1e15, by its bits, so every exponent is met.
    const auto bits = static_cast<std::uint32_t>(random() % 0x5A5E0000u);
    const double value = static_cast<double>(std::bit_cast<float>(bits));
    // fixed_decimal refuses values of 1e15 and above, as Examples shows for 1e15 itself, so those
    // values are not compared.
    if (value >= 1e15) continue;
    const int d = static_cast<int>(random() % 10);
    ASSERT_EQ(fixed(value, d), printf_fixed(value, d)) << value << " d=" << d;
  }
}

TEST(FixedDecimal, AgreesWithPrintfOnExactTies) {
  // k/2^n with n <= 9 lies exactly halfway between two d-decimal results for some d.
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    const int n = static_cast<int>(random() % 10);
    // The value is k/2^n. With k = 1 and n = 3 it is 0.125, which at d = 2 lies exactly halfway
    // between 0.12 and 0.13.
    const double value = std::ldexp(static_cast<double>(random() % 100000000), -n);
    const int d = static_cast<int>(random() % 10);
    ASSERT_EQ(fixed(value, d), printf_fixed(value, d)) << value << " d=" << d;
  }
}

TEST(ShortDecimal, AgreesWithStrtod) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 300000; ++i) {
    // The inputs have one to 15 digits and an exponent from -22 to 22. These stay inside the
    // limits that LeavesLongOrFarNumbersToStrtod shows being refused: 16 digits, or an exponent of
    // 23 or -23.
    const int count = 1 + static_cast<int>(random() % 15);
    std::string digits;
    for (int k = 0; k < count; ++k) digits += static_cast<char>('0' + random() % 10);
    const auto exponent = static_cast<std::int64_t>(random() % 45) - 22;
    double value = 0;
    ASSERT_TRUE(textio::short_decimal_value(digits.data(), count, exponent, &value));
    const std::string text = digits + "e" + std::to_string(exponent);
    // Comparing bit patterns rather than doubles catches any difference, even in the last bit.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value),
              std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)))
        << text;
  }
}

TEST(ShortDecimal, LeavesLongOrFarNumbersToStrtod) {
  double value = -1;
  EXPECT_FALSE(textio::short_decimal_value("1234567890123456", 16, 0, &value));
  EXPECT_FALSE(textio::short_decimal_value("1", 1, 23, &value));
  EXPECT_FALSE(textio::short_decimal_value("1", 1, -23, &value));
  // A refused conversion must leave the output untouched, so value still holds its starting -1.
  EXPECT_EQ(value, -1);
}

}  // namespace
