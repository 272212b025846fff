// Acceleration units: the four a record may be written in, their names, and the factors between
// them. 1 g = 980.665 gal (the standard gravity); gal = cm/s².
//
//   unit_from_name("m/s2") -> Unit::m_s2            (the names of --unit and --input-unit)
//   unit_from_text("CM/SEC/SEC") -> Unit::gal       (the spellings of file headers)
//   unit_from_text("UNITS OF G") -> nullopt         (only the unit itself)
//   unit_factor(Unit::g, Unit::gal) -> 980.665;  unit_factor(Unit::gal, Unit::mm_s2) -> 10
#ifndef GATHER_UNITS_H_
#define GATHER_UNITS_H_

#include <optional>
#include <string_view>

namespace gather {

enum class Unit { gal, m_s2, mm_s2, g };

std::string_view unit_name(Unit unit);  // "gal", "m/s2", "mm/s2", "g"
std::optional<Unit> unit_from_name(std::string_view name);
// A header's spelling, case and blanks ignored: g; gal, cm/s2, cm/s^2, cm/s**2, cm/s/s, cm/sec2,
// cm/sec^2, cm/sec/sec; m/s2 and mm/s2 in the same spellings.
std::optional<Unit> unit_from_text(std::string_view text);
// The number a value in `from` is multiplied by to give it in `to`, correctly rounded.
double unit_factor(Unit from, Unit to);

}  // namespace gather

#endif  // GATHER_UNITS_H_
