// ESM ASCII reader (the Engineering Strong-Motion database's "DYNA 1.2" files).
//
// Layout (ESM's ASCII format as its web service delivers it, header "DYNA 1.2"; compared with the
// readers of gmprocess (io/esm/core.py) and ObsPy (the DYNA/ITACA writer's field list)):
//
//    1  EVENT_NAME: Central_Italy            64 lines of KEY: value, from EVENT_NAME: to USER5:
//    2  EVENT_ID: EMSC-20160824_0000006
//       ...
//   15  STATION_CODE: AMT
//   16  STATION_NAME: Amatrice
//       ...
//   29  SAMPLING_INTERVAL_S: 0.005000
//   30  NDATA: 18904
//   32  STREAM: HGE
//   33  UNITS: cm/s^2
//       ...
//   50  DATA_TYPE: ACCELERATION
//       ...
//   64  USER5:
//   65… -0.000123                              one value per line
//
// dt: SAMPLING_INTERVAL_S, in seconds. Unit: UNITS (cm/s^2 in ESM's acceleration files). Count:
// NDATA; fewer or more values is an error. The header is read as the leading KEY: value lines,
// wherever each key stands, so a file with a line more or less in its header is still read.
#include <map>
#include <string>
#include <vector>

#include "gather/error.h"
#include "gather/numbers.h"
#include "gather/readers.h"
#include "gather/text.h"
#include "gather/values.h"

namespace gather {
namespace {

// "KEY: value" with a key of capitals, digits and _ / ^ - . ( ); nullopt for any other line.
std::optional<std::pair<std::string, std::string_view>> key_value(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = line[i];
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/' ||
                         c == '^' || c == '-' || c == '.' || c == '(' || c == ')';
    if (!allowed) return std::nullopt;
  }
  return std::make_pair(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
}

struct Header {
  std::map<std::string, std::pair<std::string_view, int>> values;  // key -> value, line number
  std::size_t lines = 0;

  std::string_view value(const std::string& key) const {
    const auto it = values.find(key);
    return it == values.end() ? std::string_view() : it->second.first;
  }
  // The value of a key the reader cannot do without, with its line number.
  std::pair<std::string_view, int> required(const std::string& key, const std::string& name) const {
    const auto it = values.find(key);
    if (it == values.end() || it->second.first.empty()) {
      throw data_error(name, static_cast<int>(lines), "the header gives no " + key);
    }
    return it->second;
  }
};

Header read_header(const std::vector<std::string_view>& lines) {
  Header header;
  for (; header.lines < lines.size(); ++header.lines) {
    const auto pair = key_value(lines[header.lines]);
    if (!pair) break;
    header.values.emplace(pair->first,
                          std::make_pair(pair->second, static_cast<int>(header.lines + 1)));
  }
  return header;
}

}  // namespace

Wave read_esm(std::string_view content, const std::string& name) {
  const std::vector<std::string_view> lines = split_lines(content);
  const Header header = read_header(lines);
  Wave wave;
  wave.source = name;
  wave.format = Format::esm;
  const std::string_view data_type = header.value("DATA_TYPE");
  if (!data_type.empty() && upper(data_type) != "ACCELERATION") {
    throw data_error(name, header.values.at("DATA_TYPE").second,
                     "DATA_TYPE is " + clean_text(data_type) + ", not ACCELERATION");
  }
  const auto [ndata_text, ndata_line] = header.required("NDATA", name);
  const std::optional<long long> ndata = parse_integer(ndata_text);
  if (!ndata || *ndata < 1) {
    throw data_error(name, ndata_line, "NDATA \"" + clean_text(ndata_text) + "\" is not a count");
  }
  const auto [dt_text, dt_line] = header.required("SAMPLING_INTERVAL_S", name);
  const std::optional<double> dt = parse_number(dt_text);
  if (!dt || !(*dt > 0)) {
    throw data_error(name, dt_line,
                     "SAMPLING_INTERVAL_S \"" + clean_text(dt_text) + "\" is not a time step");
  }
  const auto [unit_text, unit_line] = header.required("UNITS", name);
  const std::optional<Unit> unit = unit_from_text(unit_text);
  if (!unit) {
    throw data_error(
        name, unit_line,
        "UNITS \"" + clean_text(unit_text) + "\" is not one of g, gal (cm/s^2), m/s^2 and mm/s^2");
  }
  wave.dt = *dt;
  wave.input_unit = *unit;
  const std::string_view station_name = header.value("STATION_NAME");
  wave.station = clean_text(!station_name.empty() ? station_name : header.value("STATION_CODE"));
  wave.component = clean_text(header.value("STREAM"));
  const std::string_view event_name = header.value("EVENT_NAME");
  wave.event = clean_text(
      !event_name.empty() && upper(event_name) != "NONE" ? event_name : header.value("EVENT_ID"));
  wave.values = read_values(lines,
                            {.first = header.lines,
                             .end = lines.size(),
                             .separators = " \t",
                             .expected = static_cast<std::size_t>(*ndata),
                             .count_source = "NDATA"},
                            name);
  return wave;
}

}  // namespace gather
