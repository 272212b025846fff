// COSMOS V1/V2 reader (COSMOS Strong Motion Data Format, version 1.20).
//
// Layout (COSMOS Strong Motion Programs Board, "COSMOS Strong Motion Data Format, Ver 1.20",
// August 2001 (cosmos_format_1_20.pdf), as gmprocess's reader (io/cosmos/core.py) and the test
// files of the USGS PRISM processing software have it):
//
//    1  Corrected acceleration    (Format v01.20 with 13 text lines) Src: ...
//    2  Record of nc71126864      Earthquake of Mon Dec 20, 2021 20:13 UTC      -> event
//       ...
//    5  Statn No: 05- 13921 Code:CE-13921  CGS  Riverside - Limonite & Downey
//       columns 26-34 the network and station code, 41 on the station name       -> station
//       ...
//   13  Values used when parameter or data value is unknown/unspecified:   -999, -999.0
//   14  100 Integer-header values follow on 10 lines, Format= (10I8)
//       ... 10 lines: field 3 the physical units code (2 g, 4 cm/s², 10 gal), field 54 the
//           channel's orientation (0-360 degrees; 400 Up, 401 Down, 402 Vertical, 500 Radial,
//           501 Transverse, 600 Longitudinal, 601 Tangential, 700 H1, 701 H2)  -> component
//       100 Real-header values follow on 17 lines, Format= (6F13.6)
//       ... 17 lines: field 62 the sampling interval in milliseconds          -> dt
//       1 Comment line(s) follow, each starting with a "|":
//       |...
//       12725 acceleration pts, approx 63 secs, units=cm/sec2(04),Format=(8F10.5)  -> the count
//       ... the values, fixed-width Fortran fields that may abut: -123.45678-234.56789
//       End-of-data for Chan  1 acceleration
//
// The text header's length comes from line 1; each header and the data block announce their
// counts and Fortran formats, and every value is read by the announced width. A file may hold
// further blocks (V2 files carry velocity and displacement after the acceleration), each with
// its own headers: only the acceleration block is taken, and a file with two is refused (one wave
// per file). dt: real-header field 62 (ms). Unit: integer-header field 3, or where that is the
// unknown value, the units code or text on the data line. Count: the data line's number of
// points; fewer or more values is an error.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gather/error.h"
#include "gather/numbers.h"
#include "gather/readers.h"
#include "gather/text.h"

