// Free-format values after a header, checked against the count the header gives.
#include "gather/values.h"

#include <algorithm>

#include "gather/error.h"
#include "gather/numbers.h"
#include "gather/text.h"

namespace gather {

std::vector<double> read_values(const std::vector<std::string_view>& lines, const ValueBlock& block,
                                const std::string& name) {
  std::vector<double> values;
  // The count is the header's claim: room for at most a million values until they are there.
  if (block.expected) values.reserve(std::min<std::size_t>(*block.expected, 1u << 20));
  const std::size_t end = std::min(block.end, lines.size());
  std::size_t last_line = block.first;  // the last line that held a value, for the message
  for (std::size_t i = block.first; i < end; ++i) {
    for_each_field(lines[i], block.separators, [&](std::string_view token) {
      std::optional<double> value;
      if (block.integers) {
        const std::optional<long long> count = parse_integer(token);
        if (count) value = static_cast<double>(*count);
      } else {
        value = parse_number(token);
      }
      if (!value) {
        throw data_error(
            name, static_cast<int>(i + 1),
            "'" + clean_text(token) + "' is not a " + (block.integers ? "whole number" : "number"));
      }
      if (block.expected && values.size() == *block.expected) {
        throw data_error(name, static_cast<int>(i + 1),
                         "more values than " + std::string(block.count_source) + " gives (" +
                             std::to_string(*block.expected) + ")");
      }
      values.push_back(*value);
      last_line = i;
    });
  }
  if (values.empty()) {
    throw data_error(name, static_cast<int>(std::max(end, block.first)),
                     "no values after the header");
  }
  if (block.expected && values.size() < *block.expected) {
    throw data_error(name, static_cast<int>(last_line + 1),
                     std::to_string(values.size()) + " values, fewer than " +
                         std::string(block.count_source) + " gives (" +
                         std::to_string(*block.expected) + ")");
  }
  return values;
}

}  // namespace gather
