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
  void SetUp() override { open_afresh(); }
  void TearDown() override { close(); }

  // A fresh unit table and a new empty file, as at the start of a test, for each case of a table:
  //   ASSERT_NO_FATAL_FAILURE(reset());
  void reset() {
    close();
    open_afresh();
  }

  void connect_for_writing() { textio::connect_stream(11, file_, nullptr, true); }
  void connect_with_input(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::rewind(file_);
    textio::connect_stream(11, file_, nullptr, false);
  }
  std::string file_bytes() { return testsupport::read_stream(file_); }

 private:
  void open_afresh() {
    textio::reset_io_for_testing();
    textio::f_init();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
  }
  // The unit table lets go of the file first: an unnamed stream stays open for its owner.
  void close() {
    textio::reset_io_for_testing();
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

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
