// A file's layout recognised from its content, and the reader for each layout.
#include <vector>

#include "gather/numbers.h"
#include "gather/readers.h"
#include "gather/text.h"

namespace gather {
namespace {

// Characters any of which separates two values on a line of a columns file: comma, semicolon,
// space and tab.
constexpr std::string_view kColumnSeparators = ",; \t";

// True only when there is at least one value and every value parses as a number; an empty or blank
// line gives false.
bool all_numbers(const std::vector<std::string_view>& values) {
  for (const std::string_view value : values) {
    if (!parse_number(value)) return false;
  }
  return !values.empty();
}

// Decides on the first line whose values are all numbers; text lines before it, such as a header,
// are passed over. That line must hold one or two values: "0.005 12.5" makes a columns file, while
// "0.005 12.5 3.1" rejects the file without looking at later lines.
bool looks_like_columns(const std::vector<std::string_view>& lines) {
  for (const std::string_view line : lines) {
    const std::vector<std::string_view> values = fields(line, kColumnSeparators);
    if (all_numbers(values)) return values.size() <= 2;
  }
  return false;
}

}  // namespace

std::string_view format_name(Format format) {
  switch (format) {
    case Format::at2:
      return "at2";
    case Format::knet:
      return "knet";
    case Format::cosmos:
      return "cosmos";
    case Format::esm:
      return "esm";
    case Format::columns:
      return "columns";
  }
  // Reached only by a value outside the listed cases.
  return "columns";
}

std::optional<Format> detect_format(std::string_view content) {
  // The signatures lie in the first lines; a columns file's numbers start within its first
  // thousand (a longer text header is not a columns file).
  constexpr std::size_t kLinesLooked = 1000;
  std::size_t cut = 0;
  // Afterwards `cut` ends just after the thousandth line break, or at the end of shorter content,
  // so at most the first thousand lines are split.
  for (std::size_t n = 0; n < kLinesLooked && cut < content.size(); ++n) {
    const std::size_t lf = content.find('\n', cut);
    cut = lf == std::string_view::npos ? content.size() : lf + 1;
  }
  const std::vector<std::string_view> lines = split_lines(content.substr(0, cut));
  const auto line = [&](std::size_t number) {
    return number <= lines.size() ? lines[number - 1] : std::string_view();
  };
  // The tests run in order and the first match wins, and columns come last, since a file of
  // another layout may also hold lines of one or two numbers.
  if (starts_with_nocase(line(1), "Origin Time")) return Format::knet;
  if (starts_with_nocase(line(1), "EVENT_NAME:")) return Format::esm;
  if (find_nocase(line(1), "(Format v") != std::string_view::npos &&
      find_nocase(line(1), "text lines") != std::string_view::npos) {
    return Format::cosmos;
  }
  if (find_nocase(line(3), "UNITS OF") != std::string_view::npos ||
      find_nocase(line(4), "NPTS") != std::string_view::npos) {
    return Format::at2;
  }
  if (looks_like_columns(lines)) return Format::columns;
  return std::nullopt;
}

Wave read_as(Format format, std::string_view content, const std::string& name,
             const ColumnsOptions& options) {
  switch (format) {
    case Format::at2:
      return read_at2(content, name);
    case Format::knet:
      return read_knet(content, name);
    case Format::cosmos:
      return read_cosmos(content, name);
    case Format::esm:
      return read_esm(content, name);
    case Format::columns:
      return read_columns(content, name, options);
  }
  return read_columns(content, name, options);
}

}  // namespace gather
