// What respx_gather writes: the record in the program's layout, the manifest beside it, and their
// names.
//
// Record (lines end in CR LF):
//   time(s),synth_a,synth_b,zero,...,zero        34 titles: the time, 33 waves ("zero" unused)
//   0,0,0.0012,0,...,0                           the time i·dt and the 33 values, each the shortest
//   0.01,-0.25,0.0031,0,...,0                    text that reads back to the same float
// The time of row i is the float nearest i·dt, so the program's DT = time(2) - time(1) is the
// float nearest dt exactly.
//
// Manifest (CSV, RFC 4180 quoting, CR LF), one line per wave:
//   wave,title,source,format,station,component,event,samples,dt_s,input_unit,factor,output_unit,
//   pga,pga_time_s
//
//   manifest_name("data/quake.csv") -> "data/quake.waves.txt";  manifest_name("quake") ->
//   "quake.waves.txt";  part_name("quake.csv", 2) -> "quake_02.csv"
#ifndef GATHER_OUTPUT_H_
#define GATHER_OUTPUT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "gather/record.h"
#include "gather/wave.h"

namespace gather {

inline constexpr char kManifestHeader[] =
    "wave,title,source,format,station,component,event,samples,dt_s,input_unit,factor,"
    "output_unit,pga,pga_time_s";

// The record of columns [first, first + 33) of `record` (fewer left: "zero" columns after them).
std::string record_text(const Record& record, std::size_t first);
// The manifest of the same columns; `waves` are the waves the columns were made from.
std::string manifest_text(const Record& record, const std::vector<Wave>& waves, std::size_t first,
                          Unit unit);

std::string time_text(std::size_t row, double dt);  // the time column's text for a row
std::string manifest_name(const std::string& output);
std::string part_name(const std::string& output, std::size_t part);  // part from 1
std::string base_name(const std::string& path);                      // without the folder

}  // namespace gather

#endif  // GATHER_OUTPUT_H_
