// Acceleration units and the factors between them.
#include "gather/units.h"

#include <string>

namespace gather {
namespace {

// Each unit as a whole number of 1e-5 m/s², so that a factor is one correctly rounded division
// (980665.0 / 1000.0 is the double nearest 980.665; 9.80665 / 0.01 is not).
double in_hundred_thousandths(Unit unit) {
  switch (unit) {
    case Unit::gal:
      return 1000.0;
    case Unit::m_s2:
      return 100000.0;
    case Unit::mm_s2:
      return 100.0;
    case Unit::g:
      return 980665.0;
  }
  return 1000.0;
}

std::string squeezed_lower(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' || c == '\t') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// "cm/s2" and its other spellings, for the length `length` ("cm", "m", "mm").
bool is_per_second_squared(const std::string& text, const std::string& length) {
  for (const char* suffix : {"/s2", "/s^2", "/s**2", "/s/s", "/sec2", "/sec^2", "/sec**2",
                             "/sec/sec", "/s²", "s-2", "/sec²"}) {
    if (text == length + suffix) return true;
  }
  return false;
}

}  // namespace

std::string_view unit_name(Unit unit) {
  switch (unit) {
    case Unit::gal:
      return "gal";
    case Unit::m_s2:
      return "m/s2";
    case Unit::mm_s2:
      return "mm/s2";
    case Unit::g:
      return "g";
  }
  return "gal";
}

std::optional<Unit> unit_from_name(std::string_view name) {
  for (const Unit unit : {Unit::gal, Unit::m_s2, Unit::mm_s2, Unit::g}) {
    if (name == unit_name(unit)) return unit;
  }
  return std::nullopt;
}

std::optional<Unit> unit_from_text(std::string_view text) {
  const std::string t = squeezed_lower(text);
  if (t == "g") return Unit::g;
  if (t == "gal" || is_per_second_squared(t, "cm")) return Unit::gal;
  if (is_per_second_squared(t, "mm")) return Unit::mm_s2;
  if (is_per_second_squared(t, "m")) return Unit::m_s2;
  return std::nullopt;
}

double unit_factor(Unit from, Unit to) {
  return in_hundred_thousandths(from) / in_hundred_thousandths(to);
}

}  // namespace gather
