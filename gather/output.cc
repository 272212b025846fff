// The record and manifest texts, and the names they are written under.
#include "gather/output.h"

#include <algorithm>
#include <charconv>

#include "gather/numbers.h"
#include "gather/text.h"

namespace gather {
namespace {

// Both the record and the manifest end their lines with CR LF.
constexpr std::string_view kLineEnd = "\r\n";

// The position of the extension's dot in the file name part of `path`, or npos.
std::size_t extension_dot(const std::string& path) {
  const std::size_t slash = path.find_last_of(kFolderSeparators);
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // The dot must come after the last folder separator and after the first character of the name.
  // So "data.v2/quake" has no extension, and ".hidden" gives ".hidden.waves.txt".
  return dot == std::string::npos || dot <= name ? std::string::npos : dot;
}

}  // namespace

std::string time_text(std::size_t row, double dt) {
  // The rounding to float matches record_text's time column, so the times in the summary and
  // manifest read the same as the record's.
  return shortest(static_cast<float>(static_cast<double>(row) * dt));
}

std::string record_text(const Record& record, std::size_t first) {
  // Columns left from `first`: with 40 columns and first = 33 this is 7, and the other 26 are
  // written as zero.
  const std::size_t count = std::min(kWaves, record.columns.size() - first);
  std::string text = "time(s)";
  for (std::size_t j = 0; j < kWaves; ++j) {
    text += ',';
    text += j < count ? record.columns[first + j].title : "zero";
  }
  text += kLineEnd;
  // This is only a size estimate, to limit reallocation while appending rows.
  text.reserve(text.size() + record.rows * (kWaves * 4 + count * 8 + 12));
  // Each row is put together in a buffer by to_chars, the hot loop of a 33-wave record.
  char row[34 * 32];
  for (std::size_t i = 0; i < record.rows; ++i) {
    char* p = row;
    const float time = static_cast<float>(static_cast<double>(i) * record.dt);
    // Zero is written as "0" directly, so the time of row 0 matches what shortest() prints.
    p = time == 0.0F ? (*p = '0', p + 1) : std::to_chars(p, row + sizeof row, time).ptr;
    for (std::size_t j = 0; j < kWaves; ++j) {
      *p++ = ',';
      const float v = j < count ? record.columns[first + j].values[i] : 0.0F;
      p = v == 0.0F ? (*p = '0', p + 1) : std::to_chars(p, row + sizeof row, v).ptr;  // never -0
    }
    text.append(row, p);
    text += kLineEnd;
  }
  return text;
}

std::string manifest_text(const Record& record, const std::vector<Wave>& waves, std::size_t first,
                          Unit unit) {
  std::string text = std::string(kManifestHeader) + std::string(kLineEnd);
  const std::size_t count = std::min(kWaves, record.columns.size() - first);
  for (std::size_t j = 0; j < count; ++j) {
    const Column& column = record.columns[first + j];
    const Wave& wave = waves[first + j];
    const std::string cells[] = {std::to_string(j + 1),
                                 column.title,
                                 clean_text(wave.source),
                                 std::string(format_name(wave.format)),
                                 wave.station,
                                 wave.component,
                                 wave.event,
                                 std::to_string(wave.values.size()),
                                 shortest(wave.dt),
                                 std::string(unit_name(wave.input_unit)),
                                 shortest(column.factor),
                                 std::string(unit_name(unit)),
                                 shortest(column.pga),
                                 time_text(column.pga_row, record.dt)};
    for (std::size_t k = 0; k < std::size(cells); ++k) {
      if (k > 0) text += ',';
      // csv_field quotes each cell as needed, so titles or names holding commas stay in one cell.
      text += csv_field(cells[k]);
    }
    text += kLineEnd;
  }
  return text;
}

std::string manifest_name(const std::string& output) {
  const std::size_t dot = extension_dot(output);
  return (dot == std::string::npos ? output : output.substr(0, dot)) + ".waves.txt";
}

std::string part_name(const std::string& output, std::size_t part) {
  std::string number = std::to_string(part);
  // Numbers are zero-padded to two digits: part 9 gives "_09", and parts 12 and 100 give "_12" and
  // "_100".
  number = (number.size() < 2 ? "_0" : "_") + number;
  const std::size_t dot = extension_dot(output);
  // A name with no extension gets the number at its end: "quake" becomes "quake_02".
  if (dot == std::string::npos) return output + number;
  return output.substr(0, dot) + number + output.substr(dot);
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of(kFolderSeparators);
  // A path with no folder separator is returned whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace gather