namespace gather {
namespace {

constexpr std::size_t kUnitsField = 3;         // integer header, 1-based
constexpr std::size_t kOrientationField = 54;  // integer header
constexpr std::size_t kIntervalField = 62;     // real header, milliseconds

// A Fortran edit descriptor as the announcement lines give it: "(10I8)", "(6F13.6)", "(1E15.6)".
struct FortranFormat {
  int repeat = 1;
  char kind = 'F';  // I, F, E, D or G
  int width = 0;
  int decimals = 0;
};

std::optional<FortranFormat> parse_format(std::string_view line) {
  const std::size_t open = line.find('(', find_nocase(line, "Format"));
  const std::size_t close = line.find(')', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return std::nullopt;
  const std::string spec = upper(trim(line.substr(open + 1, close - open - 1)));
  FortranFormat format;
  std::size_t i = 0;
  const auto number = [&]() -> std::optional<int> {
    const std::size_t start = i;
    while (i < spec.size() && spec[i] >= '0' && spec[i] <= '9') ++i;
    const std::optional<long long> value =
        parse_integer(std::string_view(spec).substr(start, i - start));
    if (!value || *value < 0 || *value > 1000) return std::nullopt;
    return static_cast<int>(*value);
  };
  if (i < spec.size() && spec[i] >= '0' && spec[i] <= '9') format.repeat = number().value_or(0);
  if (i >= spec.size() || std::string_view("IFEDG").find(spec[i]) == std::string_view::npos) {
    return std::nullopt;
  }
  format.kind = spec[i++];
  const std::optional<int> width = number();
  if (!width || *width == 0 || format.repeat < 1) return std::nullopt;
  format.width = *width;
  if (i < spec.size() && spec[i] == '.') {
    ++i;
    const std::optional<int> decimals = number();
    if (!decimals) return std::nullopt;
    format.decimals = *decimals;
  }
  if (i != spec.size()) return std::nullopt;
  return format;
}

// The lines of one file and the reader's place in them; every failure names the line.
class Cursor {
 public:
  Cursor(std::vector<std::string_view> lines, const std::string& name)
      : lines_(std::move(lines)), name_(name) {}

  bool at_end() const {
    for (std::size_t i = next_; i < lines_.size(); ++i) {
      if (!trim(lines_[i]).empty()) return false;
    }
    return true;
  }
  int line_number() const { return static_cast<int>(next_); }  // of the line last taken
  std::string_view take(std::string_view what) {
    if (next_ >= lines_.size()) {
      throw data_error(name_, static_cast<int>(lines_.size()),
                       "the file ends where " + std::string(what) + " should follow");
    }
    return lines_[next_++];
  }
  [[noreturn]] void fail(const std::string& message) const {
    throw data_error(name_, line_number(), message);
  }
  const std::string& name() const { return name_; }

 private:
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
  const std::string& name_;
};

// "100 Integer-header values follow on 10 lines, Format= (10I8)" -> 100 and the format.
struct Announcement {
  long long count = 0;
  FortranFormat format;
};

// The whole number that starts `line`, or -1.
long long leading_count(std::string_view line) {
  const std::vector<std::string_view> words = fields(line, " \t,");
  return words.empty() ? -1 : parse_integer(words[0]).value_or(-1);
}

Announcement announcement(Cursor& cursor, std::string_view what) {
  const std::string_view line = cursor.take(what);
  const long long count = leading_count(line);
  const std::optional<FortranFormat> format = parse_format(line);
  if (count < 0 || !format || find_nocase(line, what) == std::string_view::npos) {
    cursor.fail("expected the line announcing the " + std::string(what) + " (\"N " +
                std::string(what) + " ..., Format=(...)\"), found \"" + clean_text(trim(line)) +
                "\"");
  }
  return {count, format.value_or(FortranFormat{})};
}

// `count` values in `format`, read field by field from as many lines as they fill.
std::vector<double> read_fields(Cursor& cursor, const Announcement& block, std::string_view what) {
  std::vector<double> values;
  // The count is the file's claim: room for at most a million values until they are there.
  values.reserve(std::min<std::size_t>(static_cast<std::size_t>(block.count), 1u << 20));
  const FortranFormat& format = block.format;
  const std::size_t width = static_cast<std::size_t>(format.width);
  while (values.size() < static_cast<std::size_t>(block.count)) {
    const std::string_view line = cursor.take(what);
    const std::size_t on_line = std::min(static_cast<std::size_t>(format.repeat),
                                         static_cast<std::size_t>(block.count) - values.size());
    for (std::size_t k = 0; k < on_line; ++k) {
      const std::string_view field = k * width < line.size() ? line.substr(k * width, width) : "";
      std::optional<double> value;
      if (format.kind == 'I') {
        const std::optional<long long> whole = parse_integer(trim(field));
        if (whole) value = static_cast<double>(*whole);
      } else {
        value = fortran_real(field, format.decimals);
      }
      if (!value) {
        cursor.fail("field " + std::to_string(k + 1) + " of the " + std::string(what) + " (\"" +
                    clean_text(field) + "\") is not a number as the format " +
                    std::string(1, format.kind) + std::to_string(format.width) + " reads it; " +
                    std::to_string(values.size()) + " of " + std::to_string(block.count) + " read");
      }
      values.push_back(*value);
    }
    if (!trim(line.substr(std::min(line.size(), on_line * width))).empty()) {
      cursor.fail("more on the line than the " + std::to_string(on_line) + " fields of " +
                  std::to_string(format.width) + " characters the " + std::string(what) +
                  " announce");
    }
  }
  return values;
}

std::string orientation(long long code) {
  switch (code) {
    case 400:
      return "Up";
    case 401:
      return "Down";
    case 402:
      return "Vertical";
    case 500:
      return "Radial";
    case 501:
      return "Transverse";
    case 600:
      return "Longitudinal";
    case 601:
      return "Tangential";
    case 700:
      return "H1";
    case 701:
      return "H2";
    default:
      return code >= 0 && code <= 360 ? std::to_string(code) : "";
  }
}

std::optional<Unit> unit_of_code(long long code) {
  switch (code) {
    case 2:
      return Unit::g;
    case 4:
    case 10:
      return Unit::gal;
    default:
      return std::nullopt;
  }
}

// One block: its text header, its integer and real headers, comments, data line and values.
struct Block {
  int first_line = 0;
  std::string kind;  // "acceleration", "velocity", ...
  std::string event, station, component;
  std::optional<long long> header_unit_code;  // integer-header value 3, where known
  std::optional<Unit> line_unit;              // from the data line's units code or text
  std::string line_unit_text;
  std::optional<double> dt_ms;
  std::vector<double> values;
};

std::pair<double, double> unknown_values(std::string_view line) {
  // "...unknown/unspecified:   -999, -999.0"
  const std::size_t colon = line.rfind(':');
  if (colon != std::string_view::npos) {
    const std::vector<std::string_view> words = fields(line.substr(colon + 1), " \t,");
    if (words.size() >= 2) {
      const std::optional<double> whole = parse_number(words[0]);
      const std::optional<double> real = parse_number(words[1]);
      if (whole && real) return {*whole, *real};
    }
  }
  return {-999.0, -999.0};
}

void read_text_header(Cursor& cursor, Block& block, std::pair<double, double>& unknown) {
  const std::string_view first = cursor.take("the text header");
  block.first_line = cursor.line_number();
  const std::size_t with = find_nocase(first, "with");
  const long long count =
      with == std::string_view::npos ? -1 : leading_count(first.substr(with + 4));
  if (find_nocase(first, "(Format v") == std::string_view::npos || count < 1 || count > 1000) {
    cursor.fail(
        "not the first line of a COSMOS block (\"... (Format v01.20 with 13 text lines)\")");
  }
  std::vector<std::string_view> text{first};
  for (long long i = 1; i < count; ++i) text.push_back(cursor.take("the text header"));
  if (text.size() >= 2) block.event = clean_text(collapse_blanks(text[1]));
  if (text.size() >= 5) {
    const std::string_view line = text[4];
    const std::string_view code = line.size() > 25 ? trim(line.substr(25, 9)) : "";
    const std::string_view name = line.size() > 40 ? trim(line.substr(40)) : "";
    block.station = clean_text(!name.empty() ? name : code);
  }
  if (text.size() >= 13) unknown = unknown_values(text[12]);
}

// The data line: "12725 acceleration pts, approx 63 secs, units=cm/sec2(04),Format=(8F10.5)".
Announcement read_data_line(Cursor& cursor, Block& block) {
  const std::string_view line = cursor.take("the data line");
  const std::vector<std::string_view> words = fields(line, " \t,");
  const long long count = leading_count(line);
  const std::optional<FortranFormat> format = parse_format(line);
  if (count < 1 || words.size() < 2 || !format) {
    cursor.fail(
        "expected the data line (\"N acceleration pts, approx S secs, units=..., "
        "Format=(...)\"), found \"" +
        clean_text(trim(line)) + "\"");
  }
  block.kind = upper(words[1]);
  const std::size_t units = find_nocase(line, "units=");
  if (units != std::string_view::npos) {
    const std::string_view rest = line.substr(units + 6);
    const std::size_t stop = rest.find_first_of(",(");
    block.line_unit_text = clean_text(trim(rest.substr(0, stop)));
    block.line_unit = unit_from_text(block.line_unit_text);
    if (stop != std::string_view::npos && rest[stop] == '(') {
      const std::size_t close = rest.find(')', stop);
      const std::optional<long long> code =
          close == std::string_view::npos
              ? std::nullopt
              : parse_integer(trim(rest.substr(stop + 1, close - stop - 1)));
      if (code) block.line_unit = unit_of_code(*code);
    }
  }
  return {count, format.value_or(FortranFormat{})};
}

Block read_block(Cursor& cursor) {
  Block block;
  std::pair<double, double> unknown{-999.0, -999.0};
  read_text_header(cursor, block, unknown);
  const std::vector<double> integers =
      read_fields(cursor, announcement(cursor, "Integer-header values"), "Integer-header values");
  const std::vector<double> reals =
      read_fields(cursor, announcement(cursor, "Real-header values"), "Real-header values");
  if (integers.size() >= kUnitsField && integers[kUnitsField - 1] != unknown.first) {
    block.header_unit_code = std::llround(integers[kUnitsField - 1]);
  }
  if (integers.size() >= kOrientationField && integers[kOrientationField - 1] != unknown.first) {
    block.component = orientation(std::llround(integers[kOrientationField - 1]));
  }
  if (reals.size() >= kIntervalField && reals[kIntervalField - 1] != unknown.second) {
    block.dt_ms = reals[kIntervalField - 1];
  }
  const std::string_view comments = cursor.take("the comment count");
  const long long count = leading_count(comments);
  if (count < 0 || find_nocase(comments, "Comment") == std::string_view::npos) {
    cursor.fail("expected \"N Comment line(s) follow...\", found \"" + clean_text(trim(comments)) +
                "\"");
  }
  for (long long i = 0; i < count; ++i) cursor.take("the comment lines");
  const Announcement data = read_data_line(cursor, block);
  const int data_line = cursor.line_number();
  block.values = read_fields(cursor, data, "data values");
  const std::string_view end = cursor.take("the End-of-data line");
  if (!starts_with_nocase(trim(end), "End-of-data")) {
    cursor.fail("expected \"End-of-data ...\" after the " + std::to_string(data.count) +
                " values announced on line " + std::to_string(data_line) + ", found \"" +
                clean_text(trim(end)) + "\"");
  }
  return block;
}

// Integer-header value 3 decides where it is known; the data line's units otherwise. Both known
// and different is a contradiction in the file, refused rather than guessed.
Unit block_unit(const Block& block, const std::string& name) {
  const std::string supported = " is not one of g, gal (cm/s2), m/s2 and mm/s2";
  if (block.header_unit_code) {
    const std::optional<Unit> unit = unit_of_code(*block.header_unit_code);
    const std::string text =
        "units code " + std::to_string(*block.header_unit_code) + " (integer-header value 3)";
    if (!unit) throw data_error(name, block.first_line, "the unit, " + text + "," + supported);
    if (block.line_unit && *block.line_unit != *unit) {
      throw data_error(name, block.first_line,
                       text + " says " + std::string(unit_name(*unit)) +
                           " but the data line says " + block.line_unit_text);
    }
    return *unit;
  }
  if (!block.line_unit) {
    throw data_error(name, block.first_line,
                     "the unit (\"" + block.line_unit_text + "\" on the data line)" + supported);
  }
  return *block.line_unit;
}

}  // namespace

Wave read_cosmos(std::string_view content, const std::string& name) {
  Cursor cursor(split_lines(content), name);
  std::optional<Block> acceleration;
  while (!cursor.at_end()) {
    Block block = read_block(cursor);
    if (block.kind != "ACCELERATION") continue;
    if (acceleration) {
      throw data_error(name, block.first_line,
                       "a second acceleration block (the first starts on line " +
                           std::to_string(acceleration->first_line) +
                           "): respx_gather takes one wave per file");
    }
    acceleration = std::move(block);
  }
  if (!acceleration) throw data_error(name, 0, "no acceleration block");
  Block& block = *acceleration;
  const Unit unit = block_unit(block, name);
  if (!block.dt_ms || !(*block.dt_ms > 0)) {
    throw data_error(name, block.first_line,
                     "real-header value 62, the sampling interval in milliseconds, is unknown");
  }
  Wave wave;
  wave.source = name;
  wave.format = Format::cosmos;
  wave.event = std::move(block.event);
  wave.station = std::move(block.station);
  wave.component = std::move(block.component);
  wave.dt = *block.dt_ms / 1000.0;
  wave.input_unit = unit;
  wave.values = std::move(block.values);
  return wave;
}

}  // namespace gather
