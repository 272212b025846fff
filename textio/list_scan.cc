// List value scanning: decimal conversion, repeat counts and the character
// value store.
#include "textio/list_scan.h"

#include <cstdlib>

#include "textio/decimal.h"

namespace textio {
namespace {

void* system_realloc(void* block, std::size_t size) { return std::realloc(block, size); }

StoreRealloc g_realloc = system_realloc;

}  // namespace

double decimal_value(const DecimalDigits& d, std::int64_t exponent_field) {
  int count = d.count;
  std::int64_t exponent = d.exponent + exponent_field;
  // Trailing zeros only lengthen the text: 100 is converted as 1e2.
  while (count > 0 && d.digits[count - 1] == '0') {
    --count;
    ++exponent;
  }
  if (count == 0) return 0.0;  // only zeros: +0 whatever the sign
  // Most values of a record are short: converted exactly without forming the text.
  if (double value = 0; short_decimal_value(d.digits, count, exponent, &value)) {
    return d.negative ? -value : value;
  }

  // "-" 40 digits "e" sign 19 digits NUL fits easily; no allocation per number.
  char text[2 * kMaxSignificantDigits];
  int n = 0;
  if (d.negative) text[n++] = '-';
  for (int i = 0; i < count; ++i) text[n++] = d.digits[i];
  if (exponent != 0) {
    // Written by hand: snprintf would cost as much as the rest of the value.
    text[n++] = 'e';
    if (exponent < 0) text[n++] = '-';
    const std::uint64_t e = exponent < 0 ? 0 - static_cast<std::uint64_t>(exponent)
                                         : static_cast<std::uint64_t>(exponent);
    n += write_digits(e, text + n);
  }
  text[n] = '\0';
  // strtod rounds correctly; beyond the double range it gives a signed infinity
  // or zero (ERANGE, which is no error here).
  return std::strtod(text, nullptr);
}

std::int32_t repeat_count(const DecimalDigits& d) {
  // d.exponent > 0 means digits beyond the 40th were seen; the value is then
  // far too large.
  if (d.negative || d.exponent != 0) return 0;
  std::int64_t r = 0;
  for (int i = 0; i < d.count; ++i) {
    r = r * 10 + (d.digits[i] - '0');
    if (r > INT32_MAX) return 0;
  }
  return static_cast<std::int32_t>(r);
}

CharStore::~CharStore() { release(); }

ScanStatus CharStore::start(std::size_t limit) {
  release();
  limit_ = limit;
  data_ = static_cast<char*>(g_realloc(nullptr, kGrowth));
  if (!data_) return kNoSpace;
  capacity_ = kGrowth;
  return {};
}

ScanStatus CharStore::grow() {
  // Fixed steps alone would copy a value of n bytes n / 128 times over: minutes for a binary
  // file read by mistake as one huge value, wherever realloc moves the block.
  const std::size_t step = capacity_ < kLinearLimit ? kGrowth : capacity_ / 2;
  void* bigger = g_realloc(data_, capacity_ + step);
  if (!bigger) return kReallocFailure;
  data_ = static_cast<char*>(bigger);
  capacity_ += step;
  return {};
}

void CharStore::release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  last_ = '\0';
  last_kept_ = false;
}

void set_char_store_realloc_for_testing(StoreRealloc realloc_fn) {
  g_realloc = realloc_fn ? realloc_fn : system_realloc;
}

}  // namespace textio
