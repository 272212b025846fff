// Test fixture: unit 11 connected to a named file that takes nothing, like a full disk, so that
// every record fails as it goes out.
#ifndef TESTS_TEXTIO_FULL_FILE_FIXTURE_H_
#define TESTS_TEXTIO_FULL_FILE_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdio>

#include "textio/unit.h"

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

#endif  // TESTS_TEXTIO_FULL_FILE_FIXTURE_H_
