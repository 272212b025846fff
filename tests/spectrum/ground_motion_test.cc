// Tests of record input: the titles and rows of a record file into the main program's arrays, the
// sample count and time step, and the limit of 33,000 rows.
#include "spectrum/ground_motion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/run_process.h"
#include "textio/io.h"
#include "textio/statement.h"

namespace {

using spectrum::kMaxSamples;
using spectrum::kMaxWaves;
using textio::integer;

// The main program's arrays for one record, zero at the start of each test.
struct Arrays {
  spectrum::GroundMotionHeader header;
  float time[kMaxSamples];
  float ddy[kMaxWaves][kMaxSamples];
  integer nn;
  float dt;
};

class GroundMotion : public ::testing::Test {
 protected:
  void SetUp() override {
    textio::reset_io_for_testing();
    textio::f_init();
    old_cwd_ = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    a_ = {};
  }
  void TearDown() override {
    textio::reset_io_for_testing();
    ASSERT_EQ(::chdir(old_cwd_), 0);
    std::free(old_cwd_);
  }

  // Reads `text` as the record q.csv, as the main program does; returns the console line.
  std::string read(const std::string& text) {
    testsupport::write_file("q.csv", text);
    char name[30];
    textio::s_copy(name, "q.csv", sizeof name, 5);
    const textio::olist open_list{.unit = 11, .file = name, .filelen = sizeof name};
    EXPECT_EQ(textio::f_open(&open_list), 0);
    testing::internal::CaptureStdout();
    spectrum::read_ground_motion(33, a_.header, a_.time, a_.ddy, a_.nn, a_.dt, "q.csv");
    return testing::internal::GetCapturedStdout();
  }

  static std::string titles() {
    std::string line = "time";
    for (int j = 1; j <= 33; ++j) line.append(",acc").append(std::to_string(j));
    return line + "\r\n";
  }
  // Row i: time i * 0.001, wave j the value j + i.
  static std::string rows(int count) {
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 200);
    for (int i = 0; i < count; ++i) {
      text += std::to_string(i) + "E-3";
      for (int j = 1; j <= 33; ++j) text.append(",").append(std::to_string(j + i));
      text += "\n";
    }
    return text;
  }

  static Arrays a_;

 private:
  testsupport::TempDir dir_;
  char* old_cwd_ = nullptr;
};
Arrays GroundMotion::a_;

// The most rows the arrays hold: every value in its place, nothing refused.
TEST_F(GroundMotion, ExactlyTheRowLimitIsRead) {
  const std::string console = read(titles() + rows(kMaxSamples));
  EXPECT_EQ(console, " nn and DT= 33000  0.00100000005\r\n");
  EXPECT_EQ(a_.nn, kMaxSamples);
  EXPECT_EQ(a_.time[kMaxSamples - 1], 32.999F);
  EXPECT_EQ(a_.ddy[0][0], 1.0F);
  EXPECT_EQ(a_.ddy[32][kMaxSamples - 1], 33.0F + 32999.0F);
}

// Titles are kept at their lengths (9 for the time column, 10 for a wave); short rows, slashes
// and empty values leave zeros; a row cut short by the end of the file is not counted.
TEST_F(GroundMotion, TitlesAndRowsLandInTheirArrays) {
  std::string text = "'time (s)', 'a wave too long',";
  text += titles().substr(10);
  text += "0,1,,3/\n0.5";  // the second row runs over two lines
  for (int j = 1; j <= 33; ++j) text += j == 20 ? "\n,4" : ",4";
  text += "\n1,9,9\n";
  const std::string console = read(text);
  EXPECT_EQ(std::string(a_.header.head_in1, 9), "time (s) ");
  EXPECT_EQ(std::string(a_.header.head_in[0], 10), "a wave too");
  EXPECT_EQ(std::string(a_.header.head_in[1], 10), "acc2      ");
  EXPECT_EQ(a_.nn, 2);
  EXPECT_EQ(a_.ddy[0][0], 1.0F);
  EXPECT_EQ(a_.ddy[1][0], 0.0F);  // empty value
  EXPECT_EQ(a_.ddy[2][0], 3.0F);
  EXPECT_EQ(a_.ddy[3][0], 0.0F);  // after the slash
  EXPECT_EQ(a_.time[1], 0.5F);
  EXPECT_EQ(a_.ddy[0][1], 4.0F);
  EXPECT_EQ(a_.time[2], 1.0F);  // the third row, cut short, keeps its values but is not counted
  EXPECT_EQ(console, " nn and DT= 2  0.5\r\n");
}

}  // namespace
