// Errors of respx_gather: a fault in the data (exit status 1) or in the command line (2), with a
// message that names the file and, where it applies, the line.
//
//   throw data_error("quake.AT2", 4, "no NPTS and DT");  -> "quake.AT2:4: no NPTS and DT"
//   throw usage_error("give --dt for one-column files");
#ifndef GATHER_ERROR_H_
#define GATHER_ERROR_H_

#include <stdexcept>
#include <string>

namespace gather {

enum class ErrorKind { data = 1, usage = 2 };  // the exit status each one ends the run with

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// "FILE:LINE: message", or "FILE: message" for line 0 (the file as a whole).
inline std::string located(const std::string& file, int line, const std::string& message) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

inline Error data_error(const std::string& file, int line, const std::string& message) {
  return Error(ErrorKind::data, located(file, line, message));
}
inline Error data_error(const std::string& message) { return Error(ErrorKind::data, message); }
inline Error usage_error(const std::string& message) { return Error(ErrorKind::usage, message); }

}  // namespace gather

#endif  // GATHER_ERROR_H_
