// Exact decimal conversions for the common short cases, far cheaper than the C library's general
// routines and giving the same results; anything else is left to those routines.
//
//   fixed_decimal(0.125, 2, out)  -> "0.12"   (the exact binary value, ties to even, as "%#.*f")
//   fixed_decimal(15.0, 4, out)   -> "15.0000"
//   fixed_decimal(2.5, 0, out)    -> "2."     (the point is always written)
//   short_decimal_value("123", 3, -2) -> 1.23 (the double nearest 123e-2, as strtod gives it)
//   write_digits(12000, out)      -> "12000"  (decimal digits, no sign, no leading zeros)
#ifndef TEXTIO_DECIMAL_H_
#define TEXTIO_DECIMAL_H_

#include <cstdint>

namespace textio {

// Writes the value, which must not be negative, rounded to d decimals as "%#.*f" writes it, into
// out (room for 40 characters) and returns its length. Returns -1, writing nothing, for what it
// does not handle: d above 9, values of 1e15 or more, NaN and infinities.
int fixed_decimal(double value, int d, char* out);

// The double nearest to the decimal number digits[0..count) x 10^exponent (digits '0'..'9', no
// sign). Stores it in *value and returns true when the number is short enough to be converted
// exactly by one correctly rounded operation (at most 15 digits, |exponent| at most 22); returns
// false otherwise, leaving the conversion to strtod.
bool short_decimal_value(const char* digits, int count, std::int64_t exponent, double* value);

// Writes the decimal digits of `value` into out (room for 20 characters; "0" for zero) and
// returns how many.
int write_digits(std::uint64_t value, char* out);

}  // namespace textio

#endif  // TEXTIO_DECIMAL_H_
