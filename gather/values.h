// The free-format values that follow a header: numbers separated by blanks (and whatever else a
// layout allows), any number to a line, up to the end of the file.
//
//   lines {"hdr", "1 2 3", "4 5"}, first 1 -> {1, 2, 3, 4, 5}
//   a token that is not a number (parse_number) -> "NAME:LINE: 'x' is not a number"
//   with integers: "1.5" -> "NAME:LINE: '1.5' is not a whole number"
//   no value at all -> "NAME:LINE: no values after the header"
//   expected 4, five values -> "NAME:3: more values than COUNT_SOURCE gives (4)"
//   expected 6, five values -> "NAME:3: 5 values, fewer than COUNT_SOURCE gives (6)"
#ifndef GATHER_VALUES_H_
#define GATHER_VALUES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gather {

struct ValueBlock {
  std::size_t first = 0;  // index into the lines of the first line to read
  std::size_t end = 0;    // index one past the last line to read
  std::string_view separators = " \t";
  std::optional<std::size_t> expected{};  // the count the header gives, if it gives one
  std::string_view count_source = "";     // where that count comes from ("NPTS", "NDATA")
  bool integers = false;                  // whole numbers only (counts)
};

std::vector<double> read_values(const std::vector<std::string_view>& lines, const ValueBlock& block,
                                const std::string& name);

}  // namespace gather

#endif  // GATHER_VALUES_H_
