// Fuzz target: format texts parsed and applied by formatted WRITE and READ statements, and F
// editing of arbitrary values.
//
// Input:
//   byte 0        bit 0: a READ (else a WRITE)
//   format text   up to the first NUL byte (no NUL: all the rest, and no items)
//   items         WRITE: until the bytes run out, each a kind byte and then
//                   Real: 4 bytes, double: 8 bytes, character: a length byte (0..40) and the bytes,
//                   odd: an item of 2 bytes (F refuses it);
//                 with a width byte and a digits byte for the F check below (Real and double)
//                 READ: an item count byte (1..8), a length byte per item (0..40), and the rest
//                 is the file that unit 11 reads
// The format text sits in a buffer of exactly its length and a NUL, so that a parser reading
// past the NUL is caught.
//
// Findings besides crashes, overruns and leaks: a report other than the ones formatted
// statements give, a compiled format that breaks its own invariants, a statement still in
// progress after its end, an F field that is not w characters or does not show the value to
// d decimals (or all asterisks exactly when the text does not fit), and the exact short
// conversion (decimal.h) giving another text than "%#.*f".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "textio/decimal.h"
#include "textio/format.h"
#include "textio/format_parse.h"
#include "textio/io.h"
#include "textio/record_buffer.h"
#include "textio/unit.h"

namespace {

using fuzzsupport::Bytes;
using fuzzsupport::FatalEnd;
using fuzzsupport::finding;
using fuzzsupport::FuzzRun;
using textio::integer;

constexpr std::size_t kMaxItems = 128;

struct Item {
  std::unique_ptr<char[]> storage;  // exactly `length` bytes (at least 1 allocated)
  textio::ftnlen length;
};

Item make_item(std::size_t length) {
  Item item{std::unique_ptr<char[]>(new char[length > 0 ? length : 1]),
            static_cast<textio::ftnlen>(length)};
  std::memset(item.storage.get(), ' ', length > 0 ? length : 1);
  return item;
}

// The compiled format keeps its own promises: at most 300 operations, every group's loop and the
// reversion point inside the table, every literal inside the text.
void check_compiled(const char* text) {
  static textio::CompiledFormat compiled;
  const textio::ParseStatus status = textio::parse_format(text, compiled);
  const int report_length = textio::format_report_length(text);
  if (report_length < 0 || static_cast<std::size_t>(report_length) > std::strlen(text)) {
    finding("report length beyond the text");
  }
  if (status != textio::ParseStatus::ok) return;
  if (compiled.count < 2 || compiled.count > textio::kMaxFormatOps) finding("operation count");
  const auto text_length = static_cast<long>(std::strlen(text));
  for (int i = 0; i < compiled.count; ++i) {
    const textio::FormatItem& op = compiled.items[i];
    switch (op.op) {
      case textio::FormatOp::close:
        if (op.n < 0 || op.n > i) finding("group loop outside the group");  // "()" loops on itself
        break;
      case textio::FormatOp::final:
        if (i != compiled.count - 1 || op.n < 0 || op.n >= compiled.count)
          finding("reversion point");
        break;
      case textio::FormatOp::literal:
        if (op.n < 1 || op.d < 0 || op.n + op.d >= text_length) finding("literal outside the text");
        break;
      default:
        break;
    }
  }
}

// The exact short conversion gives "%#.*f"'s text wherever it answers.
void check_fixed_decimal(double value, int d) {
  char fast[48];
  const int n = textio::fixed_decimal(value, d, fast);
  if (n < 0) return;
  char slow[400];
  const int m = std::snprintf(slow, sizeof slow, "%#.*f", d, value);
  if (n != m || std::memcmp(fast, slow, static_cast<std::size_t>(n)) != 0) {
    finding("fixed_decimal differs from %#.*f", std::string(slow, static_cast<std::size_t>(m)));
  }
}

// Fw.d of `value` against what it must show.
void check_f(double value, int w, int d) {
  check_fixed_decimal(std::fabs(value), d % 12);
  const std::string field = textio::write_f(value, w, d);
  if (field.size() != static_cast<std::size_t>(w)) finding("F field width");
  if (field.find_first_not_of('*') == std::string::npos) {
    // Asterisks only when the text, with its sign, needs more than w characters even after the
    // leading zero is dropped. Check with a field wide enough for any double.
    if (w == 0) return;
    const std::string wide = textio::write_f(value, 400 + d, d);
    const std::size_t start = wide.find_first_not_of(' ');
    std::size_t needed = wide.size() - start;
    const std::size_t zero = wide.find("0.");
    if (zero == start || (zero == start + 1 && wide[start] == '-')) --needed;
    if (needed <= static_cast<std::size_t>(w)) finding("asterisks for a text that fits", field);
    return;
  }
  const std::size_t start = field.find_first_not_of(' ');
  const std::string text = field.substr(start);
  if (text.find(' ') != std::string::npos) finding("blank inside an F field", field);
  if (std::isnan(value)) return;
  if (std::isinf(value)) {
    if (text.find("inf") == std::string::npos) finding("infinity text", field);
    if ((text[0] == '-') != (value < 0)) finding("infinity sign", field);
    return;
  }
  const bool minus = text[0] == '-';
  if (minus && !(value < 0)) finding("minus sign on a value that is not negative", field);
  const bool nonzero = text.find_first_of("123456789") != std::string::npos;
  if (nonzero && value < 0 && !minus) finding("negative value without its sign", field);
  if (!nonzero && minus) finding("a minus sign on zero", field);
  // The field shows the value rounded to d decimals.
  const double shown = std::strtod(text.c_str(), nullptr);
  const double half_unit = d <= 300 ? 0.5 * std::pow(10.0, -d) : 1e-300;
  if (std::fabs(shown - value) > half_unit * (1 + 1e-9) + std::fabs(value) * 1e-15) {
    finding("F field does not show the value", field);
  }
}

bool expected_report(const FatalEnd& end, const char* format) {
  if (end.n == 0) return end.word == format;  // too complicated, or F met by a READ: abort path
  struct Report {
    int n;
    const char* word;
  };
  static constexpr Report kExpected[] = {
      {100, "startio"},   {100, "bad string"},     {100, "fmt"}, {117, "fmt"}, {-1, "fmt"},
      {-1, "read start"}, {113, "malloc failure"},
  };
  for (const Report& r : kExpected) {
    if (end.n == r.n && end.word == r.word) return true;
  }
  return false;
}

void run_write(const char* format, std::vector<Item>& items) {
  textio::connect_stream(11, FuzzRun::sink(), nullptr, true);
  const textio::cilist list{.unit = 11, .format = format};
  const integer one = 1;
  textio::s_wsfe(&list);
  for (Item& item : items) textio::do_fio(&one, item.storage.get(), item.length);
  textio::e_wsfe();
}

void run_read(const char* format, std::vector<Item>& items, Bytes& in) {
  FuzzRun::connect_input(11, in.rest(), in.left(), "names.txt");
  const textio::cilist list{.unit = 11, .format = format};
  const integer one = 1;
  textio::s_rsfe(&list);
  for (Item& item : items) textio::do_fio(&one, item.storage.get(), item.length);
  textio::e_rsfe();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const bool reading = (in.byte() & 1) != 0;

  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(in.rest(), 0, in.left()));
  const std::size_t format_length = nul ? static_cast<std::size_t>(nul - in.rest()) : in.left();
  std::unique_ptr<char[]> format(new char[format_length + 1]);
  std::memcpy(format.get(), in.rest(), format_length);
  format[format_length] = '\0';
  in.skip(format_length + 1);
  check_compiled(format.get());

