// Fuzz harness support: runs the I/O layer on bytes from memory and turns the fatal report into a
// return to the harness.
//
// The fatal report and the abnormal end of the signal path abort the process by design. A fuzz
// target installs a hook that throws instead, so that an expected report (a bad number, an end of
// file without a branch, a format error) ends one input and the next one starts, while a crash, an
// overrun, a leak or a report outside the expected set is still a finding:
//
//   FuzzRun run;                                  // fresh unit table, console output to a sink
//   run.connect_input(11, data, size, "r.csv");   // unit 11 reads the bytes
//   try { ... statements ... } catch (const FatalEnd& end) { check end.n, end.word }
#ifndef TESTS_FUZZ_FUZZ_SUPPORT_H_
#define TESTS_FUZZ_FUZZ_SUPPORT_H_

#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/frame.h"
#include "textio/statement.h"
#include "textio/unit.h"

namespace fuzzsupport {

// Thrown by the hook at the start of f__fatal (n, word) and of sig_die with kill (0, message).
struct FatalEnd {
  int n;
  std::string word;
};

inline void throw_fatal(int n, const char* word) { throw FatalEnd{n, word ? word : ""}; }

// A finding that is not a crash: a report outside the expected set, a broken invariant. The
// message goes where the sanitizers report (still open when the fuzzer closes standard error to
// silence the layer's own messages), then the abort makes libFuzzer keep the input.
[[noreturn]] inline void finding(const char* what, const std::string& detail = {}) {
  const std::string text = std::string("FINDING: ") + what + " " + detail.substr(0, 200);
  __sanitizer_report_error_summary(text.c_str());
  std::abort();
}

// One fuzz input's run: a unit table as at process start, with units 0 and 6 writing into
// /dev/null so that prompts and reports cost nothing.
class FuzzRun {
 public:
  FuzzRun() {
    textio::reset_io_for_testing();
    textio::set_fatal_hook(throw_fatal);
    textio::f_init();
    textio::connect_stream(6, sink(), nullptr, true);
  }
  ~FuzzRun() { textio::reset_io_for_testing(); }
  FuzzRun(const FuzzRun&) = delete;
  FuzzRun& operator=(const FuzzRun&) = delete;

  // Connects `unit` to a read-only stream over data[0, size). The bytes must outlive the run.
  // A named unit is closed by reset_io_for_testing (or by the statement's own CLOSE).
  static void connect_input(int unit, const std::uint8_t* data, std::size_t size,
                            const char* name) {
    // fmemopen only reads in "r" mode; it takes a non-const buffer for the other modes.
    void* buffer = const_cast<std::uint8_t*>(size > 0 ? data : kEmpty);
    std::FILE* f = fmemopen(buffer, size, "r");
    if (!f) finding("fmemopen failed");
    textio::connect_stream(unit, f, name, false);
  }

  static std::FILE* sink() {
    static std::FILE* const f = std::fopen("/dev/null", "w");
    return f;
  }

 private:
  static constexpr std::uint8_t kEmpty[1] = {0};
};

// Reads little-endian fields from the front of a fuzz input; past the end every field is zero.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  void copy(void* out, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; ++i) p[i] = byte();
  }
  const std::uint8_t* rest() const { return data_ + pos_; }
  std::size_t left() const { return size_ - pos_; }
  void skip(std::size_t n) { pos_ += n < left() ? n : left(); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzzsupport

#endif  // TESTS_FUZZ_FUZZ_SUPPORT_H_
