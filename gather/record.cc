// The waves assembled into the record's columns.
#include "gather/record.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "gather/error.h"
#include "gather/numbers.h"
#include "gather/text.h"

namespace gather {
namespace {

// Returns the part after the last folder separator, the whole path when there is none, and an
// empty view when the path ends in a separator.
std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of(kFolderSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Emits one character per source character, not per byte: each step advances by the UTF-8 sequence
// length, so "波形" (two 3-byte characters) becomes "__".
std::string sanitised(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const char c = text[0];
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '.' || c == '-';
    out += kept ? c : '_';
    // utf8_length gives 0 for an invalid byte, and advancing by 0 would loop forever; taking at
    // least 1 turns each bad byte into its own '_'.
    text.remove_prefix(std::max<std::size_t>(1, utf8_length(text)));
  }
  return out;
}

std::string mismatch_message(const std::vector<Wave>& waves) {
  std::string message =
      "the waves have different time steps; a record has one, and respx_gather does not "
      "resample:";
  for (const Wave& wave : waves)
    message += "\n  " + wave.source + ": dt = " + shortest(wave.dt) + " s";
  return message;
}

std::string too_many_rows(std::size_t samples, double input_dt, const RecordOptions& options) {
  const double dt = input_dt / options.subdivide;
  const std::size_t rows = rows_needed(samples, options.subdivide, input_dt, options.pad);
  std::string message = "the record would have " + std::to_string(rows) + " rows (" +
                        shortest(static_cast<double>(rows - 1) * dt) +
                        " s at dt = " + shortest(dt) + " s";
  if (options.subdivide > 1) message += " after --subdivide " + std::to_string(options.subdivide);
  if (options.pad > 0) message += ", with --pad " + shortest(options.pad) + " s";
  message += "); the program holds " + std::to_string(kMaxRows) + " rows at most. ";
  // k is 0 when even K = 1 exceeds kMaxRows, which picks the second advice.
  const int k = largest_fitting_subdivide(samples, input_dt, options.pad);
  if (k > 0) {
    message += "The largest --subdivide that fits is " + std::to_string(k) + ".";
  } else {
    message += "Even --subdivide 1 does not fit: shorten the records or the padding.";
  }
  return message;
}

// The wave in the output unit, mean removed where its provider says so, subdivided.
std::vector<double> converted(const Wave& wave, double factor, int k) {
  std::vector<double> values(wave.values.size());
  double sum = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = wave.values[i] * factor;
    sum += values[i];
  }
  if (wave.remove_mean && !values.empty()) {
    const double mean = sum / static_cast<double>(values.size());
    for (double& v : values) v -= mean;
  }
  return subdivide(values, k);
}

Column column_of(const Wave& wave, const RecordOptions& options, std::size_t rows) {
  Column column;
  column.factor = wave.scale * unit_factor(wave.input_unit, options.unit);
  const std::vector<double> values = converted(wave, column.factor, options.subdivide);
  // The column is `rows` long and zero-filled, so the rows past this wave's end (a shorter wave or
  // the padding) stay 0.
  column.values.assign(rows, 0.0F);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = static_cast<float>(values[i]);
    if (!std::isfinite(v)) {
      throw data_error(wave.source, 0,
                       "a value becomes " + shortest(values[i]) + " " +
                           std::string(unit_name(options.unit)) +
                           ", beyond single precision, which the program stores");
    }
    column.values[i] = v;
    // A strict greater-than keeps the first row where the peak occurs when later rows equal it.
    if (std::fabs(v) > column.pga) {
      column.pga = std::fabs(v);
      column.pga_row = i;
    }
  }
  return column;
}

}  // namespace

double common_dt(const std::vector<Wave>& waves) {
  // at(0) throws std::out_of_range on an empty list rather than reading past it. The tolerance is
  // relative to the first wave's step: 0.01 and 0.0100000001 differ by 1e-10, below 1e-8.
  const double dt = waves.at(0).dt;
  for (const Wave& wave : waves) {
    if (std::fabs(wave.dt - dt) > 1e-6 * dt) throw data_error(mismatch_message(waves));
  }
  return dt;
}

std::vector<double> subdivide(const std::vector<double>& values, int k) {
  if (k <= 1 || values.size() < 2) return values;
  std::vector<double> out;
  out.reserve((values.size() - 1) * static_cast<std::size_t>(k) + 1);
  // Each gap between samples a and b gets a, then k - 1 points at j/k of the way to b; the last
  // sample is added once after the loop, giving (n - 1)k + 1 values.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const double a = values[i], b = values[i + 1];
    out.push_back(a);
    for (int j = 1; j < k; ++j) out.push_back(a + (b - a) * j / k);
  }
  out.push_back(values.back());
  return out;
}

