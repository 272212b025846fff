// K-NET and KiK-net ASCII reader.
//
// Layout (NIED's strong-motion ASCII files, as defined on www.kyoshin.bosai.go.jp, read as ObsPy's
// reader obspy.io.nied.knet reads them; its test checks the acceleration below against the
// header's Max. Acc.):
//
//   1  Origin Time       2008/06/14 08:43:00      17 lines of key and value; the value starts
//   2  Lat.              39.030                   after the key (column 19 in NIED's files)
//   3  Long.             140.881
//   4  Depth. (km)       8
//   5  Mag.              7.2
//   6  Station Code      IWT010
//   7  Station Lat.      39.0011
//   8  Station Long.     140.9233
//   9  Station Height(m) 355
//  10  Record Time       2008/06/14 08:43:17
//  11  Sampling Freq(Hz) 100Hz
//  12  Duration Time(s)  300
//  13  Dir.              N-S                      N-S, E-W, U-D; KiK-net 1 to 6 (NS1 ... UD2)
//  14  Scale Factor      7845(gal)/8223790
//  15  Max. Acc. (gal)   4.877
//  16  Last Correction   2008/06/14 08:43:02
//  17  Memo.
//  18… -4519 -4519 -4520 ...                      integer counts, 8 to a line
//
// dt: 1 / Sampling Freq. Unit: gal, from the Scale Factor's "(gal)". Count: the values up to the
// end of the file (the header gives none). Acceleration = counts × 7845 / 8223790, then the
// record's mean is removed, as NIED documents; the header's Max. Acc. is the peak of that, and a
// peak that differs from it by more than 1 % is reported as a doubt about the scale factor.
// One component per file (.NS, .EW, .UD; KiK-net .NS1 ... .UD2). Times are Japan Standard Time.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gather/error.h"
#include "gather/numbers.h"
#include "gather/readers.h"
#include "gather/text.h"
#include "gather/values.h"

namespace gather {
namespace {

constexpr std::string_view kKeys[] = {"Origin Time",
                                      "Lat.",
                                      "Long.",
                                      "Depth. (km)",
                                      "Mag.",
                                      "Station Code",
                                      "Station Lat.",
                                      "Station Long.",
                                      "Station Height(m)",
                                      "Record Time",
                                      "Sampling Freq(Hz)",
                                      "Duration Time(s)",
                                      "Dir.",
                                      "Scale Factor",
                                      "Max. Acc. (gal)",
                                      "Last Correction",
                                      "Memo."};
constexpr std::size_t kHeaderLines = std::size(kKeys);
enum Key : std::size_t {
  kOriginTime = 0,
  kMagnitude = 4,
  kStationCode = 5,
  kSamplingFreq = 10,
  kDirection = 12,
  kScaleFactor = 13,
  kMaxAcc = 14
};

// The leading number of "100Hz" or "7845(gal)".
std::optional<double> leading_number(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' ||
                               (end == 0 && (text[end] == '+' || text[end] == '-')))) {
    ++end;
  }
  return parse_number(text.substr(0, end));
}

std::string component_of(std::string_view direction) {
  static constexpr std::string_view kKiknet[] = {"NS1", "EW1", "UD1", "NS2", "EW2", "UD2"};
  if (direction.size() == 1 && direction[0] >= '1' && direction[0] <= '6') {
    return std::string(kKiknet[direction[0] - '1']);
  }
  std::string out(direction);
  std::erase(out, '-');
  return out;
}

// 7845(gal)/8223790 -> 7845 / 8223790 gal per count.
double scale_factor(std::string_view text, const std::string& name) {
  const int line = kScaleFactor + 1;
  const std::size_t open = text.find('(');
  const std::size_t close = text.find(')');
  const std::size_t slash = text.find('/', close == std::string_view::npos ? 0 : close);
  const std::optional<double> numerator = leading_number(text);
  const std::optional<double> denominator =
      slash == std::string_view::npos ? std::nullopt : parse_number(trim(text.substr(slash + 1)));
  if (!numerator || !denominator || *denominator == 0 || open == std::string_view::npos ||
      close == std::string_view::npos || close < open) {
    throw data_error(name, line,
                     "Scale Factor \"" + clean_text(text) + "\" is not like 7845(gal)/8223790");
  }
  const std::string unit(text.substr(open + 1, close - open - 1));
  if (unit_from_text(unit) != Unit::gal) {
    throw data_error(name, line,
                     "Scale Factor gives the unit \"" + clean_text(unit) +
                         "\"; K-NET and KiK-net files give gal");
  }
  return *numerator / *denominator;
}

// The peak the header states against the samples' peak in gal after scaling and mean removal.
void check_stated_peak(std::string_view stated_text, const Wave& wave,
                       std::vector<std::string>& out) {
  const std::optional<double> stated = parse_number(trim(stated_text));
  if (!stated || wave.values.empty()) return;
  double sum = 0;
  for (const double count : wave.values) sum += count * wave.scale;
  const double mean = sum / static_cast<double>(wave.values.size());
  double peak = 0;
  for (const double count : wave.values)
    peak = std::max(peak, std::fabs(count * wave.scale - mean));
  if (std::fabs(peak - *stated) > std::max(0.002, 0.01 * *stated)) {
    out.push_back(located(wave.source, kMaxAcc + 1,
                          "Max. Acc. is " + shortest(*stated) + " gal but the counts give " +
                              shortest(peak) + " gal after the scale factor and the mean " +
                              "removal: check the Scale Factor"));
  }
}

}  // namespace

Wave read_knet(std::string_view content, const std::string& name) {
  const std::vector<std::string_view> lines = split_lines(content);
  std::string_view value[kHeaderLines];
  for (std::size_t i = 0; i < kHeaderLines; ++i) {
    if (i >= lines.size()) {
      throw data_error(name, static_cast<int>(lines.size()),
                       "the file ends within the 17 header lines of a K-NET file");
    }
    if (!starts_with_nocase(lines[i], kKeys[i])) {
      throw data_error(name, static_cast<int>(i + 1),
                       "expected the header line \"" + std::string(kKeys[i]) + "\", found \"" +
                           clean_text(trim(lines[i])) + "\"");
    }
    value[i] = trim(lines[i].substr(kKeys[i].size()));
  }
  Wave wave;
  wave.source = name;
  wave.format = Format::knet;
  wave.station = clean_text(value[kStationCode]);
  wave.component = clean_text(component_of(value[kDirection]));
  wave.event = clean_text(collapse_blanks(value[kOriginTime]));
  if (!wave.event.empty()) wave.event += " JST";
  if (!value[kMagnitude].empty()) wave.event += ", M" + clean_text(value[kMagnitude]);
  const std::optional<double> frequency = leading_number(value[kSamplingFreq]);
  if (!frequency || !(*frequency > 0)) {
    throw data_error(
        name, kSamplingFreq + 1,
        "Sampling Freq \"" + clean_text(value[kSamplingFreq]) + "\" is not like 100Hz");
  }
  wave.dt = 1.0 / *frequency;
  wave.input_unit = Unit::gal;
  wave.scale = scale_factor(value[kScaleFactor], name);
  wave.remove_mean = true;
  wave.values = read_values(
      lines, {.first = kHeaderLines, .end = lines.size(), .separators = " \t", .integers = true},
      name);
  check_stated_peak(value[kMaxAcc], wave, wave.warnings);
  return wave;
}

}  // namespace gather
