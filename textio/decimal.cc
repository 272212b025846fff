// Exact decimal conversions: fixed-point text of a double, and short decimal numbers to double.
#include "textio/decimal.h"

#include <bit>

namespace textio {
namespace {

constexpr std::uint64_t kPow10[] = {1ull,
                                    10ull,
                                    100ull,
                                    1000ull,
                                    10000ull,
                                    100000ull,
                                    1000000ull,
                                    10000000ull,
                                    100000000ull,
                                    1000000000ull,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull};

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

__extension__ typedef unsigned __int128 u128;  // GCC and Clang on 64-bit targets

}  // namespace

int fixed_decimal(double value, int d, char* out) {
  if (!(value >= 0.0 && value < 1e15) || d < 0 || d > 9) return -1;
  // value = m * 2^e exactly; value * 10^d = m * 10^d / 2^-e, rounded to an integer, ties to even.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int shift = biased == 0 ? 1074 : 1075 - biased;  // > 0: value < 1e15 < 2^50

  const u128 scaled = static_cast<u128>(m) * kPow10[d];  // below 2^83
  u128 q = 0;
  if (shift < 127) {
    q = scaled >> shift;
    const u128 remainder = scaled - (q << shift);
    const u128 half = static_cast<u128>(1) << (shift - 1);
    if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
  }  // else scaled < 2^83 <= half: rounds to 0

  const auto whole = static_cast<std::uint64_t>(q / kPow10[d]);
  const auto part = static_cast<std::uint64_t>(q % kPow10[d]);
  int n = write_digits(whole, out);
  out[n++] = '.';
  for (int i = d - 1; i >= 0; --i) out[n++] = static_cast<char>('0' + part / kPow10[i] % 10);
  return n;
}

bool short_decimal_value(const char* digits, int count, std::int64_t exponent, double* value) {
  if (count > 15 || exponent < -22 || exponent > 22) return false;
  std::uint64_t m = 0;
  for (int i = 0; i < count; ++i) m = m * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  // m < 10^15 < 2^53 and the power of ten are exact, so one correctly rounded operation gives the
  // double nearest to the decimal number, which is what strtod gives.
  const auto exact = static_cast<double>(m);
  *value = exponent >= 0 ? exact * kExactPow10[exponent] : exact / kExactPow10[-exponent];
  return true;
}

int write_digits(std::uint64_t value, char* out) {
  char reversed[20];
  int k = 0;
  do {
    reversed[k++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  int n = 0;
  while (k > 0) out[n++] = reversed[--k];
  return n;
}

}  // namespace textio
