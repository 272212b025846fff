// Numbers in and out: std::from_chars widened to '+' signs and Fortran exponents, std::to_chars.
#include "gather/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace gather {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// A leading '+' removed, once; nullopt when what follows could not start a number on its own.
std::optional<std::string_view> without_plus(std::string_view text) {
  if (text.empty() || text.front() != '+') return text;
  text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  return text;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
  const std::optional<std::string_view> unsigned_text = without_plus(text);
  if (!unsigned_text || unsigned_text->empty() || unsigned_text->size() > 400) return std::nullopt;
  // from_chars knows only 'e' exponents: a copy with the Fortran letter replaced.
  char number[401];
  const std::size_t size = unsigned_text->size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = (*unsigned_text)[i];
    number[i] = (c == 'd' || c == 'D') ? 'e' : c;
  }
  number[size] = '\0';
  double value = 0;
  const char* end = number + size;
  const auto [stop, error] = std::from_chars(number, end, value, std::chars_format::general);
  if (stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // An underflow is a number all the same (zero or subnormal); only an overflow is refused.
    // strtod reads the same grammar here: from_chars has already accepted all of the text.
    value = std::strtod(number, nullptr);
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;  // nan, inf, infinity, overflow
  return value;
}

std::optional<long long> parse_integer(std::string_view text) {
  const std::optional<std::string_view> unsigned_text = without_plus(text);
  if (!unsigned_text || unsigned_text->empty()) return std::nullopt;
  long long value = 0;
  const char* begin = unsigned_text->data();
  const char* end = begin + unsigned_text->size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

double last_digit_unit(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && is_digit(text[i])) ++i;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) ++decimals;
  }
  long long exponent = 0;
  if (i < text.size() && is_exponent_letter(text[i])) {
    exponent = parse_integer(text.substr(i + 1)).value_or(0);
  }
  return std::pow(10.0, static_cast<double>(exponent - decimals));
}

std::optional<double> fortran_real(std::string_view field, int d) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view text = field.substr(first, field.find_last_not_of(' ') - first + 1);
  std::string mantissa(text);
  std::string exponent;
  bool letter = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const bool sign_after_digit =
        (text[i] == '+' || text[i] == '-') && (is_digit(text[i - 1]) || text[i - 1] == '.');
    if (is_exponent_letter(text[i]) || sign_after_digit) {
      letter = is_exponent_letter(text[i]);
      mantissa = std::string(text.substr(0, i));
      exponent = std::string(text.substr(letter ? i + 1 : i));
      break;
    }
  }
  if (mantissa.find('.') == std::string::npos) {
    // Fw.d reads "12345" as 123.45 for d = 2: the decimal point is implied.
    const std::optional<long long> shift = parse_integer(exponent.empty() ? "0" : exponent);
    if (!shift) return std::nullopt;
    exponent = std::to_string(*shift - d);
  }
  if (exponent.empty()) return parse_number(mantissa);
  const std::optional<long long> power = parse_integer(exponent);
  if (!power) return std::nullopt;
  return parse_number(mantissa + "e" + std::to_string(*power));
}

std::string shortest(float value) {
  if (value == 0.0F) return "0";  // never "-0"
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string shortest(double value) {
  if (value == 0.0) return "0";
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace gather