std::size_t pad_rows(double pad, double dt) {
  if (!(pad > 0)) return 0;
  // 10 s at 0.01 s is 1000 rows, though 10 / 0.01 is not exactly 1000 in binary.
  const double steps = pad / dt;
  // The negated test also catches a NaN or infinite step count, not only a huge one.
  if (!(steps < 1e12))
    return static_cast<std::size_t>(1e12);  // far past the limit, and no overflow
  const double whole = std::round(steps);
  // The count is rounded when within a relative 1e-9 of a whole number; otherwise it is rounded
  // up, so 2.5 steps give 3 rows and the padding is never shorter than asked.
  return static_cast<std::size_t>(std::fabs(steps - whole) <= 1e-9 * whole ? whole
                                                                           : std::ceil(steps));
}

std::size_t rows_needed(std::size_t samples, int k, double input_dt, double pad) {
  // No samples means no rows of data, but the padding is still counted; the padding step is the
  // subdivided step input_dt / k.
  const std::size_t rows = samples == 0 ? 0 : (samples - 1) * static_cast<std::size_t>(k) + 1;
  return rows + pad_rows(pad, input_dt / k);
}

int largest_fitting_subdivide(std::size_t samples, double input_dt, double pad) {
  // The loop counts down from kMaxSubdivide, so the first K that fits is the largest.
  for (int k = kMaxSubdivide; k >= 1; --k) {
    if (rows_needed(samples, k, input_dt, pad) <= kMaxRows) return k;
  }
  return 0;
}

int smallest_k_for_short_periods(double input_dt) {
  for (int k = 1; k < kMaxSubdivide; ++k) {
    // The 1e-9 margin lets 0.01 / 2 pass despite rounding. For example, 0.01 s gives 2 and 0.02 s
    // gives 4. The loop stops before kMaxSubdivide, which is returned when no smaller K fits.
    if (input_dt / k <= kStepsPerCycleStep * (1 + 1e-9)) return k;
  }
  return kMaxSubdivide;
}

std::string title_of(const std::string& source) {
  std::string_view name = file_name(source);
  const std::size_t dot = name.rfind('.');
  // Only the last dot is cut, so "a.b.c" gives "a.b". A name like ".x" gives an empty title, which
  // titles_for replaces.
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return sanitised(name);
}

std::vector<std::string> titles_for(const std::vector<std::string>& sources,
                                    std::vector<std::string>& notes) {
  std::vector<std::string> titles;
  std::map<std::string, int> uses;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string title = title_of(sources[i]);
    if (title.empty()) title = "wave_" + std::to_string(i + 1);
    titles.push_back(title);
    ++uses[title];
  }
  // base holds the titles before any change; it is used both to count clashes and to tell which
  // titles the notes must report.
  std::vector<std::string> base = titles;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (uses[base[i]] > 1) titles[i] = sanitised(file_name(sources[i]));
  }
  std::set<std::string> taken;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string wanted = titles[i];
    // insert fails while the title is already taken, so "_2", "_3", ... are tried in turn. Two
    // sources "a/X.NS" and "b/X.NS" both give "X.NS" at first, and the second becomes "X.NS_2".
    for (int n = 2; !taken.insert(titles[i]).second; ++n) {
      titles[i] = wanted + "_" + std::to_string(n);
    }
    if (titles[i] != base[i]) {
      notes.push_back("wave " + std::to_string(i + 1) + " (" + sources[i] + ") is titled " +
                      titles[i] + ", not " + base[i] + ", which another file gives too");
    }
  }
  return titles;
}

Record assemble(const std::vector<Wave>& waves, const RecordOptions& options) {
  Record record;
  record.input_dt = common_dt(waves);
  record.dt = record.input_dt / options.subdivide;
  // Converting to float can underflow a tiny step to 0 or overflow a huge one; both are rejected
  // before any rows are counted.
  if (!(static_cast<float>(record.dt) > 0) || !std::isfinite(static_cast<float>(record.dt))) {
    throw data_error("dt = " + shortest(record.dt) +
                     " s is beyond the single-precision times the program reads");
  }
  std::size_t longest = 0;
  for (const Wave& wave : waves) longest = std::max(longest, wave.values.size());
  record.rows = rows_needed(longest, options.subdivide, record.input_dt, options.pad);
  // The row limit is checked before any column is allocated, so an oversized record fails without
  // building rows × waves floats.
  if (record.rows > kMaxRows) {
    throw data_error(too_many_rows(longest, record.input_dt, options));
  }
  if (!std::isfinite(static_cast<float>(static_cast<double>(record.rows - 1) * record.dt))) {
    throw data_error("the record's last time, " +
                     shortest(static_cast<double>(record.rows - 1) * record.dt) +
                     " s, is beyond the single-precision times the program reads");
  }
  std::vector<std::string> sources;
  for (const Wave& wave : waves) sources.push_back(wave.source);
  const std::vector<std::string> titles = titles_for(sources, record.notes);
  for (std::size_t i = 0; i < waves.size(); ++i) {
    record.columns.push_back(column_of(waves[i], options, record.rows));
    record.columns.back().title = titles[i];
  }
  return record;
}

}  // namespace gather
