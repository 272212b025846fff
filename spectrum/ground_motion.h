// Ground-motion input: the titles and the data rows of the ground-motion file on unit 11.
//
// The file is a header of 34 free-form values (a title for the time column and one per wave),
// then rows of 34 numbers: a time in seconds and the 33 ground accelerations at that time, in
// any unit. Values are separated by commas, blanks, tabs or line ends; a row may span lines, a
// slash ends a row early (the rest stays 0), an empty value leaves 0.
//
//   time,acc1,...,acc33        -> header, never used
//   0.00,0.0012,...,-0.0003    -> time(1), ddy(1, 1..33)
//   0.01,...                   -> time(2), ...
//
// nn counts the complete rows (a row cut short by the end of the file is not counted, though its
// values stay); dt = time(2) - time(1), so one row gives dt = -time(1) and none gives 0.
#ifndef SPECTRUM_GROUND_MOTION_H_
#define SPECTRUM_GROUND_MOTION_H_

#include "spectrum/limits.h"
#include "textio/io.h"

namespace spectrum {

struct GroundMotionHeader {
  char head_in1[9];      // title of the time column
  char head_in[41][10];  // titles of the waves, elements 0..n-1
};

// Reads the ground-motion file from unit 11, which is open at the start of the file, into time and
// ddy (both zero on entry), closes unit 11 and shows "nn and DT=" with nn and dt on the console.
// A record that gives a time step not above 0, or that was read as one line because its lines
// end in CR alone, ends the run with a report instead (input_checks.h).
// `name` is the file's name as typed (for the report when the file holds more rows than fit).
void read_ground_motion(textio::integer n, GroundMotionHeader& header, float (&time)[kMaxSamples],
                        float (&ddy)[kMaxWaves][kMaxSamples], textio::integer& nn, float& dt,
                        const char* name);

}  // namespace spectrum

#endif  // SPECTRUM_GROUND_MOTION_H_
