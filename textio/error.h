// Errors of the text I/O layer: its numbered errors with their messages, and the one type that
// carries either such a number or a platform's error code to the place that turns it into a
// status or the fatal report.
//
// The two kinds of code overlap: Linux's EDQUOT is 122 and MinGW's ENOTSUP is 129, both also
// numbers of the layer's table. So a code never travels alone: a Failure says which table its
// message comes from.
//   Failure f = Error::cannot_write;         f.code() == 127, message "can't write file"
//   Failure g = Failure::platform(EDQUOT);   g.code() == 122, message strerror(122)
#ifndef TEXTIO_ERROR_H_
#define TEXTIO_ERROR_H_

namespace textio {

// The layer's error numbers. error_message() gives each its message; the report shows an
// end of file as "end of file".
enum class Error : int {
  end_of_file = -1,
  bad_format = 100,                // "error in format"
  illegal_unit = 101,              // "illegal unit number"
  formatted_io_not_allowed = 102,  // "formatted io not allowed"
  unformatted_io_not_allowed = 103,
  direct_io_not_allowed = 104,
  sequential_io_not_allowed = 105,
  cannot_backspace = 106,
  null_file_name = 107,
  cannot_stat = 108,
  unit_not_connected = 109,
  off_end_of_record = 110,
  truncation_failed = 111,  // "truncation failed in endfile"
  incomprehensible_list_input = 112,
  out_of_free_space = 113,
  implicit_open_failed = 114,  // "unit not connected", as 109
  read_unexpected_character = 115,
  bad_logical_input = 116,
  bad_variable_type = 117,
  bad_namelist_name = 118,
  variable_not_in_namelist = 119,
  no_end_record = 120,
  variable_count_incorrect = 121,
  subscript_for_scalar = 122,
  invalid_array_section = 123,
  substring_out_of_bounds = 124,
  subscript_out_of_bounds = 125,
  cannot_read = 126,   // "can't read file"
  cannot_write = 127,  // "can't write file"
  new_file_exists = 128,
  cannot_append = 129,
  non_positive_record_number = 130,
  io_recursion = 131,  // "I/O started while already doing I/O"
  temporary_name_too_long = 132,
  // Beyond the classic table: runs that would lose data or compute nothing but NaN.
  another_run_writing = 133,     // "another run is writing this file"
  damping_out_of_range = 134,    // "outside 0 <= h < 1 (0.05 for 5 %)"
  time_step_not_positive = 135,  // "not above 0 (the second row's time must be later ...)"
  cr_only_line_ends = 136,       // "CR-only line ends: save it with CR LF or LF"
  // An item type code outside the table: no message, so the report says "illegal error number".
  unknown_item_type = 204,
};

// Message of error number n of the table, or null for any other number.
const char* error_message(int n);

// A failure: none, an error of the layer, or a platform's error code (errno).
class Failure {
 public:
  constexpr Failure() = default;
  constexpr Failure(Error e) : code_(static_cast<int>(e)) {}  // NOLINT: implicit by design
  static constexpr Failure platform(int code) { return Failure(code, true); }

  constexpr int code() const { return code_; }
  constexpr bool from_platform() const { return from_platform_; }
  constexpr bool is_end_of_file() const { return !from_platform_ && code_ == -1; }
  explicit constexpr operator bool() const { return code_ != 0; }
  friend constexpr bool operator==(Failure, Failure) = default;

 private:
  constexpr Failure(int code, bool from_platform) : code_(code), from_platform_(from_platform) {}
  int code_ = 0;
  bool from_platform_ = false;
};

}  // namespace textio

#endif  // TEXTIO_ERROR_H_
