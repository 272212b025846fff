// Test fixtures: unit 11 connected to a file the test controls, with a fresh unit table for each
// test.
#ifndef TESTS_TEXTIO_UNIT_FIXTURES_H_
#define TESTS_TEXTIO_UNIT_FIXTURES_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/run_process.h"
#include "textio/statement.h"
#include "textio/unit.h"

// A temporary file, connected for writing or with input in it; file_bytes() reads it back.
class UnitOnATemporaryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    textio::reset_io_for_testing();
    textio::f_init();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    textio::reset_io_for_testing();
    std::fclose(file_);
  }

  void connect_for_writing() { textio::connect_stream(11, file_, nullptr, true); }
  void connect_with_input(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::rewind(file_);
    textio::connect_stream(11, file_, nullptr, false);
  }
  std::string file_bytes() { return testsupport::read_stream(file_); }

  std::FILE* file_ = nullptr;
};

// A named file that takes nothing, like a full disk: every record fails as it goes out.
class UnitOnAFullFile : public ::testing::Test {
 protected:
  void SetUp() override {
    textio::reset_io_for_testing();
    textio::f_init();
    std::FILE* f = std::fopen("/dev/full", "r+");
    ASSERT_NE(f, nullptr);
    textio::connect_stream(11, f, "/dev/full", true);
  }
  void TearDown() override { textio::reset_io_for_testing(); }
};

#endif  // TESTS_TEXTIO_UNIT_FIXTURES_H_
