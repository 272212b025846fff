// Fuzz target: list-directed READ statements of Real, Integer and character items on arbitrary
// bytes.
//
// Input: a plan, then the bytes of the file that unit 11 reads.
//   byte 0         bits 0-2: items per statement - 1; bit 3: the statements have an end branch
//   1 byte a item  type (Integer, Real, character), element count 1..3
//   1 byte a item  character length 0..40 (character items only)
//   the rest       the file
// Statements are run as the program runs them: with an end branch, the first non-zero status
// abandons the statement and the reading stops; without one, every status is ignored and the
// calls go on, until the end of the file ends the run with its report.
//
// Findings besides crashes, overruns and leaks: a report other than the ones list-directed
// input gives for bad input or an end of file, a statement that ends with I/O still marked in
// progress, and the exact short decimal conversion (decimal.h) disagreeing with strtod.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "textio/decimal.h"
#include "textio/io.h"
#include "textio/unit.h"

namespace {

using fuzzsupport::Bytes;
using fuzzsupport::FatalEnd;
using fuzzsupport::finding;
using fuzzsupport::FuzzRun;
using textio::integer;

constexpr int kMaxStatements = 64;

struct PlannedItem {
  integer type;
  integer count;
  textio::ftnlen length;            // bytes per element
  std::unique_ptr<char[]> storage;  // exactly count * length bytes: overruns are caught
};

bool expected_report(const FatalEnd& end) {
  struct Report {
    int n;
    const char* word;
  };
  static constexpr Report kExpected[] = {
      {-1, "list in"},         {-1, "read start"},      {112, "bad repetition count"},
      {112, "exponent field"}, {112, "invalid number"}, {115, "invalid integer"},
  };
  for (const Report& r : kExpected) {
    if (end.n == r.n && end.word == r.word) return true;
  }
  return false;
}

// Runs one statement; returns false when the reading is over (an end branch was taken).
bool run_statement(std::vector<PlannedItem>& items, integer end) {
  const textio::cilist list{.unit = 11, .end = end};
  if (textio::s_rsle(&list) != 0) return false;  // only with an end branch
  for (PlannedItem& item : items) {
    if (textio::do_lio(&item.type, &item.count, item.storage.get(), item.length) != 0 && end) {
      return false;
    }
  }
  const integer status = textio::e_rsle();
  if (textio::io_in_progress()) finding("I/O still in progress after e_rsle");
  return status == 0 || !end;
}

// The exact short decimal-to-double conversion gives strtod's double wherever it answers. The
// digits and the exponent come from the file's first bytes.
void check_short_decimal(const std::uint8_t* data, std::size_t size) {
  char digits[16];
  const int count = static_cast<int>(size < 16 ? size : 16);
  for (int i = 0; i < count; ++i) digits[i] = static_cast<char>('0' + data[i] % 10);
  const std::int64_t exponent = size > 16 ? data[16] % 47 - 23 : 0;
  double fast = 0;
  if (!textio::short_decimal_value(digits, count, exponent, &fast)) return;
  const std::string text =
      std::string(digits, static_cast<std::size_t>(count)) + "e" + std::to_string(exponent);
  const double slow = std::strtod(text.c_str(), nullptr);
  if (std::memcmp(&fast, &slow, sizeof fast) != 0) finding("short_decimal_value differs", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const std::uint8_t flags = in.byte();
  const int item_count = (flags & 7) + 1;
  const integer end = (flags >> 3) & 1;

  std::vector<PlannedItem> items;
  for (int i = 0; i < item_count; ++i) {
    const std::uint8_t b = in.byte();
    PlannedItem item;
    item.type = b % 3 == 0 ? textio::kTypeInteger
                           : (b % 3 == 1 ? textio::kTypeReal : textio::kTypeCharacter);
    item.count = (b / 3) % 3 + 1;
    item.length = item.type == textio::kTypeCharacter ? in.byte() % 41 : 4;
    const auto bytes = static_cast<std::size_t>(item.count * item.length);
    item.storage.reset(new char[bytes > 0 ? bytes : 1]);
    std::memset(item.storage.get(), 0, bytes > 0 ? bytes : 1);
    items.push_back(std::move(item));
  }

  check_short_decimal(in.rest(), in.left());
  FuzzRun run;
  FuzzRun::connect_input(11, in.rest(), in.left(), "record.csv");
  try {
    for (int s = 0; s < kMaxStatements; ++s) {
      if (!run_statement(items, end)) break;
    }
  } catch (const FatalEnd& report) {
    if (!expected_report(report)) {
      finding("unexpected report", std::to_string(report.n) + " " + report.word);
    }
  }
  return 0;
}
