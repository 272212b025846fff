// Fixtures for respx_gather's tests: the committed files in tests/gather/fixtures/, and synthetic
// files written in each layout by the tests themselves.
#ifndef TESTS_GATHER_GATHER_FIXTURES_H_
#define TESTS_GATHER_GATHER_FIXTURES_H_

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gather/numbers.h"
#include "tests/support/run_process.h"

namespace gather_test {

// The folder comes from the GATHER_FIXTURES macro, and `name` is appended after a single slash.
inline std::string fixture_path(const std::string& name) {
  return std::string(GATHER_FIXTURES) + "/" + name;
}
// The whole content of a committed fixture, read through testsupport::read_file.
inline std::string fixture(const std::string& name) {
  return testsupport::read_file(fixture_path(name));
}

// A UTF-8 name as the file system's path (on Windows a std::string path would be read in the
// ANSI code page).
inline std::filesystem::path native(const std::string& utf8) {
  // Viewing the bytes as char8_t makes the path constructor decode them as UTF-8 rather than in
  // the narrow encoding of the locale.
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The working folder changed for one test, and restored.
class InFolder {
 public:
  // saved_ is taken in the initialiser, before the change, so the destructor can return to it. A
  // folder that cannot be entered throws from current_path, and then no destructor runs.
  explicit InFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(native(folder));
  }
  // Restoring in the destructor puts the folder back even when an ASSERT returns early from the
  // test body.
  ~InFolder() { std::filesystem::current_path(saved_); }
  // Copying is deleted so that only one object restores the folder.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

// The files in a folder, by name (UTF-8), sorted.
inline std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  // directory_iterator gives entries in no set order and skips . and .., so the sort below is what
  // lets tests compare against fixed lists.
  for (const auto& entry : std::filesystem::directory_iterator(native(folder))) {
    // The name goes back through u8string so that non-ASCII names come out as UTF-8 bytes, the
    // same encoding native() takes in.
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A small wave of `n` samples, unlike for every `seed`, with |value| < 0.1 * scale.
inline std::vector<double> small_wave(std::size_t n, int seed, double scale) {
  // Each value is at most 0.05 * scale, shrinking as the decay grows with t. The sine starts at
  // phase `seed`, so at i = 0 with seed 1 the value is about 0.042 * scale.
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) * 0.01;
    v[i] = scale * 0.05 * std::sin(3.1 * t + seed) * std::exp(-0.1 * t);
  }
  return v;
}

// Builds an AT2 text with CRLF ends: a title, the identity line, a units line naming g, the
// NPTS/DT line, then the values. dt_text is copied verbatim, so a test can give the old ".0100"
// spelling.
inline std::string at2_text(const std::string& identity, const std::vector<double>& values_g,
                            const std::string& dt_text) {
  std::string text =
      "PEER NGA STRONG MOTION DATABASE RECORD\r\n" + identity +
      "\r\nACCELERATION TIME SERIES IN UNITS OF G\r\nNPTS=" + std::to_string(values_g.size()) +
      ", DT= " + dt_text + " SEC,\r\n";
  for (std::size_t i = 0; i < values_g.size(); ++i) {
    text += "  " + gather::shortest(values_g[i]);
    // A line ends after every fifth value and after the last one, so 7 values give lines of 5 and
    // 2.
    if (i % 5 == 4 || i + 1 == values_g.size()) text += "\r\n";
  }
  return text;
}

// Writes a header and one `time,value` row per sample, with LF ends and no unit stated.
inline std::string columns_text(const std::vector<double>& values, double dt) {
  std::string text = "time(s),acc\n";
  char time[32];
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Times are printed with two decimals, so at dt = 0.01 row i = 3 prints 0.03.
    std::snprintf(time, sizeof time, "%.2f", static_cast<double>(i) * dt);
    text += std::string(time) + "," + gather::shortest(values[i]) + "\n";
  }
  return text;
}

// A COSMOS V2 file of one acceleration block in cm/s² (8F10.5 values).
inline std::string cosmos_text(const std::string& event, const std::string& station_name,
                               int orientation, double dt_ms, const std::vector<double>& values) {
  // Pads with blanks to at least `width` characters and never cuts, so the station name starts at
  // column 41 whenever the code text is shorter.
  const auto padded = [](std::string s, std::size_t width) {
    s.resize(std::max(s.size(), width), ' ');
    return s;
  };
  std::string text = "Corrected acceleration    (Format v01.20 with 13 text lines) Src: test\n";
  text += event + "\n";
  for (int line = 3; line <= 4; ++line) text += "Synthetic line\n";
  text += padded("Statn No: 99-    1  Code:XX-SYN01  SYN  ", 40) + station_name + "\n";
  for (int line = 6; line <= 12; ++line) text += "Synthetic line\n";
  text += "Values used when parameter or data value is unknown/unspecified:   -999, -999.0\n";
  text += " 100 Integer-header values follow on  10 lines, Format= (10I8)\n";
  char field[32];
  for (int i = 1; i <= 100; ++i) {
    // Integer-header values 1, 2 and 3 are 2, 1 and 4, value 54 is the orientation, and all others
    // are -999, the unknown marker. The 4 is the units code that the data line spells cm/sec2(04).
    const int value = i == 1 ? 2 : i == 2 ? 1 : i == 3 ? 4 : i == 54 ? orientation : -999;
    std::snprintf(field, sizeof field, "%8d", value);
    text += field;
    // Ten %8d fields fill each line, as Format= (10I8) announces.
    if (i % 10 == 0) text += "\n";
  }
  text += " 100 Real-header values follow on  20 lines, Format= (5F15.6)\n";
  for (int i = 1; i <= 100; ++i) {
    // Only real-header value 62 is known, the step in milliseconds: 10.0 gives dt = 0.01 s.
    std::snprintf(field, sizeof field, "%15.6f", i == 62 ? dt_ms : -999.0);
    text += field;
    if (i % 5 == 0) text += "\n";
  }
  text += "   0 Comment line(s) follow, each starting with a \"|\":\n";
  // The "approx 20 secs" text is fixed, whatever the count.
  text += std::to_string(values.size()) +
          " acceleration pts, approx 20 secs, units=cm/sec2(04),Format=(8F10.5)\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(field, sizeof field, "%10.5f", values[i]);
    text += field;
    // Eight fields to a line, and the last line is shorter when the count is not a multiple of
    // eight.
    if (i % 8 == 7 || i + 1 == values.size()) text += "\n";
  }
  return text + "End-of-data for Chan  1 acceleration\n";
}

}  // namespace gather_test

#endif  // TESTS_GATHER_GATHER_FIXTURES_H_
