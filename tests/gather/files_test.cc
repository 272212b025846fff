// Tests of respx_gather's file operations: outputs whole or absent, no replacing without being
// told, the fault hook, and names beyond ASCII (on Windows: through the wide calls).
#include "gather/files.h"

#include <gtest/gtest.h>

#include <string>

#include "gather/error.h"
#include "tests/gather/gather_fixtures.h"

namespace {

using gather_test::files_in;
using gather_test::native;
using testsupport::TempDir;

namespace files = gather::files;

// 波形_é.csv: CJK and Latin letters beyond ASCII, as UTF-8.
const std::string kNonAscii = "\xE6\xB3\xA2\xE5\xBD\xA2_\xC3\xA9.csv";

class GatherFiles : public ::testing::Test {
 protected:
  // Both injected faults are switched off after every test, so a fault that one test turns on does
  // not reach the writes or commits of the tests that run after it.
  void TearDown() override {
    files::inject_fault_for_testing(files::Fault::write, false);
    files::inject_fault_for_testing(files::Fault::commit, false);
  }
  TempDir dir_;
};

// Until commit the temporary is the only file in the folder and the target does not exist; after
// commit only out.csv is left, so no temporary remains.
TEST_F(GatherFiles, WritesWholeThroughATemporaryBeside) {
  const std::string path = dir_.file("out.csv");
  const std::string temporary = files::write_temporary(path, "a,b\r\n");
  EXPECT_EQ(files_in(dir_.path()).size(), 1u);
  EXPECT_EQ(temporary.substr(0, dir_.path().size()), dir_.path());  // in the same folder
  EXPECT_FALSE(files::exists(path));
  files::commit(temporary, path, false);
  EXPECT_EQ(files::read_file(path), "a,b\r\n");
  EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"out.csv"});
}

// A refused commit throws, names --force and keeps the older text; the same temporary then still
// commits with replacing allowed, so a refusal does not use the temporary up.
TEST_F(GatherFiles, NeverReplacesWithoutBeingTold) {
  const std::string path = dir_.file("out.csv");
  testsupport::write_file(path, "older");
  const std::string temporary = files::write_temporary(path, "newer");
  try {
    files::commit(temporary, path, false);
    FAIL() << "replaced";
  } catch (const gather::Error& e) {
    EXPECT_EQ(
        std::string(e.what()),
        path + ": appeared while respx_gather ran and is left untouched (--force replaces it)");
  }
  EXPECT_EQ(files::read_file(path), "older");
  files::commit(temporary, path, true);
  EXPECT_EQ(files::read_file(path), "newer");
  EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"out.csv"});
}

// With the write fault on, a 100000-byte write throws and leaves not even a partial temporary
// behind.
TEST_F(GatherFiles, AFailedWriteLeavesNothing) {
  files::inject_fault_for_testing(files::Fault::write, true);
  EXPECT_THROW(files::write_temporary(dir_.file("out.csv"), std::string(100000, 'x')),
               gather::Error);
  EXPECT_TRUE(files_in(dir_.path()).empty());
}

TEST_F(GatherFiles, ReadsWhatItWasGiven) {
  EXPECT_THROW(files::read_file(dir_.file("missing.AT2")), gather::Error);
  try {
    files::read_file(dir_.path());
    FAIL() << "read a folder";
  } catch (const gather::Error& e) {
    EXPECT_EQ(std::string(e.what()), dir_.path() + ": is a folder, not a record file");
  }
  // The literal is split after "\x1a" because a hex escape swallows every hex digit after it, and
  // "\x1ac" would be a single escape; the explicit length 5 keeps the embedded NUL.
  testsupport::write_file(dir_.file("a.txt"), std::string("a\0b\x1a"
                                                          "c",
                                                          5));
  EXPECT_EQ(files::read_file(dir_.file("a.txt")), std::string("a\0b\x1a"
                                                              "c",
                                                              5));  // binary
  // The two names differ as strings but lead to the same file; b.txt was never written.
  EXPECT_TRUE(files::same_file(dir_.file("a.txt"), dir_.path() + "/./a.txt"));
  EXPECT_FALSE(files::same_file(dir_.file("a.txt"), dir_.file("b.txt")));
}

TEST_F(GatherFiles, NamesBeyondAscii) {
  const std::string path = dir_.file(kNonAscii);
  files::commit(files::write_temporary(path, "x"), path, false);
  // native(path) checks through std::filesystem that the UTF-8 name reached the file system
  // unchanged.
  EXPECT_TRUE(std::filesystem::exists(native(path)));  // under the name meant, not mojibake
  EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{kNonAscii});
  EXPECT_EQ(files::read_file(path), "x");
  EXPECT_TRUE(files::exists(path));
}

}  // namespace
