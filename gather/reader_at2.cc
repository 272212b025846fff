// PEER NGA AT2 reader.
//
// Layout (the record files of the PEER Ground Motion Database, NGA-West1 and NGA-West2), as public
// code that reads and writes it has it: a MATLAB reader of NGA records (fn_reformat_NGA_gm),
// converters that write AT2 from the NZ ground-motion database and from ESM, and a test suite
// that writes both dialects of line 4:
//
//   1  PEER NGA STRONG MOTION DATABASE RECORD                 free text
//   2  Imperial Valley-02, 5/19/1940, El Centro Array #9, 180   event[, date], station, component
//   3  ACCELERATION TIME SERIES IN UNITS OF G                 (older: ...TIME HISTORY IN UNITS OF
//   G) 4  NPTS=   7814, DT=   .0050 SEC,                          NGA-West2
//      4164    0.0100    NPTS, DT                             older files
//   5… -.1234567E-02  .2345678E-02 ...                        free format, 5 to a line, the last
//                                                             line may be short
//
// dt: DT on line 4, in seconds. Unit: the words after "UNITS OF" on line 3 (G in every PEER file;
// gal, cm/s2 and m/s2 are read too). Count: NPTS on line 4; fewer or more values is an error.
// Line 2 is split at its commas from the right: the last field is the component, the one before
// the station, the rest (event, and date where given) the event, since event names hold commas.
#include <string>
#include <vector>

#include "gather/error.h"
#include "gather/numbers.h"
#include "gather/readers.h"
#include "gather/text.h"
#include "gather/values.h"

namespace gather {
namespace {

constexpr int kHeaderLines = 4;

struct Count {
  long long npts = 0;
  double dt = 0;
};

// The token that follows "KEY=" (blanks allowed around '='), up to a blank, comma or letter.
std::optional<std::string_view> after_key(std::string_view line, std::string_view key) {
  std::size_t at = find_nocase(line, key);
  while (at != std::string_view::npos) {
    std::size_t i = at + key.size();
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '=') {
      ++i;
      while (i < line.size() && line[i] == ' ') ++i;
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != ',' && line[end] != '\t' &&
             !(line[end] >= 'A' && line[end] <= 'Z' && line[end] != 'E' && line[end] != 'D') &&
             !(line[end] >= 'a' && line[end] <= 'z' && line[end] != 'e' && line[end] != 'd')) {
        ++end;
      }
      return line.substr(i, end - i);
    }
    at = find_nocase(line, key, at + 1);
  }
  return std::nullopt;
}

// Line 4 in either dialect.
std::optional<Count> parse_count_line(std::string_view line) {
  Count count;
  const std::optional<std::string_view> npts = after_key(line, "NPTS");
  const std::optional<std::string_view> dt = after_key(line, "DT");
  if (npts && dt) {
    const std::optional<long long> n = parse_integer(*npts);
    const std::optional<double> step = parse_number(*dt);
    if (!n || !step) return std::nullopt;
    return Count{*n, *step};
  }
  // "4164    0.0100    NPTS, DT": two numbers, then the words that name them.
  const std::vector<std::string_view> words = fields(line, " \t,");
  if (words.size() == 4 && upper(words[2]) == "NPTS" && upper(words[3]) == "DT") {
    const std::optional<long long> n = parse_integer(words[0]);
    const std::optional<double> step = parse_number(words[1]);
    if (!n || !step) return std::nullopt;
    return Count{*n, *step};
  }
  return std::nullopt;
}

void read_identity(std::string_view line, Wave& wave) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma = line.find(',');; comma = line.find(',', start)) {
    parts.push_back(collapse_blanks(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 3) {
    wave.event = collapse_blanks(line);
    return;
  }
  wave.component = parts.back();
  wave.station = parts[parts.size() - 2];
  for (std::size_t i = 0; i + 2 < parts.size(); ++i) {
    wave.event += (i > 0 ? ", " : "") + parts[i];
  }
}

Unit read_unit(std::string_view line, const std::string& name) {
  if (find_nocase(line, "ACCELERATION") == std::string_view::npos) {
    throw data_error(name, 3,
                     "not an acceleration record (line 3 is \"" + clean_text(trim(line)) + "\")");
  }
  const std::size_t at = find_nocase(line, "UNITS OF");
  if (at == std::string_view::npos) {
    throw data_error(name, 3, "no \"UNITS OF\" on line 3, which gives the unit");
  }
  const std::string_view text = trim(line.substr(at + 8));
  const std::vector<std::string_view> words = fields(text, " \t,");
  const std::optional<Unit> unit = words.empty() ? std::nullopt : unit_from_text(words[0]);
  if (!unit) {
    throw data_error(
        name, 3, "unit \"" + clean_text(text) + "\" is not one of g, gal (cm/s2), m/s2 and mm/s2");
  }
  return *unit;
}

}  // namespace

Wave read_at2(std::string_view content, const std::string& name) {
  const std::vector<std::string_view> lines = split_lines(content);
  if (lines.size() < kHeaderLines) {
    throw data_error(name, static_cast<int>(lines.size()),
                     "the file ends within the 4 header lines of an AT2 file");
  }
  Wave wave;
  wave.source = name;
  wave.format = Format::at2;
  read_identity(lines[1], wave);
  wave.input_unit = read_unit(lines[2], name);
  const std::optional<Count> count = parse_count_line(lines[3]);
  if (!count) {
    throw data_error(name, 4,
                     "line 4 gives neither \"NPTS= n, DT= dt SEC\" nor \"n dt NPTS, DT\": \"" +
                         clean_text(trim(lines[3])) + "\"");
  }
  if (count->npts < 1 || !(count->dt > 0)) {
    throw data_error(name, 4, "NPTS must be 1 or more and DT above 0");
  }
  wave.dt = count->dt;
  wave.values = read_values(lines,
                            {.first = kHeaderLines,
                             .end = lines.size(),
                             .separators = " \t,",
                             .expected = static_cast<std::size_t>(count->npts),
                             .count_source = "NPTS"},
                            name);
  return wave;
}

}  // namespace gather
