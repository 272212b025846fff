// A whole run of respx_gather: the command line in, the record and manifest files out, the summary
// and any messages as text, and the exit status (0 done, 1 a fault in the data or the files, 2 a
// fault in the command line; --help and --version end with 0).
//
//   std::string out, err;
//   run({"respx_gather", "-o", "quake.csv", "a.AT2", "b.AT2"}, out, err) -> 0
#ifndef GATHER_GATHER_H_
#define GATHER_GATHER_H_

#include <string>
#include <vector>

namespace gather {

int run(const std::vector<std::string>& arguments, std::string& out, std::string& err);

}  // namespace gather

#endif  // GATHER_GATHER_H_
