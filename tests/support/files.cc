// Temporary folders and whole-file reads and writes for tests, on every platform.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tests/support/run_process.h"

namespace testsupport {

TempDir::TempDir() {
  namespace fs = std::filesystem;
  std::random_device random;
  // Up to 100 random names are tried. create_directory reports false without an error when the
  // name already exists, so a collision only moves on to the next attempt, and only a folder this
  // call made itself is ever kept.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("respx-" + std::to_string(random() % 1000000000u));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      // Reachable by a child run as another user too.
      fs::permissions(candidate, fs::perms::all, error);
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor; whatever
  // cannot be removed stays behind.
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string read_stream(std::FILE* stream) {
  // Flushing first makes the stream's buffered writes part of what is read. The second rewind
  // leaves the stream at its start for the caller.
  std::fflush(stream);
  std::rewind(stream);
  std::string bytes;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, stream)) > 0;) bytes.append(block, n);
  std::rewind(stream);
  return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace testsupport
