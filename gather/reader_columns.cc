// Plain columns reader: the layout for records that come from no database.
//
// Layout:
//
//   Ground motion, station X           leading lines that are not all numbers: skipped
//   time(s), acc(m/s2)
//   0.00, 0.0012                       time and value per line (comma, semicolon, blank or tab),
//   0.01, -0.0031                      or one value per line
//   ...
//
// dt: with one value per line, --dt. With a time and a value, fitted over the whole time column
// (least squares of t_i = t0 + i·dt); each time must then lie within half a unit of its last
// printed digit of t0 + i·dt, and a skipped or repeated sample is an error naming the worst line.
// Where a round number of samples per second (dt = 1/f, f a multiple of 5 Hz) fits every time as
// well, that is taken: "0.0033, 0.0067, 0.0100" is dt = 1/300, "0.01, 0.02, ..." exactly 0.01.
// Failing that, the shortest decimal that fits ("0.024"), any whole rate, the fit itself. Unit:
// --input-unit (the file states none). Count: the lines.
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

constexpr std::string_view kSeparators = ",; \t";

struct Times {
  std::vector<double> t;     // s
  std::vector<double> unit;  // the unit of each time's last printed digit
  std::vector<int> line;     // line numbers
};

// How far time i lies from t0 + i·dt, in halves of its last digit's unit; the worst one.
struct Misfit {
  double worst = 0;  // > 1: outside its rounding
  std::size_t at = 0;
  double t0 = 0;
};

Misfit misfit(const Times& times, double dt) {
  const double n = static_cast<double>(times.t.size());
  double sum = 0;
  for (std::size_t i = 0; i < times.t.size(); ++i) sum += times.t[i] - static_cast<double>(i) * dt;
  Misfit m;
  m.t0 = sum / n;
  for (std::size_t i = 0; i < times.t.size(); ++i) {
    const double expected = m.t0 + static_cast<double>(i) * dt;
    // The slack covers the double arithmetic of the fit itself.
    const double allowed = 0.5 * times.unit[i] + 1e-12 * std::fabs(times.t[i]) + 1e-15;
    const double ratio = std::fabs(times.t[i] - expected) / allowed;
    if (ratio > m.worst) {
      m.worst = ratio;
      m.at = i;
    }
  }
  return m;
}

double least_squares_step(const std::vector<double>& t) {
  const double n = static_cast<double>(t.size());
  const double mean_i = (n - 1) / 2;
  double mean_t = 0;
  for (const double value : t) mean_t += (value - t[0]) / n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double di = static_cast<double>(i) - mean_i;
    sxy += di * (t[i] - t[0] - mean_t);
    sxx += di * di;
  }
  return sxy / sxx;
}

// The fitted step, or a simpler one that fits every time as well.
double fitted_step(const Times& times, const std::string& name) {
  const double fit = least_squares_step(times.t);
  if (!(fit > 0)) {
    throw data_error(name, times.line.back(), "the times do not increase");
  }
  const Misfit best = misfit(times, fit);
  if (best.worst > 1) {
    const std::size_t i = best.at;
    throw data_error(name, times.line[i],
                     "time " + shortest(times.t[i]) + " is not t0 + " + std::to_string(i) +
                         "·dt = " + shortest(best.t0 + static_cast<double>(i) * fit) +
                         " to its last digit (dt = " + shortest(fit) +
                         " s fitted over all times): the samples are not equally spaced");
  }
  // Short records fit several steps loosely (0.0033, 0.0067, 0.0100 fits 298 to 300 Hz); long
  // ones leave one candidate at most. The order says which is meant: a round rate (a multiple of
  // 5 Hz, the roundest first), then the shortest decimal, then any whole rate, then the fit.
  const double nearest = std::round(1.0 / fit);
  const double reach = std::min(100.0, std::ceil(nearest * 0.02));
  double round_rate = 0, any_rate = 0;
  int best_roundness = 0;
  for (double f = std::max(1.0, nearest - reach); f <= nearest + reach; ++f) {
    int roundness = std::fmod(f, 5.0) == 0 ? 1 : 0;
    for (double rest = f; std::fmod(rest, 10.0) == 0; rest /= 10) roundness += 2;
    const bool better =
        roundness > 0 ? roundness > best_roundness
                      : any_rate == 0 || std::fabs(1.0 / f - fit) < std::fabs(1.0 / any_rate - fit);
    if (!better || misfit(times, 1.0 / f).worst > 1) continue;
    if (roundness > 0) {
      round_rate = f;
      best_roundness = roundness;
    } else {
      any_rate = f;
    }
  }
  if (round_rate > 0) return 1.0 / round_rate;
  for (int digits = 1; digits <= 15; ++digits) {
    const double scale = std::pow(10.0, digits - 1 - std::floor(std::log10(fit)));
    const double decimal = std::round(fit * scale) / scale;
    if (decimal > 0 && misfit(times, decimal).worst <= 1) {
      return *parse_number(shortest(decimal));  // the decimal itself, not its scaled neighbour
    }
  }
  if (any_rate > 0) return 1.0 / any_rate;
  return fit;
}

}  // namespace

Wave read_columns(std::string_view content, const std::string& name,
                  const ColumnsOptions& options) {
  const std::vector<std::string_view> lines = split_lines(content);
  Wave wave;
  wave.source = name;
  wave.format = Format::columns;
  Times times;
  std::size_t columns = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string_view> words = fields(lines[i], kSeparators);
    if (words.empty()) continue;
    double numbers[2] = {0, 0};
    bool all = words.size() <= 2;
    for (std::size_t k = 0; all && k < words.size(); ++k) {
      const std::optional<double> value = parse_number(words[k]);
      if (value) numbers[k] = *value;
      all = value.has_value();
    }
    if (columns == 0) {
      bool numeric = true;
      for (const std::string_view word : words) numeric = numeric && parse_number(word).has_value();
      if (!numeric) continue;  // a leading line of text
      if (words.size() > 2) {
        throw data_error(name, static_cast<int>(i + 1),
                         std::to_string(words.size()) +
                             " values: a columns file holds one value, or a time and a value, "
                             "per line");
      }
      columns = words.size();
    }
    if (!all || words.size() != columns) {
      throw data_error(name, static_cast<int>(i + 1),
                       "expected " +
                           std::string(columns == 1 ? "one value" : "a time and a value") +
                           " like the lines before, found \"" + clean_text(trim(lines[i])) + "\"");
    }
    if (columns == 2) {
      times.t.push_back(numbers[0]);
      times.unit.push_back(last_digit_unit(words[0]));
      times.line.push_back(static_cast<int>(i + 1));
    }
    wave.values.push_back(numbers[columns - 1]);
  }
  if (columns == 0) {
    throw data_error(name, static_cast<int>(lines.size()), "no line of numbers");
  }
  if (!options.unit) {
    throw usage_error(name + ": a columns file states no unit: give --input-unit");
  }
  wave.input_unit = *options.unit;
  if (columns == 1) {
    if (!options.dt) {
      throw usage_error(name + ": one value per line and no time column: give --dt");
    }
    wave.dt = *options.dt;
    return wave;
  }
  if (times.t.size() < 2) {
    throw data_error(name, times.line.back(), "one row: a time step needs two times at least");
  }
  wave.dt = fitted_step(times, name);
  if (options.dt && std::fabs(*options.dt - wave.dt) > 1e-6 * wave.dt) {
    throw data_error(name, 0,
                     "its time column gives dt = " + shortest(wave.dt) + " s, --dt gives " +
                         shortest(*options.dt) + " s");
  }
  return wave;
}

}  // namespace gather
