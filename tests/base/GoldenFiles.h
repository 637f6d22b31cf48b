#pragma once

// Golden files: expected outputs kept under tests/data/. A test compares what the code wrote
// with its golden file byte for byte. The files are never edited by hand: run the tests with
// LUMBO_UPDATE_GOLDEN_FILES=1 in the environment to write the current outputs as the new
// golden files (the comparison then passes), and review the difference before committing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline bool IsUpdatingGoldenFiles() {
  const char* value = std::getenv("LUMBO_UPDATE_GOLDEN_FILES");
  return value && std::string(value) == "1";
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares (or, while updating, writes) the bytes with LUMBO_TEST_DATA_DIR/<relative>.
inline void ExpectMatchesGoldenFile(const std::string& relative, const std::string& actual) {
  const std::filesystem::path path = std::filesystem::path(LUMBO_TEST_DATA_DIR) / relative;
  if (IsUpdatingGoldenFiles()) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(actual.data(), static_cast<std::streamsize>(actual.size()));
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path))
      << "missing golden file " << path << " (LUMBO_UPDATE_GOLDEN_FILES=1 writes it)";
  EXPECT_EQ(actual, ReadFileBytes(path)) << "differs from the golden file " << path;
}
