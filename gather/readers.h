// The readers, one per layout, and the recognition of a file's layout from its content.
//
// Each reader takes a file's bytes and its name (for messages) and returns its one wave, or throws
// gather::Error naming the file and the line at fault. Each reader's file starts with the layout
// it reads and where dt, the unit and the count come from.
#ifndef GATHER_READERS_H_
#define GATHER_READERS_H_

#include <optional>
#include <string>
#include <string_view>

#include "gather/units.h"
#include "gather/wave.h"

namespace gather {

Wave read_at2(std::string_view content, const std::string& name);
Wave read_knet(std::string_view content, const std::string& name);
Wave read_cosmos(std::string_view content, const std::string& name);
Wave read_esm(std::string_view content, const std::string& name);

// What the command line says for files that state neither step nor unit.
struct ColumnsOptions {
  std::optional<double> dt;  // --dt, s
  std::optional<Unit> unit;  // --input-unit
};
Wave read_columns(std::string_view content, const std::string& name, const ColumnsOptions& options);

// The layout whose signature the content carries, checked in this order:
//   knet     line 1 starts with "Origin Time"
//   esm      line 1 starts with "EVENT_NAME:"
//   cosmos   line 1 holds "(Format v" and "text lines"
//   at2      line 3 holds "UNITS OF" or line 4 holds "NPTS"
//   columns  the first line that is all numbers holds one or two of them
// nullopt when none fits.
std::optional<Format> detect_format(std::string_view content);

Wave read_as(Format format, std::string_view content, const std::string& name,
             const ColumnsOptions& options);

}  // namespace gather

#endif  // GATHER_READERS_H_
