// Input checks: answers and records refused before any table is written.
#include "spectrum/input_checks.h"

#include <charconv>

namespace spectrum {

std::string value_text(float v) {
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

void check_damping(float h) {
  // Written so that NaN fails it too.
  if (h >= 0.0F && h < 1.0F) return;
  textio::refuse_input(textio::Error::damping_out_of_range,
                       ("damping factor " + value_text(h)).c_str());
}

void check_time_step(textio::integer nn, float dt) {
  if (nn < 2 || dt > 0.0F) return;
  textio::refuse_input(textio::Error::time_step_not_positive,
                       ("time step " + value_text(dt)).c_str());
}

void check_line_ends(textio::integer nn) {
  if (nn >= 2 || !textio::read_lone_cr(11)) return;
  textio::refuse_input(textio::Error::cr_only_line_ends, "record input");
}

}  // namespace spectrum
