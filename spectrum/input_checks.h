// Input checks: answers and records that could only give a table of NaN, or a table of zeros
// from a file misread, end the run with a report before any table is opened for writing.
//
//   check_damping(0.05)          accepted: 0 <= h < 1
//   check_damping(5)             "damping factor 5: outside 0 <= h < 1 (0.05 for 5 %)"
//   check_time_step(40, 0.01)    accepted; with fewer than 2 rows dt is never used
//   check_time_step(40, 0)       "time step 0: not above 0 (the second row's time must be ...)"
//   check_line_ends(0)           with a CR that no LF followed in the record: "record input:
//                                CR-only line ends: save it with CR LF or LF"
// Each report is the fatal report (textio/io.h): the state lines follow, then abort.
#ifndef SPECTRUM_INPUT_CHECKS_H_
#define SPECTRUM_INPUT_CHECKS_H_

#include <string>

#include "textio/io.h"

namespace spectrum {

// A value as the report shows it: the shortest text that reads back as the same float ("5",
// "-0.05", "inf").
std::string value_text(float v);

// h at or above 1 makes every response NaN (the oscillator's frequency sqrt(1 - h^2) is not
// real); a negative h makes it grow without bound. Typed as a percentage (5) it is the first.
void check_damping(float h);

// With two rows or more, a time step that is not above 0 gives NaN everywhere.
void check_time_step(textio::integer nn, float dt);

// A record whose lines end in CR alone reads as one line: its titles, then nothing. Refused
// when it gave fewer than two data rows; the record must still be open on unit 11.
void check_line_ends(textio::integer nn);

}  // namespace spectrum

#endif  // SPECTRUM_INPUT_CHECKS_H_