  std::vector<Item> items;
  if (reading) {
    const int count = in.byte() % 8 + 1;
    for (int i = 0; i < count; ++i) items.push_back(make_item(in.byte() % 41));
  } else {
    while (in.left() > 0 && items.size() < kMaxItems) {
      const int kind = in.byte() % 4;
      if (kind == 0 || kind == 1) {
        Item item = make_item(kind == 0 ? 4 : 8);
        in.copy(item.storage.get(), static_cast<std::size_t>(item.length));
        const int w = in.byte() % 48;
        const int digits = in.byte();
        const int d = digits < 200 ? digits % 24 : digits + 200;  // some above 344
        double value;
        if (kind == 0) {
          float real;
          std::memcpy(&real, item.storage.get(), sizeof real);
          value = static_cast<double>(real);
        } else {
          std::memcpy(&value, item.storage.get(), sizeof value);
        }
        check_f(value, w, d);
        items.push_back(std::move(item));
      } else if (kind == 2) {
        Item item = make_item(in.byte() % 41);
        in.copy(item.storage.get(), static_cast<std::size_t>(item.length));
        items.push_back(std::move(item));
      } else {
        items.push_back(make_item(2));
      }
    }
  }

  FuzzRun run;
  try {
    if (reading) {
      run_read(format.get(), items, in);
    } else {
      run_write(format.get(), items);
    }
    if (textio::io_in_progress()) finding("I/O still in progress after the end call");
  } catch (const FatalEnd& report) {
    if (!expected_report(report, format.get())) {
      finding("unexpected report", std::to_string(report.n) + " " + report.word);
    }
  }
  return 0;
}
