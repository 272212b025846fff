// Numbers as record files write them, and as respx_gather writes them back.
//
// Reading uses std::from_chars, widened to what old files hold and narrowed to what a record may:
//   parse_number("1.5")     -> 1.5        parse_number("+1.5")   -> 1.5   (from_chars refuses '+')
//   parse_number("1.5D-03") -> 0.0015     parse_number("-.25d1") -> -2.5  (Fortran D exponents)
//   parse_number("nan"), parse_number("inf"), parse_number("1e999"), parse_number("1.5x"),
//   parse_number("+-1"), parse_number("") -> nullopt
//   parse_integer("+12") -> 12;  parse_integer("1.0") -> nullopt
// Writing uses std::to_chars: the shortest text that reads back to the same number.
//   shortest(0.1F) -> "0.1";  shortest(1e-5F) -> "1e-05";  shortest(-0.0F) -> "0"
//   shortest(1.0 / 300) -> "0.0033333333333333335"
#ifndef GATHER_NUMBERS_H_
#define GATHER_NUMBERS_H_

#include <optional>
#include <string>
#include <string_view>

namespace gather {

std::optional<double> parse_number(std::string_view text);
std::optional<long long> parse_integer(std::string_view text);

// The value of one unit in the last digit `text` prints, for a number parse_number accepts:
//   "0.0033" -> 1e-4;  "12" -> 1;  "1.5e-3" -> 1e-4;  "2.50E+02" -> 1;  ".5" -> 0.1
double last_digit_unit(std::string_view text);

// A fixed-width Fortran field read with Fw.d, Ew.d, Dw.d or Gw.d editing: blanks around the
// number are ignored, a number without a decimal point or exponent has d implied decimals, and
// an exponent may omit its letter.
//   fortran_real("   0.03630", 5) -> 0.0363;  fortran_real("  12345", 2) -> 123.45;
//   fortran_real(" 1.5-03", 1) -> 0.0015;  fortran_real("      ", 5) -> nullopt (empty field)
std::optional<double> fortran_real(std::string_view field, int d);

std::string shortest(float value);
std::string shortest(double value);

}  // namespace gather

#endif  // GATHER_NUMBERS_H_
