// The waves made into the program's record: one time step for all, the output unit, linear
// subdivision of the step, zeros after the shorter waves and the padding, the row limit, the
// titles and each wave's peak.
//
//   common_dt({0.01, 0.0100000001}) -> 0.01;  common_dt({0.01, 0.02}) -> error listing both
//   subdivide({0, 1, 3}, 2) -> {0, 0.5, 1, 2, 3}   (the first and last samples stay)
//   rows_needed(2000, 2, 0.01, 1.0) -> 3999 + 200 = 4199   (dt/K = 0.005 s, 1 s of zeros)
//   title_of("data/RSN 6_H1.AT2") -> "RSN_6_H1";  title_of("波形.txt") -> "__"
#ifndef GATHER_RECORD_H_
#define GATHER_RECORD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "gather/units.h"
#include "gather/wave.h"

namespace gather {

inline constexpr std::size_t kWaves = 33;       // columns of a record besides the time
inline constexpr std::size_t kMaxRows = 33000;  // rows the program holds
inline constexpr int kMaxSubdivide = 10;
inline constexpr double kStepsPerCycleStep = 0.005;  // s: 0.05 s, the shortest period, in 10 steps

struct RecordOptions {
  Unit unit = Unit::gal;  // --unit
  int subdivide = 1;      // --subdivide K
  double pad = 0;         // --pad, s
};

struct Column {
  std::string title;
  double factor = 1;          // each input value times this is the output value
  std::vector<float> values;  // in the output unit, `rows` long
  std::size_t pga_row = 0;    // the first row where |value| peaks
  float pga = 0;              // that |value|
};

struct Record {
  double input_dt = 0;  // s, the waves' common step
  double dt = 0;        // s, input_dt / K
  std::size_t rows = 0;
  std::vector<Column> columns;     // one per wave, in the order given
  std::vector<std::string> notes;  // titles changed to keep them apart
};

// Throws gather::Error: steps that differ, more rows than the program holds, a value beyond single
// precision after conversion.
Record assemble(const std::vector<Wave>& waves, const RecordOptions& options);

double common_dt(const std::vector<Wave>& waves);
std::vector<double> subdivide(const std::vector<double>& values, int k);
std::size_t pad_rows(double pad, double dt);
std::size_t rows_needed(std::size_t samples, int k, double input_dt, double pad);
// The largest K from 1 to 10 whose record fits the row limit, or 0 when none does.
int largest_fitting_subdivide(std::size_t samples, double input_dt, double pad);
// The smallest K from 1 to 10 that gives 0.05 s ten steps (input_dt / K <= 0.005 s); 10 where
// even that does not.
int smallest_k_for_short_periods(double input_dt);

// The file name without its folder and extension, with every character other than an ASCII
// letter or digit, '_', '.' and '-' made '_' (one per character, however many bytes it takes);
// empty when nothing is left.
std::string title_of(const std::string& source);
// Titles for the waves, in order: title_of, "wave_N" where that is empty. Where two files give the
// same title, each takes its whole file name instead (K-NET's X.NS and X.EW become "X.NS" and
// "X.EW"), and any title still taken gets "_2", "_3", ... A note says what changed.
std::vector<std::string> titles_for(const std::vector<std::string>& sources,
                                    std::vector<std::string>& notes);

}  // namespace gather

#endif  // GATHER_RECORD_H_
