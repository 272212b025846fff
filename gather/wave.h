// One wave as a reader returns it: the samples in the file's own unit, the time step, and what the
// header says about where and when it was recorded.
#ifndef GATHER_WAVE_H_
#define GATHER_WAVE_H_

#include <string>
#include <string_view>
#include <vector>

#include "gather/units.h"

namespace gather {

enum class Format { at2, knet, cosmos, esm, columns };

std::string_view format_name(Format format);  // "at2", "knet", "cosmos", "esm", "columns"

struct Wave {
  std::string source;  // the file as named on the command line
  Format format = Format::columns;
  std::string station, component, event;  // as the header gives them; empty where it does not
  double dt = 0;                          // s
  Unit input_unit = Unit::gal;
  // values[i] * scale is sample i in input_unit: K-NET stores counts and a scale factor, every
  // other format the acceleration itself (scale 1).
  std::vector<double> values;
  double scale = 1;
  bool remove_mean = false;           // K-NET: the provider's documented processing
  std::vector<std::string> warnings;  // doubts about the file that do not stop the run
};

}  // namespace gather

#endif  // GATHER_WAVE_H_
